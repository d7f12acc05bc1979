#include "scenes/CookieComposer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <optional>

#include "CCTexture2D.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "image/ImageDecoder.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"
#include "touch/CCSpriteTouchable.h"

namespace {
constexpr float kTabletFactor = 2.1f;  // the scene manager's ipadResolution on tablets
struct DecodedFrosting {
    bool ok = false;
    std::string error;
    // Only the drawn part of the picture and a pixel around it: the texture
    // made of it is a fraction of a window-sized one, quick to make.
    CGImage image;
    CGRect crop{};  // where `image` lies in the picture, pixels from the top left
    CGRect part{};  // what is drawn of the picture, the same way
    float pictureWidth = 0, pictureHeight = 0;  // the whole picture's pixels
};

// The part of `image` (RGBA) that is not fully transparent, in pixels from
// the top left; the whole picture when it cannot tell or nothing is drawn.
CGRect drawnPart(const CGImage& image) {
    const int w = int(image.width), h = int(image.height);
    const CGRect whole = CGRectMake(0, 0, float(w), float(h));
    if (image.bitsPerComponent != 8 || image.pixels.size() != size_t(w) * h * 4 || w == 0 || h == 0) return whole;
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &image.pixels[size_t(y) * w * 4];
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (row[x * 4 + 3] != 0) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        left = std::min(left, first), right = std::max(right, last);
        top = std::min(top, y), bottom = y;
    }
    if (right < 0) return whole;
    return CGRectMake(float(left), float(top), float(right - left + 1), float(bottom - top + 1));
}

// `image` cut to `rect` (whole pixels inside it).
CGImage cropped(const CGImage& image, CGRect rect) {
    const size_t x = size_t(rect.origin.x), y = size_t(rect.origin.y);
    const size_t w = size_t(rect.size.width), h = size_t(rect.size.height);
    CGImage out;
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.bitsPerComponent = image.bitsPerComponent;
    out.alphaInfo = image.alphaInfo;
    out.colorSpace = image.colorSpace;
    out.pixels.resize(w * h * 4);
    for (size_t row = 0; row < h; ++row)
        std::copy_n(&image.pixels[((y + row) * image.width + x) * 4], w * 4, &out.pixels[row * w * 4]);
    return out;
}

// The drawn part with a transparent pixel around it where the picture has
// one, so the filtered edge looks as it does in the whole picture.
CGRect cropAround(CGRect part, uint32_t width, uint32_t height) {
    const float left = std::max(part.origin.x - 1, 0.0f), top = std::max(part.origin.y - 1, 0.0f);
    const float right = std::min(part.origin.x + part.size.width + 1, float(width));
    const float bottom = std::min(part.origin.y + part.size.height + 1, float(height));
    return CGRectMake(left, top, right - left, bottom - top);
}

// Decoded frosting pictures, the newest few, by their PNG bytes: the eating
// scene, its share picture and the box draw the same cookie more than once,
// and a worker may decode one before it is needed. A picture asked for while
// it is being decoded is waited for, never decoded twice.
class FrostingPictures {
public:
    static FrostingPictures& shared() {
        static FrostingPictures* pictures = new FrostingPictures();  // never freed: its worker may outlive exit
        return *pictures;
    }

    std::shared_ptr<const DecodedFrosting> get(const PlistValue::Bytes& png) {
        std::shared_ptr<Entry> entry;
        bool mine = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entry = find(png);
            if (!entry) {
                entry = add(png);
                entry->taken = mine = true;
            }
        }
        // One the worker has not started yet is read here rather than waited for.
        if (mine || entry->taken.exchange(true) == false) decodeInto(*entry);
        std::unique_lock<std::mutex> lock(entry->mutex);
        entry->ready.wait(lock, [&] { return entry->picture != nullptr; });
        return entry->picture;
    }

    void prefetch(PlistValue::Bytes png) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (find(png)) return;
            entry = add(std::move(png));
        }
        worker_->async([entry] {
            if (!entry->taken.exchange(true)) decodeInto(*entry);
        });
    }

    // Drops the pictures kept (one still being read is finished by its reader).
    void forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    struct Entry {
        PlistValue::Bytes png;
        size_t hash = 0;
        std::atomic<bool> taken{false};  // someone is reading it
        std::mutex mutex;
        std::condition_variable ready;
        std::shared_ptr<const DecodedFrosting> picture;  // set once
    };
    // The box draws one while the next two are read ahead.
    static constexpr size_t kKept = 3;

    static size_t hashOf(const PlistValue::Bytes& png) {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    std::shared_ptr<Entry> find(const PlistValue::Bytes& png) {
        const size_t h = hashOf(png);
        for (const auto& e : entries_)
            if (e->hash == h && e->png == png) return e;
        return nullptr;
    }
    std::shared_ptr<Entry> add(PlistValue::Bytes png) {
        auto e = std::make_shared<Entry>();
        e->hash = hashOf(png);
        e->png = std::move(png);
        entries_.push_back(e);
        if (entries_.size() > kKept) entries_.erase(entries_.begin());
        return e;
    }
    static void decodeInto(Entry& entry) {
        auto decoded = std::make_shared<DecodedFrosting>();
        decoded->ok = ns::decodeImage(entry.png.data(), entry.png.size(), decoded->image, &decoded->error);
        if (decoded->ok) {
            CGImage& image = decoded->image;
            decoded->pictureWidth = float(image.width), decoded->pictureHeight = float(image.height);
            decoded->part = drawnPart(image);
            decoded->crop = cropAround(decoded->part, image.width, image.height);
            if (decoded->crop.size.width < float(image.width) || decoded->crop.size.height < float(image.height))
                image = cropped(image, decoded->crop);
        }
        {
            std::lock_guard<std::mutex> lock(entry.mutex);
            entry.picture = std::move(decoded);
        }
        entry.ready.notify_all();
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;  // oldest first
    DispatchQueue* worker_ = dispatch_queue_create("frosting pictures");
};
}

CGPoint CookieLayout::decoratingCentre(CGSize w, int deviceClass) {
    if (deviceClass == kAssetDeviceTablet) return CGPointMake(w.width / 2, w.height / 2 + 85 * kTabletFactor);
    return CGPointMake(w.width / 2, w.height / 2 + 65);
}

CGPoint CookieLayout::eatingPlateCentre(CGSize w, int deviceClass) {
    if (deviceClass == kAssetDeviceTablet) return CGPointMake(w.width / 2, w.height / 2 + 60 * kTabletFactor);
    return CGPointMake(w.width / 2, w.height / 2 + 40);
}

CookieLayout CookieLayout::centredAt(CGPoint centre, CGSize w, int deviceClass) {
    const CGPoint decorated = decoratingCentre(w, deviceClass);
    const CGPoint moved = CGPointMake(centre.x - decorated.x, centre.y - decorated.y);
    CookieLayout l;
    l.frostedPosition = CGPointMake(w.width / 2 + moved.x, w.height / 2 + moved.y);
    l.plainPosition = centre;
    l.toppingOffset = moved;
    // The decorating scenes draw both at scale 1.0 on tablets.
    l.unitCookieScale = l.unitToppingScale = deviceClass == kAssetDeviceTablet;
    return l;
}

CookieLayout CookieLayout::eating(CGSize w, int deviceClass) {
    return centredAt(eatingPlateCentre(w, deviceClass), w, deviceClass);
}

CookieLayout CookieLayout::share(CGSize w, int deviceClass) {
    // On the middle of the share background's doily.
    const float below = deviceClass == kAssetDeviceTablet ? 60 : 20;
    return centredAt(CGPointMake(w.width / 2, w.height / 2 - below), w, deviceClass);
}

CookieLayout CookieLayout::box(CGSize w, int deviceClass) {
    return centredAt(CGPointMake(w.width / 2, w.height / 2), w, deviceClass);
}

CookieParts CookieParts::of(Food* food) {
    CookieParts p;
    if (!food) return p;
    p.dough = dynamic_cast<Dough*>(food->componentsForKey(kDoughComponentKey));
    p.shape = dynamic_cast<Shape*>(food->componentsForKey(kShapeComponentKey));
    p.temperature = dynamic_cast<Temperature*>(food->componentsForKey(kTemperatureComponentKey));
    p.frosting = dynamic_cast<Frosting*>(food->componentsForKey(kFrostingComponentKey));
    p.toppings = dynamic_cast<Toppings*>(food->componentsForKey(kToppingComponentKey));
    return p;
}

CookieComposer* CookieComposer::composer() {
    auto* c = new CookieComposer();
    c->init();
    return ns_autorelease(c);
}

CookieComposer::~CookieComposer() { clear(); }

void CookieComposer::clear() {
    if (cookieSprite_) cookieSprite_->release();
    cookieSprite_ = nullptr;
    cookieDrawn_.reset();
    for (CCSpriteTouchable* s : toppingSprites_) s->release();
    toppingSprites_.clear();
}

CGPoint CookieComposer::pointFromString(const std::string& text) {
    double x = 0, y = 0;
    if (std::sscanf(text.c_str(), " {%lf , %lf }", &x, &y) != 2) return CGPointZero;
    return CGPointMake(float(x), float(y));
}

bool CookieComposer::compose(const CookieParts& parts, CookiesConfig* config, const CookieLayout& layout) {
    clear();
    cookieSprite_ = makeCookieSprite(parts, config, layout);
    if (!cookieSprite_) {
        NSLog("CookieComposer: no picture for the cookie");
        return false;
    }
    if (parts.toppings) {
        for (const FoodRecord& record : parts.toppings->toppingsArray()) {
            if (CCSpriteTouchable* s = makeToppingSprite(record, config, layout)) toppingSprites_.push_back(s);
        }
    }
    return true;
}

CCSpriteTouchable* CookieComposer::makeCookieSprite(const CookieParts& parts, CookiesConfig* config,
                                                    const CookieLayout& layout) {
    std::vector<FoodRecord> frostings = parts.frosting ? parts.frosting->frostingArray() : std::vector<FoodRecord>{};
    if (!frostings.empty()) {
        const PlistValue::Bytes& png = frostings.back()["imageData"].asData();
        std::shared_ptr<const DecodedFrosting> decoded = FrostingPictures::shared().get(png);
        if (!decoded->ok) {
            NSLog("CookieComposer: the frosting picture cannot be read (%s)", decoded->error.c_str());
            return nullptr;
        }
        // The picture is a window snapshot, mostly empty: the sprite shows its
        // drawn part where the whole picture would have it, and what it shows
        // is kept for drawnBounds().
        const CGImage& image = decoded->image;
        auto* texture = new CCTexture2D();
        auto* sprite = new CCSpriteTouchable();
        bool made = texture->initWithImage(&image, kCCResolutionUnknown) && sprite->initWithTexture(texture);
        texture->release();
        if (!made) {
            sprite->release();
            return nullptr;
        }
        if (layout.unitCookieScale) sprite->setScale(1.0f);
        // Points per pixel as the texture counts them.
        const CGSize size = sprite->contentSize();
        const float k = image.width > 0 ? size.width / float(image.width) : 1.0f;
        // The whole picture's lower left, and a rectangle of it (pixels from the top left) in points.
        const CGPoint origin = CGPointMake(layout.frostedPosition.x - decoded->pictureWidth * k / 2,
                                           layout.frostedPosition.y - decoded->pictureHeight * k / 2);
        auto placed = [&](CGRect r) {
            return CGRectMake(origin.x + r.origin.x * k,
                              origin.y + (decoded->pictureHeight - r.origin.y - r.size.height) * k, r.size.width * k,
                              r.size.height * k);
        };
        const CGRect crop = placed(decoded->crop);
        sprite->setPosition(CGPointMake(crop.origin.x + crop.size.width / 2, crop.origin.y + crop.size.height / 2));
        cookieDrawn_ = placed(decoded->part);
        return sprite;
    }

    if (!parts.shape || !config) return nullptr;
    std::string key = config->getShapeDataWithdId(parts.shape->shapeId())["image"].asString();
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(key);
    if (!sprite) return nullptr;
    if (parts.dough) {
        // A cookie read back from the save knows no catalogue: without one its dough tints black.
        if (!parts.dough->config()) parts.dough->setConfig(config);
        parts.dough->setDoughColorWithDoughId(parts.dough->doughId(), parts.temperature);
        sprite->setColor(parts.dough->color());
    }
    sprite->setPosition(layout.plainPosition);
    if (layout.unitCookieScale) sprite->setScale(1.0f);
    return ns_retain(sprite);
}

CCSpriteTouchable* CookieComposer::makeToppingSprite(const FoodRecord& record, CookiesConfig* config,
                                                     const CookieLayout& layout) {
    if (!config) return nullptr;
    const std::string id = record["id"].asString();
    std::string key = config->getToppingsDataWithId(id)["image"].asString();
    CCSpriteTouchable* sprite = key.empty() ? nullptr : CCSpriteTouchable::spriteWithAssetKey(key);
    if (!sprite) {
        NSLog("CookieComposer: no picture for topping %s", id.c_str());
        return nullptr;
    }
    sprite->setRotation(record["rotation"].asFloat());
    CGPoint p = pointFromString(record["position"].asString());
    sprite->setPosition(CGPointMake(p.x + layout.toppingOffset.x, p.y + layout.toppingOffset.y));
    if (layout.unitToppingScale) sprite->setScale(1.0f);
    return ns_retain(sprite);
}

void CookieComposer::prepare(const CookieParts& parts) {
    if (!parts.frosting) return;
    std::vector<FoodRecord> frostings = parts.frosting->frostingArray();
    if (!frostings.empty()) FrostingPictures::shared().prefetch(frostings.back()["imageData"].asData());
}

void CookieComposer::forgetPictures() { FrostingPictures::shared().forget(); }

CGRect CookieComposer::drawnBounds() const {
    CGRect bounds = CGRectZero;
    bool any = false;
    auto add = [&](CCSpriteTouchable* s, std::optional<CGRect> part = std::nullopt) {
        const CGRect b = part ? *part : s->boundingBox();
        if (!any) {
            bounds = b;
            any = true;
            return;
        }
        const float left = std::min(bounds.origin.x, b.origin.x), bottom = std::min(bounds.origin.y, b.origin.y);
        const float right = std::max(bounds.origin.x + bounds.size.width, b.origin.x + b.size.width);
        const float top = std::max(bounds.origin.y + bounds.size.height, b.origin.y + b.size.height);
        bounds = CGRectMake(left, bottom, right - left, top - bottom);
    };
    if (cookieSprite_) add(cookieSprite_, cookieDrawn_);
    for (CCSpriteTouchable* s : toppingSprites_) add(s);
    return bounds;
}

void CookieComposer::draw() const {
    if (cookieSprite_) cookieSprite_->visit();
    for (CCSpriteTouchable* s : toppingSprites_) s->visit();
}
