#pragma once
// A cookie box picture made to fit its button: the button stretches its
// picture over its whole frame, and neighbouring buttons overlap, so the
// cookie is cut out of the picture it was drawn in (everything not fully
// transparent), scaled with its proportions kept and centred in a square of a
// share of the button's width; the rest stays transparent.
#include "foundation/CGGeometry.h"
#include "image/ImageDecoder.h"

class UIImage;

namespace CookieThumbnail {

// The part of the buttons' width a cookie may take without reaching into the
// neighbouring buttons (their columns stand three quarters of a width apart).
inline constexpr float kCookieShare = 0.75f;

// A picture of width x height pixels (RGBA, straight alpha); fully
// transparent when nothing is drawn in `picture`.
CGImage fit(const CGImage& picture, int width, int height, float share = kCookieShare);

// The same for a button of `buttonSize` points, at the picture's scale.
// Autoreleased; null without a picture.
UIImage* forButton(UIImage* picture, CGSize buttonSize, float share = kCookieShare);

}  // namespace CookieThumbnail
