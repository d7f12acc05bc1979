/*
 * Registers Frosting for decoding by class name, keeps its painted-layer records, and builds
 * frosting pictures cut to a shape with Cairo. Records already kept live in frostingArray_, and
 * records still being encoded wait in a shared future. Reading the list appends the future's
 * records after the kept ones, blocking until they exist, and adding more first folds the pending
 * set into the kept list. Every change to the list drops the newest texture. maskImage turns both
 * pictures into premultiplied Cairo surfaces, paints the scaled picture through the mask's alpha
 * into a clipped square on a canvas twice the size, and reads the canvas back as RGBA.
 */
#include "model/Frosting.h"

#include <cairo.h>

#include <chrono>

#include "CCSprite.h"
#include "CCTexture2D.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "foundation/Log.h"
#include "model/StoredValues.h"
#include "ui/UIGraphics.h"

namespace {
[[maybe_unused]] const bool frostingRegistered = registerFoodClass<Frosting>("Frosting");

// Cairo's side limit for image surfaces.
constexpr uint32_t kMaxCanvasSide = 32767;

// Owns one Cairo surface and destroys it at scope end, so each early return in maskImage frees
// whatever was made; a null surface is allowed.
struct Surface {
    cairo_surface_t* s = nullptr;
    ~Surface() {
        if (s) cairo_surface_destroy(s);
    }
};

// Straight RGBA rows, top first, into a premultiplied ARGB32 surface.
cairo_surface_t* surfaceFromImage(const CGImage& image) {
    // A failed create still hands back a surface object whose status holds the error, so the
    // status is checked and that object destroyed.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo needs a flush before its pixel memory is written directly, and mark_dirty after, so it
    // sees the new pixels.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; y < image.height; ++y) {
        // Cairo rows may be padded, so each destination row is found through the stride, while the
        // source rows are packed at width times 4 bytes.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        const uint8_t* src = image.pixels.data() + size_t(y) * image.width * 4;
        for (uint32_t x = 0; x < image.width; ++x, src += 4) {
            uint32_t a = src[3];
            // Premultiplies with rounding: red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            uint32_t r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255, b = (src[2] * a + 127) / 255;
            // ARGB32 is one native-endian 32-bit word with alpha in the top byte, so the pixel is
            // built as an integer rather than byte by byte.
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A pattern that draws the whole picture into the rectangle (x, y, w, h) of user space.
cairo_pattern_t* patternInto(cairo_surface_t* surface, const CGImage& image, double x, double y, double w,
                             double h) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t m;
    // The pattern matrix maps user space to picture space: the translation applies first, then the
    // scale. A picture 100 wide with x 8 and w 50 maps user 8 to picture 0 and user 58 to picture
    // 100.
    cairo_matrix_init_scale(&m, image.width / w, image.height / h);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // the clip bounds it; no soft edge
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    return pattern;
}

// Labels the read-back pixels as 8-bit RGB with premultiplied alpha last.
CGImage imageFromSurface(cairo_surface_t* surface, uint32_t width, uint32_t height) {
    CGImage out;
    out.width = width;
    out.height = height;
    out.bitsPerComponent = 8;
    out.alphaInfo = kCGImageAlphaPremultipliedLast;
    out.colorSpace = CGColorSpaceModel::RGB;
    UIGraphicsSurfaceToRGBA(surface, &out.pixels);
    return out;
}

// The picture of a catalogue entry's "image" asset key, looked up directly.
std::optional<CGImage> pictureOf(const PlistValue& entry) {
    // An entry without an "image" text gives no picture; this covers the null entries used when no
    // catalogue is set.
    const std::string key = entry["image"].asString();
    if (key.empty()) return std::nullopt;
    const auto& sprites = AssetManager::sharedInstance()->sprites();
    auto it = sprites.find(key);
    if (it == sprites.end() || !it->second) {
        NSLog("Frosting: no picture for the asset key %s", key.c_str());
        return std::nullopt;
    }
    CGImage image;
    std::string error;
    // The asset's file is decoded from disk on every call; nothing is cached here.
    if (!ns::decodeImageFile(it->second->filePath(), image, &error)) {
        NSLog("Frosting: cannot read %s: %s", it->second->filePath().c_str(), error.c_str());
        return std::nullopt;
    }
    return image;
}
}  // namespace

// A new Frosting starts at frosting 1, while a decoded one keeps 0.
bool Frosting::init() {
    frostingId_ = 1;
    return true;
}

bool Frosting::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    // A painted layer is its picture; without it the cookie is not the one saved.
    std::optional<PlistValue> records = stored::records(decoder, "frostingArray", {{"imageData", PlistValue::Type::Data}},
                                                        {{"id", PlistValue::Type::String}});
    // A missing key reads as no records. A non-list, a non-dictionary item, an "imageData" that is
    // not data, or an "id" present but not text reports damage.
    if (!records) return stored::damaged(decoder, "Frosting", "frostingArray");
    frostingArray_ = FoodRecord::recordsFrom(*records);
    return true;
}

Frosting::~Frosting() { CC_SAFE_RELEASE(newestTexture_); }

// Folding in first makes frostingArray() wait for the encoding, so painted order holds: kept [A]
// with pending [B, C], plus D, gives [A, B, C, D].
void Frosting::addFrosting(const FoodRecord& record) {
    if (pending_.valid()) {
        frostingArray_ = frostingArray();
        pending_ = {};
    }
    frostingArray_.push_back(record);
    setNewestTexture(nullptr);
}

void Frosting::addPendingFrostings(std::shared_future<EncodedFrostings> records) {
    // The earlier pending set is folded in before it is replaced, or its records would be lost;
    // this waits for that encoding.
    if (pending_.valid()) frostingArray_ = frostingArray();
    pending_ = std::move(records);
    setNewestTexture(nullptr);
}

bool Frosting::hasPendingFrostings() const {
    // wait_for with zero polls without blocking; an empty future counts as not pending.
    return pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

CCTexture2D* Frosting::newestTexture() const {
    // While nothing is pending, or the encoding is still running, the stored texture is returned
    // as is. Once the encoding has finished, get() no longer blocks, and a failed encoding hides
    // the texture.
    if (!newestTexture_ || !pending_.valid() || hasPendingFrostings()) return newestTexture_;
    return pending_.get().painted ? newestTexture_ : nullptr;
}

std::vector<FoodRecord> Frosting::frostingArray() const {
    if (!pending_.valid()) return frostingArray_;
    std::vector<FoodRecord> all = frostingArray_;
    // get() blocks until the encoding ends.
    const std::vector<FoodRecord>& more = pending_.get().records;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

void Frosting::clearFrostingArray() {
    frostingArray_.clear();
    // Only this component's handle is dropped; copies that share the future still see its records.
    pending_ = {};
    setNewestTexture(nullptr);
}

void Frosting::setNewestTexture(CCTexture2D* texture) { ns_assign(newestTexture_, texture); }

void Frosting::resetComponent() {
    clearFrostingArray();
    frostingId_ = 1;
}

NSObject* Frosting::copyWithZone() const {
    auto* copy = newFoodObject<Frosting>();
    copy->frostingArray_ = frostingArray_;
    // Sharing the future instead of folding it means copying never waits on the encoding; once it
    // ends, both lists end with the same records.
    copy->pending_ = pending_;
    return copy;
}

void Frosting::encodeWithCoder(NSCoder* coder) const {
    coder->encodePlist(FoodRecord::listOf(frostingArray()), "frostingArray");
}

std::optional<CGImage> Frosting::getImageWithFrostingId(int frostingId, int shapeId) const {
    // With no catalogue both entries are null, so the result is nothing.
    PlistValue frostingEntry = config_ ? config_->getFrostingDataWithId(frostingId) : PlistValue();
    PlistValue shapeEntry = config_ ? config_->getShapeDataWithdId(shapeId) : PlistValue();
    std::optional<CGImage> frosting = pictureOf(frostingEntry);
    std::optional<CGImage> shape = pictureOf(shapeEntry);
    if (!frosting || !shape) return std::nullopt;
    // The frosting picture is painted, and the shape's picture supplies the alpha.
    return maskImage(*frosting, *shape);
}

CCSprite* Frosting::getSpriteWithFrostingId(int frostingId, int shapeId) const {
    std::optional<CGImage> image = getImageWithFrostingId(frostingId, shapeId);
    if (!image) return nullptr;
    auto* texture = new CCTexture2D();
    // The texture is released on failure, and again once the sprite holds it, because cocos2d
    // sprites retain their texture.
    if (!texture->initWithImage(&*image, kCCResolutioniPhone)) {
        texture->release();
        return nullptr;
    }
    CCSprite* sprite = CCSprite::spriteWithTexture(texture);
    texture->release();
    return sprite;
}

std::optional<CGImage> Frosting::maskImage(const CGImage& image, const CGImage& mask) const {
    return maskImage(image, mask, AssetManager::sharedInstance()->deviceResolution());
}

std::optional<CGImage> Frosting::maskImage(const CGImage& image, const CGImage& mask, int deviceResolution) {
    if (image.width == 0 || image.height == 0 || !image.isComplete() || mask.width == 0 || mask.height == 0 ||
        !mask.isComplete())
        return std::nullopt;
    // The canvas side is double the image side, so a 20000-pixel image would need 40000, past
    // Cairo's 32767; a larger mask cannot become a surface at all.
    if (image.width > kMaxCanvasSide / 2 || image.height > kMaxCanvasSide / 2 || mask.width > kMaxCanvasSide ||
        mask.height > kMaxCanvasSide)
        return std::nullopt;
    // An image of 100 x 80 gives a canvas of 200 x 160.
    const uint32_t width = image.width * 2, height = image.height * 2;
    // The phone's pictures are the high-density ones at half the pixels, so
    // the mask keeps its size; the margin is the same in points.
    const double margin = deviceResolution == 1 ? 4.0 : 8.0;

    // A new Cairo image surface is fully transparent, which leaves everything outside the square
    // clear.
    Surface canvas{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height))};
    if (cairo_surface_status(canvas.s) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    Surface picture{surfaceFromImage(image)};
    Surface cut{surfaceFromImage(mask)};
    // The Surface destructors free whichever surfaces were made.
    if (!picture.s || !cut.s) return std::nullopt;

    // The square sits a margin above the bottom edge; Cairo counts from the top.
    const double w = mask.width, h = mask.height;
    // Canvas height 160, margin 8 and mask height 64 give y = 88, so the square spans 88 to 152, 8
    // above the bottom edge.
    const double x = margin, y = double(height) - margin - h;
    cairo_t* cr = cairo_create(canvas.s);
    cairo_pattern_t* source = patternInto(picture.s, image, x, y, w, h);
    cairo_pattern_t* alpha = patternInto(cut.s, mask, x, y, w, h);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source(cr, source);
    // Each pixel in the clip gets the picture's colour times the mask's alpha at that point.
    cairo_mask(cr, alpha);
    // The patterns hold their own references to the surfaces, so destroying them here leaves the
    // surfaces to their Surface owners.
    cairo_pattern_destroy(source);
    cairo_pattern_destroy(alpha);
    // Drawing errors latch in the context's status, so it is read before the context is destroyed.
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok) return std::nullopt;
    return imageFromSurface(canvas.s, width, height);
}
