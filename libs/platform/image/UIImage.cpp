/*
 * Builds autoreleased UIImage objects around decoded CGImage pixels, and turns them back into PNG
 * or JPEG bytes through the encoder.
 */
#include "image/UIImage.h"

#include <utility>

#include "image/ImageEncoder.h"

UIImage* UIImage::imageWithCGImage(::CGImage image, float scale, UIImageOrientation orientation) {
    // Written as !(scale > 0) so that a NaN scale is refused as well.
    if (!image.isComplete() || !(scale > 0.0f)) return nullptr;
    auto* made = new UIImage();
    made->image_ = std::move(image);
    made->scale_ = scale;
    made->orientation_ = orientation;
    return ns_autorelease(made);
}

CGSize UIImage::size() const {
    CGSize px = CGSizeMake(float(image_.width) / scale_, float(image_.height) / scale_);
    if (orientation_ == UIImageOrientationLeft || orientation_ == UIImageOrientationRight)
        return CGSizeMake(px.height, px.width);
    return px;
}

std::optional<std::vector<uint8_t>> UIImagePNGRepresentation(const UIImage* image) {
    if (!image) return std::nullopt;
    const ::CGImage& picture = image->CGImage();
    std::vector<uint8_t> bytes;
    if (!ns::encodePNG(int(picture.width), int(picture.height), picture.pixels.data(), bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> UIImageJPEGRepresentation(const UIImage* image, float quality) {
    if (!image) return std::nullopt;
    const ::CGImage& picture = image->CGImage();
    // JPEG has no alpha: flatten onto black.
    std::vector<uint8_t> flat(picture.pixels);
    for (size_t i = 0; i + 3 < flat.size(); i += 4) {
        unsigned a = flat[i + 3];
        // Multiplies each channel by alpha / 255, rounded to nearest: 200 at alpha 128 gives
        // (25600 + 127) / 255 = 100.
        for (int c = 0; c < 3; ++c) flat[i + c] = uint8_t((flat[i + c] * a + 127) / 255);
    }
    std::vector<uint8_t> bytes;
    if (!ns::encodeJPEG(int(picture.width), int(picture.height), flat.data(), quality, bytes)) return std::nullopt;
    return bytes;
}
