/*
 * Composes the share picture on the main thread and hands its encoding to a single serial worker,
 * with the shared PendingPictures record linking the two. addCookieToShare draws the background
 * and cookie into a canvas, reads the pixels back, numbers the share and queues it. The worker
 * publishes a straight-alpha copy and then the PNG, each only when its serial is newer than the
 * one held, and finally asks the main thread to run storeNewestPicture. storedPicture and
 * storedImage wait on the record's condition variables before reading it, and storeNewestPicture
 * moves the newest encoded PNG into the user defaults.
 */
#include "share/SharePhotoGenerator.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "CCDirector.h"
#include "CCRenderTexture.h"
#include "CCTexture2D.h"
#include "Support/CCArray.h"
#include "assets/AssetManager.h"
#include "data/UserData.h"
#include "foundation/AppPaths.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRetained.h"
#include "foundation/NSUserDefaults.h"
#include "image/ImageDecoder.h"
#include "image/ImageEncoder.h"
#include "image/UIImage.h"
#include "model/Food.h"
#include "scenes/CookieCanvas.h"
#include "scenes/CookieComposer.h"
#include "shell/SceneManager.h"
#include "touch/CCSpriteTouchable.h"

namespace {

// The pictures between read-back and the defaults. Serials order the shares:
// only a picture newer than the stored one replaces it.
struct PendingPictures {
    // Guards every field below; both condition variables wait on it.
    std::mutex mutex;
    // Signalled after ended moves; finishPendingPicture waits on it.
    std::condition_variable encodingEnded;
    uint64_t handedOver = 0;  // the newest share given to the worker
    uint64_t ended = 0;       // the newest share whose encoding ended, well or not
    uint64_t encoded = 0;     // the newest share encoded well
    PlistValue::Bytes png;    // its picture, until stored
    uint64_t stored = 0;      // the share in the defaults
    // The newest share's picture in straight alpha, as its PNG decodes, for
    // readers of the picture itself: they neither wait for the encoding nor decode.
    uint64_t straight = 0;
    std::shared_ptr<const CGImage> picture;
    std::string home;  // the application home the picture was shared in
    // Signalled after straight or ended moves; storedImage waits on it for either.
    std::condition_variable straightened;
};

PendingPictures& pending() {
    // A function-local static, built on first use by whichever thread asks first.
    static PendingPictures p;
    return p;
}

// One worker, so pictures are encoded in the order they were made; never freed.
DispatchQueue* encodingQueue() {
    static DispatchQueue* queue = dispatch_queue_create("share picture");
    return queue;
}

}  // namespace

bool SharePhotoGenerator::init() {
    windowSize_ = CCDirector::sharedDirector()->winSize();
    return true;
}

SharePhotoGenerator::~SharePhotoGenerator() {
    CC_SAFE_RELEASE(composer_);
}

Food* SharePhotoGenerator::cookieToDraw() const {
    const int index = sceneManager_ ? sceneManager_->cookieStorageIndex() : -1;
    if (index < 0) return food_;
    CCArray* stored = user_ ? user_->foodArray() : nullptr;
    // Example: index 2 with two stored cookies is out of range, so food_ is drawn and the mismatch
    // is logged.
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
    // Only a tablet, or a high-density phone without high memory, scales or moves the background;
    // every other device draws it unscaled at the window's centre. Tablets without high memory use
    // twice the scale of high-memory ones.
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
    // visit draws the sprite at once into the current target, so this must run between the
    // canvas's begin and end, as addCookieToShare calls it.
    bg->visit();
}

std::optional<SharePhotoGenerator::Pixels> SharePhotoGenerator::readPicture(CCRenderTexture* texture) {
    std::optional<std::vector<uint8_t>> rows = texture->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    const CGSize size = texture->texture() ? texture->texture()->contentSizeInPixels() : CGSizeZero;
    Pixels p;
    p.width = int(size.width);
    p.height = int(size.height);
    // Anything but exactly four bytes per pixel is refused: a 1024 by 768 picture must come back
    // as 3,145,728 bytes.
    if (!rows || p.width <= 0 || p.height <= 0 || rows->size() != size_t(p.width) * 4 * size_t(p.height))
        return std::nullopt;
    p.rgba = std::move(*rows);
    return p;
}

std::optional<std::vector<uint8_t>> SharePhotoGenerator::encodePicture(const Pixels& pixels) {
    // A copy, since the given pixels are const and still premultiplied.
    std::vector<uint8_t> straight = pixels.rgba;
    ns::unpremultiplyAlpha(straight);
    std::vector<uint8_t> png;
    if (!ns::encodePNG(pixels.width, pixels.height, straight.data(), png)) return std::nullopt;
    return png;
}

void SharePhotoGenerator::storeNewestPicture() {
    PlistValue::Bytes png;
    {
        PendingPictures& p = pending();
        std::lock_guard<std::mutex> lock(p.mutex);
        // Nothing newer than the stored picture; this also turns a second store of the same share
        // into no work, such as the main-thread store after finishPendingPicture already stored
        // it.
        if (p.encoded <= p.stored) return;
        p.stored = p.encoded;
        // Moved out under the lock; the defaults are written after releasing it, so the worker is
        // not held up.
        png = std::move(p.png);
        p.png.clear();
    }
    NSUserDefaults::standardUserDefaults().setObject(PlistValue::data(std::move(png)), kDefaultsKey);
}

void SharePhotoGenerator::finishPendingPicture() {
    {
        PendingPictures& p = pending();
        std::unique_lock<std::mutex> lock(p.mutex);
        // Shares run in order on one worker and ended only grows, so ended reaching handedOver
        // means every share handed over has finished, well or not.
        p.encodingEnded.wait(lock, [&] { return p.ended >= p.handedOver; });
    }
    storeNewestPicture();
}

UIImage* SharePhotoGenerator::storedImage() {
    {
        PendingPictures& p = pending();
        std::unique_lock<std::mutex> lock(p.mutex);
        // The worker publishes the pixels before encoding, so this wait usually ends sooner than
        // finishPendingPicture's; ended still ends it once the worker is done with the newest
        // share.
        p.straightened.wait(lock, [&] { return p.straight >= p.handedOver || p.ended >= p.handedOver; });
        // Memory answers only for the newest share, and only when it was made under the same
        // application home; otherwise the defaults decide.
        if (p.picture && p.straight == p.handedOver && p.home == ns::appHomePath()) {
            // The newest share, unless its encoding failed (then the stored one stands).
            const bool failed = p.ended >= p.straight && p.encoded < p.straight;
            if (!failed) return UIImage::imageWithCGImage(*p.picture);
        }
    }
    PlistValue::Bytes png = storedPicture();
    CGImage picture;
    if (png.empty() || !ns::decodeImage(png.data(), png.size(), picture)) return nullptr;
    return UIImage::imageWithCGImage(std::move(picture));
}

PlistValue::Bytes SharePhotoGenerator::storedPicture() {
    // Waiting first means the defaults already hold the newest encoded picture when read.
    finishPendingPicture();
    PlistValue stored = NSUserDefaults::standardUserDefaults().objectForKey(kDefaultsKey);
    return stored.isData() ? stored.asData() : PlistValue::Bytes{};
}

bool SharePhotoGenerator::addCookieToShare() {
    // Each call starts from a fresh composer; the previous one is released.
    CC_SAFE_RELEASE_NULL(composer_);
    composer_ = new CookieComposer();
    composer_->init();
    const int device = AssetManager::sharedInstance()->deviceResolution();
    if (!composer_->compose(CookieParts::of(cookieToDraw()), config_, CookieLayout::share(windowSize_, device)))
        NSLog("SharePhotoGenerator: the cookie cannot be drawn; sharing the background alone");

    // Drawn in the canvas the box's thumbnails use, held only while drawing and reading.
    CookieCanvas* canvas = CookieCanvas::canvas(int(windowSize_.width), int(windowSize_.height));
    if (!canvas) {
        NSLog("SharePhotoGenerator: no render texture; the previous picture stays");
        return false;
    }
    canvas->retain();
    canvas->beginClean();
    addCookieBackground();
    composer_->draw();
    canvas->end();
    std::optional<Pixels> pixels = readPicture(canvas);
    canvas->release();
    if (!pixels || pixels->rgba.empty()) {
        NSLog("SharePhotoGenerator: the picture could not be read back; the previous picture stays");
        return false;
    }
    uint64_t serial;
    {
        PendingPictures& p = pending();
        std::lock_guard<std::mutex> lock(p.mutex);
        // Numbered under the lock before queueing, so any reader that sees the new handedOver
        // waits for this share.
        serial = ++p.handedOver;
    }
    // Held until the stored picture is handed back on the main thread, or that block is dropped unrun.
    encodingQueue()->async([this, keep = ns::Retained<SharePhotoGenerator>(this), serial,
                            picture = std::move(*pixels), home = ns::appHomePath()]() mutable {
        {
            auto image = std::make_shared<CGImage>();
            image->width = uint32_t(picture.width);
            image->height = uint32_t(picture.height);
            image->bitsPerComponent = 8;
            image->alphaInfo = kCGImageAlphaLast;
            image->colorSpace = CGColorSpaceModel::RGB;
            // The rows are copied, since picture is encoded afterwards from its premultiplied
            // rows.
            image->pixels = picture.rgba;
            ns::unpremultiplyAlpha(image->pixels);
            PendingPictures& p = pending();
            std::lock_guard<std::mutex> lock(p.mutex);
            // Newer wins: an older serial never replaces a newer picture.
            if (serial > p.straight) {
                p.straight = serial;
                p.picture = std::move(image);
                p.home = home;
            }
        }
        pending().straightened.notify_all();
        std::optional<std::vector<uint8_t>> png = encodePicture(picture);
        const bool ok = png && !png->empty();
        if (!ok) NSLog("SharePhotoGenerator: the picture could not be encoded; the previous picture stays");
        {
            PendingPictures& p = pending();
            std::lock_guard<std::mutex> lock(p.mutex);
            // encoded only grows, so an older share ending late never overwrites a newer PNG.
            if (ok && serial > p.encoded) {
                p.encoded = serial;
                p.png = std::move(*png);
            }
            // A picture that never reaches the defaults is not shown either.
            if (!ok && p.straight == serial) p.picture.reset();
            // max keeps ended from moving backwards.
            p.ended = std::max(p.ended, serial);
        }
        pending().encodingEnded.notify_all();
        // storedImage also waits on ended, so a share that fails must wake it too.
        pending().straightened.notify_all();
        // The retained generator moves into the main-thread block; storeNewestPicture runs there.
        dispatch_async(dispatch_get_main_queue(), [keep = std::move(keep)] { keep->storeNewestPicture(); });
    });
    return true;
}
