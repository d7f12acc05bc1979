#include "scenes/CookieComposer.h"

#include <cstdio>

#include "CCTexture2D.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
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
        CGImage image;
        std::string error;
        if (!ns::decodeImage(png.data(), png.size(), image, &error)) {
            NSLog("CookieComposer: the frosting picture cannot be read (%s)", error.c_str());
            return nullptr;
        }
        auto* texture = new CCTexture2D();
        auto* sprite = new CCSpriteTouchable();
        bool made = texture->initWithImage(&image, kCCResolutionUnknown) && sprite->initWithTexture(texture);
        texture->release();
        if (!made) {
            sprite->release();
            return nullptr;
        }
        sprite->setPosition(layout.frostedPosition);
        if (layout.unitCookieScale) sprite->setScale(1.0f);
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

void CookieComposer::draw() const {
    if (cookieSprite_) cookieSprite_->visit();
    for (CCSpriteTouchable* s : toppingSprites_) s->visit();
}
