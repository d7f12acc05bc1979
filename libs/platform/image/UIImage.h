#pragma once
// A picture with a scale (pixels per point) and an orientation, as the UI
// layer hands pictures around: pixels in a CGImage (rows top first, straight
// alpha), size in points = pixels / scale.
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "image/ImageDecoder.h"

enum UIImageOrientation : int32_t {
    UIImageOrientationUp = 0,
    UIImageOrientationDown = 1,
    UIImageOrientationLeft = 2,
    UIImageOrientationRight = 3,
};

class UIImage : public NSObject {
public:
    // Autoreleased; nullptr for an incomplete picture or a scale not above 0.
    static UIImage* imageWithCGImage(::CGImage image, float scale = 1.0f,
                                     UIImageOrientation orientation = UIImageOrientationUp);

    const ::CGImage& CGImage() const { return image_; }
    float scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    // In points.
    CGSize size() const;

protected:
    ~UIImage() override = default;

private:
    ::CGImage image_;
    float scale_ = 1.0f;
    UIImageOrientation orientation_ = UIImageOrientationUp;
};

// PNG bytes of the picture; empty optional for no picture or an encoder failure.
std::optional<std::vector<uint8_t>> UIImagePNGRepresentation(const UIImage* image);
// JPEG bytes (quality 0-1); transparent parts come out as over black.
std::optional<std::vector<uint8_t>> UIImageJPEGRepresentation(const UIImage* image, float quality);
