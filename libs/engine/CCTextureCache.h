#pragma once
// The process-wide cache of textures made from files and decoded pictures: one
// shared CCTexture2D per key. The dictionary is only touched on a serial queue
// of its own, so the cache may be used from the main thread and from its
// loading queue at once; background loads run on that loading queue with a GL
// context that shares objects with the main one.
//
// Keys: a file's path with the screen's resolution suffix removed
// (ball-hd.png and ball.png share one entry); pictures use the caller's key.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class CCTexture2D;
class DispatchQueue;
class EAGLContext;
struct CGImage;

class CCTextureCache : public NSObject {
public:
    // Made on first use; a GL context must be current on the calling thread
    // (the GL view's), since the loading context joins its sharegroup.
    static CCTextureCache* sharedTextureCache();
    // Releases the shared cache and forgets it (textures still held elsewhere survive).
    static void purgeSharedTextureCache();

    // A second instance while the shared one exists is a precondition failure.
    CCTextureCache();
    bool init();

    // Autoreleased; null when the file cannot be read or made into a texture.
    // An empty path is a precondition failure.
    CCTexture2D* addImage(const std::string& path);
    CCTexture2D* addPVRImage(const std::string& path);
    // A null picture is a precondition failure; an empty key caches nothing.
    CCTexture2D* addCGImage(const CGImage* image, const std::string& key);

    // The texture reaches the callback on the main queue once loaded (null when
    // it could not be); a cached one reaches it at once, on the calling thread.
    void addImageAsync(const std::string& path, NSObject* target, SEL_CallFuncO selector);
    void addImageAsync(const std::string& path, std::function<void(CCTexture2D*)> block);

    CCTexture2D* textureForKey(const std::string& key);
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops every texture that nothing but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    void dumpCachedTextureInfo();

    // "<CCTextureCache = ADDRESS | num of textures =  N | keys: (...)>"
    std::string description() const override;

    // The context background loads make current on the loading queue (null before the shared cache).
    static EAGLContext* auxiliaryContext();

    // The keys in the dictionary now, in no particular order.
    std::vector<std::string> allKeys() const;

protected:
    ~CCTextureCache() override;

private:
    // Runs the background load of one key; `deliver` gets the texture (or null) on the main queue.
    void loadInBackground(const std::string& key, std::function<void(CCTexture2D*)> deliver);
    CCTexture2D* lookup(const std::string& key) const;
    void store(const std::string& key, CCTexture2D* texture);

    std::unordered_map<std::string, CCTexture2D*> textures_;  // values retained
    DispatchQueue* loadingQueue_ = nullptr;                    // owned
    DispatchQueue* dictQueue_ = nullptr;                       // owned
};
