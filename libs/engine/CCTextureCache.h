#pragma once
// The process-wide cache of textures made from files and decoded pictures: one
// shared CCTexture2D per key. The dictionary is only touched on a serial queue
// of its own, so lookups may come from any thread. Background loads read and
// decode on the loading queue and never touch GL there: the main thread
// uploads the texels a band of rows per run-loop pass (about
// kUploadBytesPerPass), so a large picture never holds a frame up. A key is
// decoded once however often it is asked for while it loads; a synchronous
// addImage of a key still loading takes the load over and finishes it.
//
// Keys: a file's path with the screen's resolution suffix removed
// (ball-hd.png and ball.png share one entry); pictures use the caller's key.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class CCTexture2D;
class DispatchQueue;
struct CGImage;

class CCTextureCache : public NSObject {
public:
    // Made on first use, on the main thread with the GL view's context current.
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
    // Main thread.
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

    // Texel bytes the main thread uploads per run-loop pass for background loads.
    static constexpr size_t kUploadBytesPerPass = size_t(1) << 20;
    // Background loads not delivered yet (reading, decoding or uploading).
    size_t pendingLoadCount() const { return pending_.size(); }

    // The keys in the dictionary now, in no particular order.
    std::vector<std::string> allKeys() const;

protected:
    ~CCTextureCache() override;

private:
    struct Load;
    // Joins or starts the background load of one key; `deliver` gets the texture (or null) on the main queue.
    void loadInBackground(const std::string& key, std::function<void(CCTexture2D*)> deliver);
    void decoded(const std::shared_ptr<Load>& load);
    void postUploadPass();
    void uploadPass();
    // Finishes a load now on the calling (main) thread: waits for its decoding, uploads what is left.
    CCTexture2D* finishNow(const std::shared_ptr<Load>& load);
    // Stores the texture (when there is one) and hands it to the load's callers.
    void complete(const std::shared_ptr<Load>& load, CCTexture2D* texture, bool deliverLater);
    std::shared_ptr<Load> pendingLoad(const std::string& key) const;
    CCTexture2D* lookup(const std::string& key) const;
    void store(const std::string& key, CCTexture2D* texture);

    std::unordered_map<std::string, CCTexture2D*> textures_;  // values retained
    DispatchQueue* loadingQueue_ = nullptr;                    // owned
    DispatchQueue* dictQueue_ = nullptr;                       // owned
    // Main thread only.
    std::unordered_map<std::string, std::shared_ptr<Load>> pending_;
    std::deque<std::shared_ptr<Load>> uploads_;  // decoded, waiting for the main thread's GL
    bool uploadPassPosted_ = false;
    std::thread::id mainThread_;
};
