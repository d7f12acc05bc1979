#pragma once
// The frosting painted on the cookie: one record per painted layer, in the
// order painted, {"imageData": PNG data, "id": frosting id text}. Also makes
// the frosting picture cut to a cookie shape.
#include <future>
#include <optional>
#include <vector>

#include "image/ImageDecoder.h"
#include "model/Food.h"

class CookiesConfig;
class CCSprite;
class CCTexture2D;

// What the encoding of painted records hands back: the records, and whether
// they are the pictures painted (false: those could not be made, and the
// records are the ones kept before).
struct EncodedFrostings {
    std::vector<FoodRecord> records;
    bool painted = true;
};

class Frosting : public FoodComponent {
public:
    Frosting() = default;
    // Frosting 1.
    bool init();
    // Frosting id 0 and no catalogue: only the records are archived.
    bool initWithCoder(NSCoder* decoder);

    void addFrosting(const FoodRecord& record);
    // Records whose pictures are still being encoded on another thread: they
    // follow the others, and whoever reads the list (an archive too) waits for them.
    void addPendingFrostings(std::shared_future<EncodedFrostings> records);
    // True while such records are still being encoded.
    bool hasPendingFrostings() const;
    // A copy of the list; the records are shared.
    std::vector<FoodRecord> frostingArray() const;
    void clearFrostingArray();

    // The newest record's picture as a texture, handed over by the painting
    // scene so that the next one need not decode it; null once the records
    // change, or once their encoding failed (the records kept are the earlier
    // ones, and a scene showing this picture shows what is not kept). Main
    // thread; copies do not carry it.
    CCTexture2D* newestTexture() const;
    void setNewestTexture(CCTexture2D* texture);

    int frostingId() const { return frostingId_; }
    void setFrostingId(int frostingId) { frostingId_ = frostingId; }
    // Not owned.
    CookiesConfig* config() const { return config_; }
    void setConfig(CookiesConfig* config) { config_ = config; }

    // The frosting's picture masked by the shape's picture (both by their
    // catalogue "image" asset keys); nothing when either picture is missing.
    std::optional<CGImage> getImageWithFrostingId(int frostingId, int shapeId) const;
    // The same picture as a sprite (autoreleased), or null.
    CCSprite* getSpriteWithFrostingId(int frostingId, int shapeId) const;
    // maskImage() for the asset manager's device class.
    std::optional<CGImage> maskImage(const CGImage& image, const CGImage& mask) const;
    // A transparent canvas twice the size of `image`; in the square of the
    // mask's size whose bottom-left corner lies 4 points (8 pixels at high
    // density, 4 on device class 1) from the canvas's bottom-left corner,
    // `image` scaled into the square and cut by the mask's alpha. Nothing
    // when a picture is empty or the canvas cannot be made.
    static std::optional<CGImage> maskImage(const CGImage& image, const CGImage& mask, int deviceResolution);

    // Empties the records; frosting 1.
    void resetComponent() override;
    const char* componentKey() const override { return kFrostingComponentKey; }
    // The copy shares the records; frosting 1, no catalogue.
    NSObject* copyWithZone() const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    ~Frosting() override;

private:
    std::vector<FoodRecord> frostingArray_;
    std::shared_future<EncodedFrostings> pending_;
    CCTexture2D* newestTexture_ = nullptr;  // retained
    int frostingId_ = 0;
    CookiesConfig* config_ = nullptr;
};
