/*
 * Keeps one shared texture per key in a dictionary that is only touched inside dictQueue_ blocks,
 * so lookups work from any thread. Synchronous adds decode and upload on the calling thread.
 * Background loads run in stages: loadInBackground registers a Load in pending_ and decodes on
 * loadingQueue_. decoded then queues it in uploads_ on the main queue, and uploadPass sends about
 * kUploadBytesPerPass texel bytes per run-loop pass. complete stores the texture and runs every
 * caller. A synchronous add of a key that is still loading goes through finishNow, which waits for
 * the decode and uploads the rest at once.
 */
#include "CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "CCConfiguration.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTexturePixels.h"
#include "CCTextureReadAhead.h"
#include "Support/CCFileUtils.h"
#include "ccMacros.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LogLevels.h"
#include "foundation/NSRetained.h"
#include "foundation/NSRunLoop.h"
#include "gl/EAGLContext.h"
#include "image/ImageDecoder.h"

namespace {
// Set before init runs; the destructor clears it whenever it still points at the dying instance.
CCTextureCache* sharedTextureCache_ = nullptr;

// Pictures larger than any texture are refused before they are decoded.
ns::ImageLimits textureImageLimits() {
    ns::ImageLimits limits;
    // A reported size of 0 means unknown, and the decoder's own limit then stands. For example, a
    // limit of 4096 against a larger maxSide lowers maxSide to 4096.
    uint32_t maxTextureSize = CCTexture2D::deviceLimits().maxTextureSize;
    if (maxTextureSize > 0 && maxTextureSize < limits.maxSide) limits.maxSide = maxTextureSize;
    return limits;
}
}  // namespace

// One background load. The loading queue fills in `pixels` and sets `decoded`
// under the mutex; everything else belongs to the main thread.
struct CCTextureCache::Load {
    std::string key;
    std::string fullPath;
    ccResolutionType resolution = kCCResolutionUnknown;
    bool pvr = false;

    std::mutex mutex;
    std::condition_variable done;
    bool decoded = false;
    bool ok = false;
    std::string error;
    CCTexturePixels pixels;

    CCTexture2D* texture = nullptr;  // owned while it is uploaded
    uint32_t nextRow = 0;
    bool completed = false;
    bool abandoned = false;  // its cache was purged first: nothing wrong with the picture
    std::vector<std::function<void(CCTexture2D*)>> callers;
};

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!sharedTextureCache_) {
        auto* cache = new CCTextureCache();
        // If init refuses, the release below runs the destructor, which nulls sharedTextureCache_
        // because it equals this. The method then returns nullptr.
        sharedTextureCache_ = cache;
        bool made = false;
        try {
            made = cache->init();
        } catch (...) {
            cache->release();
            throw;
        }
        if (!made) cache->release();
    }
    return sharedTextureCache_;
}

void CCTextureCache::purgeSharedTextureCache() {
    CCTextureCache* cache = sharedTextureCache_;
    // Cleared before the release. Loads and upload passes that still retain the cache compare
    // sharedTextureCache_ with this, and once it no longer matches they stop touching GL.
    sharedTextureCache_ = nullptr;
    CC_SAFE_RELEASE(cache);
    CCTextureReadAhead::forget();
}

CCTextureCache::CCTextureCache() {
    NSAssert(sharedTextureCache_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCTextureCache::init() {
    textures_.reserve(10);
    dictQueue_ = dispatch_queue_create("org.engine.texturecachedict");
    loadingQueue_ = dispatch_queue_create("org.engine.texturecacheloading");

    mainThread_ = std::this_thread::get_id();
    EAGLContext* mainContext = EAGLContext::currentContext();
    // The assert only fires in checked builds; the test below makes release builds refuse instead.
    NSAssert(mainContext != nullptr, "Do not initialize the TextureCache before the Director");
    if (!mainContext) return false;

    // Made here, on the thread that owns them, before any load can ask from the loading queue.
    CCConfiguration::sharedConfiguration();
    CCShaderCache::sharedShaderCache();
    return true;
}

CCTextureCache::~CCTextureCache() {
    // Loads hold the cache until they are delivered; what is left here never started uploading.
    for (auto& [key, load] : pending_) CC_SAFE_RELEASE_NULL(load->texture);
    if (dictQueue_) {
        dictQueue_->sync([this] {
            for (auto& [key, texture] : textures_) texture->release();
            textures_.clear();
        });
    }
    if (sharedTextureCache_ == this) sharedTextureCache_ = nullptr;
    if (loadingQueue_) dispatch_release(loadingQueue_);
    if (dictQueue_) dispatch_release(dictQueue_);
}

std::string CCTextureCache::description() const {
    std::vector<std::string> keys = allKeys();
    std::string list = "(";
    // Keys are joined with ", ", so two keys a and b give "(a, b)".
    for (size_t i = 0; i < keys.size(); ++i) list += (i ? ", " : "") + keys[i];
    list += ")";
    return ns::format("<%s = %s | num of textures =  %i | keys: %s>", className().c_str(),
                      ns::hexAddress(this).c_str(), int(keys.size()), list.c_str());
}

std::vector<std::string> CCTextureCache::allKeys() const {
    std::vector<std::string> keys;
    dictQueue_->sync([&] {
        keys.reserve(textures_.size());
        for (const auto& entry : textures_) keys.push_back(entry.first);
    });
    return keys;
}

CCTexture2D* CCTextureCache::lookup(const std::string& key) const {
    CCTexture2D* texture = nullptr;
    dictQueue_->sync([&] {
        auto it = textures_.find(key);
        if (it != textures_.end()) texture = it->second;
    });
    return texture;
}

void CCTextureCache::store(const std::string& key, CCTexture2D* texture) {
    // Retained before the dictionary block: the map's reference is the extra one, and the caller
    // keeps its own.
    texture->retain();
    dictQueue_->sync([&] {
        // Two loads of one key may race; the later one wins and both callers keep theirs.
        auto [it, inserted] = textures_.try_emplace(key, texture);
        if (!inserted) {
            // The earlier texture under this key loses only the map's reference, so anyone still
            // holding it keeps a working texture.
            it->second->release();
            it->second = texture;
        }
    });
}

// ---------------------------------------------------------------- adding

CCTexture2D* CCTextureCache::addImage(const std::string& path) {
    NSAssert(!path.empty(), "TextureCache: fileimage MUST not be nill");
    if (path.empty()) return nullptr;

    // The key drops the resolution suffix, so ball-hd.png and ball.png hit one entry.
    std::string key = CCFileUtils::removeSuffixFromFile(path);
    if (CCTexture2D* cached = lookup(key)) return cached;
    // A load of this key is already in flight on the main thread; it is finished here rather than
    // decoded a second time.
    if (std::shared_ptr<Load> load = pendingLoad(key)) return finishNow(load);

    // Archive paths go down the PVR route, with the key already stripped of its suffix.
    if (CCTextureReadAhead::isArchivePath(key)) return addPVRImage(key);

    ccResolutionType resolution = kCCResolutionUnknown;
    std::string fullPath = CCFileUtils::fullPathFromRelativePath(key, &resolution);

    CGImage image;
    std::string error;
    // Pictures bigger than the device's largest texture side are refused before their pixels are
    // decoded.
    if (fullPath.empty() || !CCTextureReadAhead::decodePicture(fullPath, image, &error, textureImageLimits())) {
        CCLOG("engine: CCTextureCache: Couldn't load image %s: %s", key.c_str(),
              fullPath.empty() ? "file not found" : error.c_str());
        return nullptr;
    }
    auto* texture = new CCTexture2D();
    if (!texture->initWithImage(&image, resolution)) {
        texture->release();
        CCLOG("engine: CCTextureCache: Couldn't add image:%s in CCTextureCache", key.c_str());
        return nullptr;
    }
    store(key, texture);
    // new gave one reference and store took another; the autorelease balances the first, so the
    // cache ends up as the lasting owner.
    return ns_autorelease(texture);
}

CCTexture2D* CCTextureCache::addPVRImage(const std::string& path) {
    NSAssert(!path.empty(), "TextureCache: fileimage MUST not be nill");
    if (path.empty()) return nullptr;

    std::string key = CCFileUtils::removeSuffixFromFile(path);
    if (CCTexture2D* cached = lookup(key)) return cached;
    if (std::shared_ptr<Load> load = pendingLoad(key)) return finishNow(load);

    auto* texture = new CCTexture2D();
    if (!texture->initWithPVRFile(key)) {
        texture->release();
        CCLOG("engine: CCTextureCache: Couldn't add PVRImage:%s in CCTextureCache", key.c_str());
        return nullptr;
    }
    store(key, texture);
    return ns_autorelease(texture);
}

CCTexture2D* CCTextureCache::addCGImage(const CGImage* image, const std::string& key) {
    NSAssert(image != nullptr, "TextureCache: image MUST not be nill");
    if (!image) return nullptr;
    // With an empty key nothing is looked up or stored, and each call makes a fresh texture.
    if (!key.empty()) {
        if (CCTexture2D* cached = lookup(key)) return cached;
    }
    auto* texture = new CCTexture2D();
    if (!texture->initWithImage(image, kCCResolutionUnknown)) {
        texture->release();
        return nullptr;
    }
    if (!key.empty()) store(key, texture);
    return ns_autorelease(texture);
}

// ---------------------------------------------------------------- background loads

void CCTextureCache::addImageAsync(const std::string& path, NSObject* target, SEL_CallFuncO selector) {
    NSAssert(!path.empty(), "TextureCache: fileimage MUST not be nill");
    NSAssert(target != nullptr, "TextureCache: target can't be nil");
    NSAssert(selector != nullptr, "TextureCache: selector can't be NULL");
    if (path.empty() || !target || !selector) return;

    std::string key = CCFileUtils::removeSuffixFromFile(path);
    // A cached texture is delivered synchronously, on this thread, before the call returns.
    if (CCTexture2D* cached = lookup(key)) {
        (target->*selector)(cached);
        return;
    }
    // The target is retained inside the callback, so it stays alive until the load is delivered,
    // even if everyone else lets it go.
    loadInBackground(key, [target = ns::Retained<NSObject>(target), selector](CCTexture2D* texture) {
        (target.get()->*selector)(texture);
    });
}

void CCTextureCache::addImageAsync(const std::string& path, std::function<void(CCTexture2D*)> block) {
    NSAssert(!path.empty(), "TextureCache: fileimage MUST not be nil");
    if (path.empty()) return;

    std::string key = CCFileUtils::removeSuffixFromFile(path);
    if (CCTexture2D* cached = lookup(key)) {
        if (block) block(cached);
        return;
    }
    loadInBackground(key, [block = std::move(block)](CCTexture2D* texture) {
        if (block) block(texture);
    });
}

void CCTextureCache::loadInBackground(const std::string& key, std::function<void(CCTexture2D*)> deliver) {
    NSAssert(std::this_thread::get_id() == mainThread_, "TextureCache: background loads start on the main thread");
    // A second request for a key already loading only adds its callback; the file is read and
    // decoded once.
    if (std::shared_ptr<Load> load = pendingLoad(key)) {
        load->callers.push_back(std::move(deliver));
        return;
    }
    auto load = std::make_shared<Load>();
    load->key = key;
    load->pvr = CCTextureReadAhead::isArchivePath(key);
    // The path and the limits are worked out here on the main thread; the background block only
    // reads them.
    load->fullPath = CCFileUtils::fullPathFromRelativePath(key, &load->resolution);
    load->callers.push_back(std::move(deliver));
    pending_[key] = load;

    // The blocks hold the cache until the load is delivered, or until a block is dropped unrun.
    const ns::ImageLimits limits = textureImageLimits();
    loadingQueue_->async([keep = ns::Retained<CCTextureCache>(this), load, limits]() mutable {
        bool ok = false;
        std::string error;
        CCTexturePixels pixels;
        {
            // Objects that decoding autoreleases on the loading queue are drained here, before the
            // results are published.
            NSAutoreleasePool pool;
            if (load->fullPath.empty()) {
                error = "file not found";
            } else if (load->pvr) {
                ok = CCTexture2D::preparePVRPixels(load->fullPath, load->resolution, &pixels);
                if (!ok) error = "not a usable texture archive";
            } else {
                CGImage image;
                ok = CCTextureReadAhead::decodePicture(load->fullPath, image, &error, limits) &&
                     CCTexture2D::preparePixels(&image, load->resolution, &pixels);
                // decodePicture may succeed while preparePixels fails without an error message, so
                // a generic one is filled in.
                if (!ok && error.empty()) error = "not a usable picture";
            }
        }
        {
            std::lock_guard<std::mutex> lock(load->mutex);
            load->ok = ok;
            load->error = std::move(error);
            load->pixels = std::move(pixels);
            // Published under the mutex so that finishNow, waiting on done, sees ok, error and
            // pixels together with decoded.
            load->decoded = true;
        }
        load->done.notify_all();
        // The retained cache travels on, so decoded always runs on a live object even after a
        // purge.
        DispatchQueue::mainQueue()->async([keep = std::move(keep), load] { keep->decoded(load); });
    });
}

std::shared_ptr<CCTextureCache::Load> CCTextureCache::pendingLoad(const std::string& key) const {
    // Loads belong to the main thread; other threads load as they always did.
    if (std::this_thread::get_id() != mainThread_) return nullptr;
    auto it = pending_.find(key);
    return it == pending_.end() ? nullptr : it->second;
}

void CCTextureCache::decoded(const std::shared_ptr<Load>& load) {
    // finishNow may have completed the load while this notice was queued; the notice is then
    // ignored.
    if (load->completed) return;  // a synchronous caller finished it first
    if (!load->ok || sharedTextureCache_ != this) {
        // A purged cache's GL context may be gone: it uploads nothing more.
        load->abandoned = load->ok;
        complete(load, nullptr, false);
        return;
    }
    uploads_.push_back(load);
    postUploadPass();
}

void CCTextureCache::postUploadPass() {
    // The flag keeps at most one pass queued at a time, and uploadPass posts the next one while
    // work remains.
    if (uploadPassPosted_ || uploads_.empty()) return;
    uploadPassPosted_ = true;
    // One pass per run-loop pass: a task posted while the main queue runs waits for the next.
    DispatchQueue::mainQueue()->async([keep = ns::Retained<CCTextureCache>(this)] {
        keep->uploadPassPosted_ = false;
        keep->uploadPass();
    });
}

void CCTextureCache::uploadPass() {
    if (sharedTextureCache_ != this) {
        // Purged (the director ended): its context may be gone, so no GL here.
        while (!uploads_.empty()) {
            std::shared_ptr<Load> load = uploads_.front();
            uploads_.pop_front();
            // A texture that was partly uploaded is released without further GL calls.
            CC_SAFE_RELEASE_NULL(load->texture);
            load->abandoned = true;
            complete(load, nullptr, false);
        }
        return;
    }
    // Worked example with a budget of 1 MiB: a load whose level 0 takes 256 KiB is charged that
    // much and gets 768 KiB of rows in the same pass. A load of 4 MiB only has its storage made,
    // then the pass stops. The next pass finds the texture already made and spends the full budget
    // on its rows.
    size_t budget = kUploadBytesPerPass;
    while (!uploads_.empty() && budget > 0) {
        std::shared_ptr<Load> load = uploads_.front();
        if (!load->texture) {
            load->texture = new CCTexture2D();
            if (!load->texture->beginUpload(load->pixels)) {
                uploads_.pop_front();
                CC_SAFE_RELEASE_NULL(load->texture);
                complete(load, nullptr, false);
                continue;
            }
            // Making the storage is most of the cost (the driver zeroes it):
            // one texture's storage a pass, with a first band when it is small.
            const size_t storage = load->pixels.levels[0].length;
            // The load stays at the front with its texture created, so the next pass does not
            // charge for storage again.
            if (storage >= budget) break;
            budget -= storage;
        }
        const uint32_t before = load->nextRow;
        const bool whole = load->texture->uploadRows(load->pixels, &load->nextRow, budget);
        // Banded uploads are charged by the rows actually sent, for example 100 rows of 4096 bytes
        // is 409600 bytes. An upload that cannot be split is charged its whole size.
        const size_t sent = load->pixels.uploadsInBands() ? size_t(load->nextRow - before) * load->pixels.rowBytes()
                                                          : load->pixels.size;
        // The budget saturates at zero rather than wrapping below it.
        budget = sent >= budget ? 0 : budget - sent;
        if (!whole) break;
        uploads_.pop_front();
        CCTexture2D* texture = load->texture;
        load->texture = nullptr;
        complete(load, texture, false);
        // complete's store retained the texture, so this drops the reference that new gave.
        texture->release();
    }
    postUploadPass();
}

CCTexture2D* CCTextureCache::finishNow(const std::shared_ptr<Load>& load) {
    {
        std::unique_lock<std::mutex> lock(load->mutex);
        // Blocks until the loading queue has published a result; decoding itself never waits on
        // the main thread.
        load->done.wait(lock, [&] { return load->decoded; });
    }
    // Removing the load from uploads_ keeps a later upload pass from touching it again.
    uploads_.erase(std::remove(uploads_.begin(), uploads_.end(), load), uploads_.end());
    CCTexture2D* texture = load->texture;
    load->texture = nullptr;
    if (load->ok) {
        if (!texture) {
            texture = new CCTexture2D();
            if (!texture->beginUpload(load->pixels)) CC_SAFE_RELEASE_NULL(texture);
        }
        // nextRow lets this continue a texture that upload passes left half done, and the SIZE_MAX
        // budget sends every remaining row.
        if (texture) texture->uploadRows(load->pixels, &load->nextRow, SIZE_MAX);
    }
    // deliverLater is true because this runs inside a synchronous add, so the queued callers still
    // hear the news later on the main queue.
    complete(load, texture, true);
    // The reference from new or from the load is handed over as an autorelease, after store took
    // its own.
    return texture ? ns_autorelease(texture) : nullptr;
}

void CCTextureCache::complete(const std::shared_ptr<Load>& load, CCTexture2D* texture, bool deliverLater) {
    load->completed = true;
    // Erased first, so a caller that asks again for this key starts from the dictionary or a fresh
    // load, not from this finished one.
    pending_.erase(load->key);
    // The decoded pixels are no longer needed once the texture exists or the load has failed, so
    // they are freed here.
    load->pixels = CCTexturePixels();
    if (texture) {
        store(load->key, texture);
    } else if (load->abandoned) {
        CCLOGDEBUG("engine: CCTextureCache: %s not loaded: the cache was purged first", load->key.c_str());
    } else {
        CCLOG("engine: CCTextureCache: Couldn't load image %s: %s", load->key.c_str(),
              load->error.empty() ? "no texture could be made of it" : load->error.c_str());
    }
    // Moved out so that a callback which adds the same key again cannot change the list while it
    // runs.
    std::vector<std::function<void(CCTexture2D*)>> callers = std::move(load->callers);
    if (!deliverLater) {
        for (auto& deliver : callers)
            if (deliver) deliver(texture);
        return;
    }
    // Inside someone's synchronous call: the callers hear of it from the main queue, as always.
    DispatchQueue::mainQueue()->async([keep = ns::Retained<CCTextureCache>(this),
                                       held = ns::Retained<CCTexture2D>(texture), callers = std::move(callers)] {
        for (auto& deliver : callers)
            if (deliver) deliver(held.get());
    });
}

// ---------------------------------------------------------------- lookup and removal

CCTexture2D* CCTextureCache::textureForKey(const std::string& key) { return lookup(key); }

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (!texture) return;
    dictQueue_->sync([&] {
        // The same texture can sit under more than one key, and every entry holding it is dropped.
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second == texture) {
                it->second->release();
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    });
}

void CCTextureCache::removeTextureForKey(const std::string& key) {
    if (key.empty()) return;
    dictQueue_->sync([&] {
        auto it = textures_.find(key);
        if (it == textures_.end()) return;
        it->second->release();
        textures_.erase(it);
    });
}

void CCTextureCache::removeUnusedTextures() {
    dictQueue_->sync([&] {
        for (auto it = textures_.begin(); it != textures_.end();) {
            // A count of 1 means only this dictionary's reference remains.
            if (it->second->retainCount() == 1) {
                it->second->release();
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    });
}

void CCTextureCache::removeAllTextures() {
    dictQueue_->sync([&] {
        for (auto& [key, texture] : textures_) texture->release();
        textures_.clear();
    });
}

void CCTextureCache::dumpCachedTextureInfo() {
    dictQueue_->sync([&] {
        unsigned long count = 0;
        unsigned long totalBytes = 0;
        for (const auto& [key, texture] : textures_) {
            unsigned long bpp = texture->bitsPerPixelForFormat();
            // Bytes are width × height × bpp / 8. For example, 512 × 512 at 32 bpp gives 1048576
            // bytes, logged as 1024 KB.
            unsigned long bytes = static_cast<unsigned long>(texture->pixelsWide()) * texture->pixelsHigh() * bpp / 8;
            totalBytes += bytes;
            count++;
            CCLOGDEBUG("engine: \"%s\"\trc=%lu\tid=%lu\t%lu x %lu\t@ %ld bpp =>\t%lu KB", key.c_str(),
                  static_cast<unsigned long>(texture->retainCount()), static_cast<unsigned long>(texture->name()),
                  static_cast<unsigned long>(texture->pixelsWide()), static_cast<unsigned long>(texture->pixelsHigh()),
                  static_cast<long>(bpp), bytes / 1024);
        }
        CCLOGDEBUG("engine: CCTextureCache dumpDebugInfo:\t%ld textures,\tfor %lu KB (%.2f MB)", static_cast<long>(count),
              totalBytes / 1024, totalBytes / (1024.0 * 1024.0));
    });
}
