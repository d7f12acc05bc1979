#include "share/SharePhotoGenerator.h"

#include "CCDirector.h"
#include "CCRenderTexture.h"
#include "Support/CCArray.h"
#include "assets/AssetManager.h"
#include "data/UserData.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "image/UIImage.h"
#include "model/Food.h"
#include "scenes/CookieComposer.h"
#include "shell/SceneManager.h"
#include "touch/CCSpriteTouchable.h"

bool SharePhotoGenerator::init() {
    windowSize_ = CCDirector::sharedDirector()->winSize();
    return true;
}

SharePhotoGenerator::~SharePhotoGenerator() {
    CC_SAFE_RELEASE(composer_);
    CC_SAFE_RELEASE(cookieTexture_);
}

Food* SharePhotoGenerator::cookieToDraw() const {
    const int index = sceneManager_ ? sceneManager_->cookieStorageIndex() : -1;
    if (index < 0) return food_;
    CCArray* stored = user_ ? user_->foodArray() : nullptr;
    if (!stored || uint32_t(index) >= stored->count()) {
        NSLog("SharePhotoGenerator: no stored cookie %d; sharing the cookie given", index);
        return food_;
    }
    return static_cast<Food*>(stored->objectAtIndex(uint32_t(index)));
}

void SharePhotoGenerator::addCookieBackground() {
    const std::string key = NSBundle::mainBundle().localizedStringForKey(kBackgroundKey);
    CCSpriteTouchable* bg = CCSpriteTouchable::spriteWithAssetKey(key);
    if (!bg) {
        NSLog("SharePhotoGenerator: no background picture %s", key.c_str());
        return;
    }
    const float w = windowSize_.width, h = windowSize_.height;
    const int device = AssetManager::sharedInstance()->deviceResolution();
    const bool large = AssetManager::hasHighMemory();
    float sx = 1, sy = 1;
    CGPoint at = CGPointMake(w / 2, h / 2);
    if (device == kAssetDeviceTablet) {
        sx = large ? 1.3f : 2.6f;
        sy = large ? 1.1f : 2.2f;
        at = large ? CGPointMake(w / 2 + 90, h / 2 + 90) : CGPointMake(w / 2 + 600, h / 2 + 750);
    } else if (device == kAssetDeviceHighDensityPhone && !large) {
        sx = sy = 2.0f;
        at = CGPointMake(w / 2 + 160, h / 2 + 240);
    }
    bg->setScaleX(sx);
    bg->setScaleY(sy);
    bg->setPosition(at);
    bg->visit();
}

std::optional<std::vector<uint8_t>> SharePhotoGenerator::encodePicture(CCRenderTexture* texture) {
    UIImage* image = texture->getUIImageFromBuffer();
    if (!image) return std::nullopt;
    return UIImagePNGRepresentation(image);
}

bool SharePhotoGenerator::addCookieToShare() {
    CC_SAFE_RELEASE_NULL(composer_);
    composer_ = new CookieComposer();
    composer_->init();
    const int device = AssetManager::sharedInstance()->deviceResolution();
    if (!composer_->compose(CookieParts::of(cookieToDraw()), config_, CookieLayout::share(windowSize_, device)))
        NSLog("SharePhotoGenerator: the cookie cannot be drawn; sharing the background alone");

    CC_SAFE_RELEASE_NULL(cookieTexture_);
    cookieTexture_ = ns_retain(CCRenderTexture::renderTextureWithWidth(int(windowSize_.width), int(windowSize_.height),
                                                                       kCCTexture2DPixelFormat_RGBA8888));
    if (!cookieTexture_) {
        NSLog("SharePhotoGenerator: no render texture; the previous picture stays");
        return false;
    }
    cookieTexture_->setPosition(CGPointMake(windowSize_.width / 2, windowSize_.height / 2));
    cookieTexture_->begin();
    addCookieBackground();
    composer_->draw();
    cookieTexture_->end();

    std::optional<std::vector<uint8_t>> png = encodePicture(cookieTexture_);
    if (!png || png->empty()) {
        NSLog("SharePhotoGenerator: the picture could not be read back; the previous picture stays");
        return false;
    }
    NSUserDefaults::standardUserDefaults().setObject(PlistValue::data(std::move(*png)), kDefaultsKey);
    return true;
}
