#pragma once
// Picture operations: crop, proportional and absolute scaling, rotation, and
// stamping a line of text onto a picture. Each answers a new autoreleased
// picture (scale 1) and leaves its argument unchanged; a null picture in
// gives nullptr out. Main thread (the drawing goes through the UI graphics
// image contexts).
#include <string>

#include "foundation/CGGeometry.h"

class UIImage;

namespace UIImageQF {

// The part of the picture inside the rectangle, in picture pixels (made whole
// outwards and cut to the picture); nullptr when nothing of it lies inside.
UIImage* imageAtRect(const UIImage* image, const CGRect& rect);

// A picture of exactly the target size, covered by the picture scaled by the
// larger of the two ratios and centred along the overflowing axis; drawn
// unscaled when the sizes are already equal.
UIImage* imageByScalingProportionallyToMinimumSize(const UIImage* image, CGSize targetSize);
// A picture of exactly the target size holding the picture scaled by the
// smaller ratio, centred along the other axis (transparent borders).
UIImage* imageByScalingProportionallyToSize(const UIImage* image, CGSize targetSize);
// The picture stretched to the target size.
UIImage* imageByScalingToSize(const UIImage* image, CGSize targetSize);
// The three scaling operations log "could not scale image" and answer nullptr
// when the drawing context gives no picture (an empty or huge target).

UIImage* imageRotatedByRadians(const UIImage* image, float radians);
// Rotated clockwise on screen about its centre, on a canvas of the rotated
// bounding size.
UIImage* imageRotatedByDegrees(const UIImage* image, float degrees);

// The picture with the text stamped on it: "Helvetica" at 6 pixels, red,
// running down to the right at 45 degrees from a baseline start 60 pixels from
// the left and 390 pixels above the bottom edge. Any UTF-8 text is drawn
// (invalid bytes show as replacement characters). nullptr when the picture has
// no whole pixel on a side.
UIImage* addText(const UIImage* image, const std::string& text);

}  // namespace UIImageQF
