#pragma once
// The built-in GL programs by key (kCCShader_... in CCGLProgram.h). The first
// sharedShaderCache() must happen with the GL context current: creating the
// cache compiles and links the six programs from the bundle's shader files.
#include <string>
#include <unordered_map>

#include "CCGLProgram.h"
#include "foundation/NSObject.h"

class CCShaderCache : public NSObject {
public:
    static CCShaderCache* sharedShaderCache();
    // Releases the shared cache and forgets it; the next sharedShaderCache() builds a new one.
    static void purgeSharedShaderCache();

    // A second instance while the shared one exists is a precondition failure.
    CCShaderCache();
    // Loads the built-in programs.
    bool init();

    // Null for an unknown key.
    GLProgram* programForKey(const std::string& key) const;
    // Retains the program; replaces (and releases) any program under the key. Null removes the key.
    void addProgram(GLProgram* program, const std::string& key);
    void loadDefaultShaders();

protected:
    ~CCShaderCache() override;

private:
    std::unordered_map<std::string, GLProgram*> programs_;
};
