#pragma once
// The built-in GL programs by key (kCCShader_... in CCGLProgram.h), compiled
// and linked from the bundle's shader files: those every texture and sprite
// uses when the cache is made (with the GL context current), the others when
// first asked for, so the launch compiles only what its first frame draws. A
// program built on first use is built in the asking thread's context (of the
// same sharegroup); the cache itself may be asked from any thread.
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CCGLProgram.h"
#include "foundation/NSObject.h"

class CCShaderCache : public NSObject {
public:
    static CCShaderCache* sharedShaderCache();
    // Releases the shared cache and forgets it; the next sharedShaderCache() builds a new one.
    static void purgeSharedShaderCache();

    // A second instance while the shared one exists is a precondition failure.
    CCShaderCache();
    // Builds the programs of textures and sprites; the others wait for their first use.
    bool init();

    // Builds a built-in program on its first use; null for an unknown key.
    GLProgram* programForKey(const std::string& key);
    // Retains the program; replaces (and releases) any program under the key. Null removes the key.
    // Either way a built-in program under the key is no longer built on first use.
    void addProgram(GLProgram* program, const std::string& key);
    // Builds every built-in program now, replacing those already built.
    void loadDefaultShaders();
    // Builds the built-in programs still waiting for their first use.
    void loadPendingShaders();

protected:
    ~CCShaderCache() override;

private:
    // Under mutex_.
    GLProgram* buildPending(const std::string& key);
    void setProgram(GLProgram* program, const std::string& key);

    std::mutex mutex_;
    std::unordered_map<std::string, GLProgram*> programs_;
    std::unordered_set<std::string> pending_;
};
