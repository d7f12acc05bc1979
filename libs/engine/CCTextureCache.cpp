#include "CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "CCConfiguration.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "Support/CCFileUtils.h"
#include "ccMacros.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LogLevels.h"
#include "gl/EAGLContext.h"
#include "image/ImageDecoder.h"

namespace {
CCTextureCache* sharedTextureCache_ = nullptr;
// The loading context; one for the process, made by the shared cache.
EAGLContext* auxGLContext_ = nullptr;

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string lowercase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
}  // namespace

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!sharedTextureCache_) {
        auto* cache = new CCTextureCache();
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
    sharedTextureCache_ = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCTextureCache::CCTextureCache() {
    NSAssert(sharedTextureCache_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCTextureCache::init() {
    textures_.reserve(10);
    dictQueue_ = dispatch_queue_create("org.engine.texturecachedict");
    loadingQueue_ = dispatch_queue_create("org.engine.texturecacheloading");

    // The context current here is the GL view's: the loading context joins its sharegroup.
    EAGLContext* mainContext = EAGLContext::currentContext();
    NSAssert(mainContext != nullptr, "Do not initialize the TextureCache before the Director");
    if (!mainContext) return false;
    EAGLContext* aux = EAGLContext::create(kEAGLRenderingAPIOpenGLES2, mainContext->sharegroup());
    NSAssert(aux != nullptr, "TextureCache: Could not create EAGL context");
    if (!aux) return false;
    ns_assign(auxGLContext_, aux);

    // Made here, on the thread that owns them, before any load can ask from the loading queue.
    CCConfiguration::sharedConfiguration();
    CCShaderCache::sharedShaderCache();
    return true;
}

CCTextureCache::~CCTextureCache() {
    if (dictQueue_) {
        dictQueue_->sync([this] {
            for (auto& [key, texture] : textures_) texture->release();
            textures_.clear();
        });
    }
    if (sharedTextureCache_ == this) {
        sharedTextureCache_ = nullptr;
        CC_SAFE_RELEASE_NULL(auxGLContext_);
    }
    if (loadingQueue_) dispatch_release(loadingQueue_);
    if (dictQueue_) dispatch_release(dictQueue_);
}

EAGLContext* CCTextureCache::auxiliaryContext() { return auxGLContext_; }

std::string CCTextureCache::description() const {
    std::vector<std::string> keys = allKeys();
    std::string list = "(";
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
    texture->retain();
    dictQueue_->sync([&] {
        // Two loads of one key may race; the later one wins and both callers keep theirs.
        auto [it, inserted] = textures_.try_emplace(key, texture);
        if (!inserted) {
            it->second->release();
            it->second = texture;
        }
    });
}

// ---------------------------------------------------------------- adding

CCTexture2D* CCTextureCache::addImage(const std::string& path) {
    NSAssert(!path.empty(), "TextureCache: fileimage MUST not be nill");
    if (path.empty()) return nullptr;

    std::string key = CCFileUtils::removeSuffixFromFile(path);
    if (CCTexture2D* cached = lookup(key)) return cached;

    std::string lower = lowercase(key);
    if (endsWith(lower, ".pvr") || endsWith(lower, ".pvr.gz") || endsWith(lower, ".pvr.ccz")) return addPVRImage(key);

    ccResolutionType resolution = kCCResolutionUnknown;
    std::string fullPath = CCFileUtils::fullPathFromRelativePath(key, &resolution);

    // Refuse pictures larger than any texture before decoding them.
    ns::ImageLimits limits;
    uint32_t maxTextureSize = CCTexture2D::deviceLimits().maxTextureSize;
    if (maxTextureSize > 0 && maxTextureSize < limits.maxSide) limits.maxSide = maxTextureSize;
    CGImage image;
    std::string error;
    if (fullPath.empty() || !ns::decodeImageFile(fullPath, image, &error, limits)) {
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
    return ns_autorelease(texture);
}

CCTexture2D* CCTextureCache::addPVRImage(const std::string& path) {
    NSAssert(!path.empty(), "TextureCache: fileimage MUST not be nill");
    if (path.empty()) return nullptr;

    std::string key = CCFileUtils::removeSuffixFromFile(path);
    if (CCTexture2D* cached = lookup(key)) return cached;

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
    if (CCTexture2D* cached = lookup(key)) {
        (target->*selector)(cached);
        return;
    }
    target->retain();
    loadInBackground(key, [target, selector](CCTexture2D* texture) {
        (target->*selector)(texture);
        target->release();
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
    retain();
    EAGLContext* context = ns_retain(auxGLContext_);
    loadingQueue_->async([this, key, context, deliver = std::move(deliver)]() mutable {
        CCTexture2D* texture = nullptr;
        {
            NSAutoreleasePool pool;
            if (context && EAGLContext::setCurrentContext(context)) {
                texture = ns_retain(addImage(key));
                glFlush();
                EAGLContext::setCurrentContext(nullptr);
            } else {
                // Still answer the caller, who may be waiting for this picture.
                CCLOG("engine: CCTextureCache: cannot make the loading GL context current; %s not loaded",
                      key.c_str());
            }
        }
        CC_SAFE_RELEASE(context);
        DispatchQueue::mainQueue()->async([this, texture, deliver = std::move(deliver)] {
            deliver(texture);
            CC_SAFE_RELEASE(texture);
            release();
        });
    });
}

// ---------------------------------------------------------------- lookup and removal

CCTexture2D* CCTextureCache::textureForKey(const std::string& key) { return lookup(key); }

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (!texture) return;
    dictQueue_->sync([&] {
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
