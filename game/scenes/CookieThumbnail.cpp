/*
 * Shrinks a cookie picture into a button-sized RGBA image. `fit` finds the box around every pixel
 * with non-zero alpha. It scales that box, keeping its proportions, into a square whose side is
 * `share` times the target width, and centres it. Each target pixel is filled by averaging a grid
 * of source samples. `forButton` converts a button size in points to pixels at the picture's own
 * scale and wraps the result of `fit` in a `UIImage`.
 */
#include "scenes/CookieThumbnail.h"

#include <algorithm>
#include <cmath>

#include "image/UIImage.h"

namespace CookieThumbnail {

CGImage fit(const CGImage& picture, int width, int height, float share) {
    CGImage out;
    out.width = uint32_t(std::max(width, 0));
    out.height = uint32_t(std::max(height, 0));
    out.bitsPerComponent = 8;
    out.alphaInfo = kCGImageAlphaLast;
    out.colorSpace = CGColorSpaceModel::RGB;
    out.pixels.assign(size_t(out.width) * out.height * 4, 0);
    // A zero or negative width or height gives an empty pixel buffer, and an incomplete picture
    // gives the all-zero, fully transparent output.
    if (!picture.isComplete() || out.pixels.empty()) return out;

    // What is drawn.
    const int pw = int(picture.width), ph = int(picture.height);
    int left = pw, right = -1, top = ph, bottom = -1;
    for (int y = 0; y < ph; ++y) {
        const uint8_t* row = &picture.pixels[size_t(y) * pw * 4];
        for (int x = 0; x < pw; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // `right` stays -1 only when no pixel had any alpha, so the output stays transparent.
    if (right < 0) return out;
    const int cw = right - left + 1, ch = bottom - top + 1;

    const double side = std::max(1.0, double(width) * std::clamp(share, 0.0f, 1.0f));
    // Example: a 200x100 drawn box, width 80, share 0.75 gives side 60 and scale min(0.3, 0.6) =
    // 0.3, so dw 60, dh 30, dx 10, and a 4x4 sample grid.
    const double scale = std::min(side / cw, side / ch);
    const int dw = std::max(1, int(std::lround(cw * scale))), dh = std::max(1, int(std::lround(ch * scale)));
    const int dx = (width - dw) / 2, dy = (height - dh) / 2;
    // Each target pixel averages a grid of samples of its footprint (in
    // premultiplied colour, so transparent edges do not darken the cookie).
    const int samples = std::clamp(int(std::ceil(1.0 / scale)), 1, 8);
    for (int y = 0; y < dh; ++y) {
        if (y + dy < 0 || y + dy >= height) continue;
        for (int x = 0; x < dw; ++x) {
            if (x + dx < 0 || x + dx >= width) continue;
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Each sample is taken at the centre of its sub-cell and mapped back into the
                    // drawn box. The min keeps rounding from stepping past its right or bottom
                    // edge.
                    const int px = std::min(right, left + int((x + (sx + 0.5) / samples) / scale));
                    const int py = std::min(bottom, top + int((y + (sy + 0.5) / samples) / scale));
                    const uint8_t* p = &picture.pixels[(size_t(py) * pw + px) * 4];
                    const double alpha = p[3] / 255.0;
                    r += p[0] * alpha, g += p[1] * alpha, b += p[2] * alpha, a += alpha;
                }
            uint8_t* q = &out.pixels[(size_t(y + dy) * width + x + dx) * 4];
            // Where every sample was transparent, the pixel keeps the zero it was filled with.
            if (a <= 0) continue;
            // Dividing by the summed alpha undoes the premultiplication. The alpha written below
            // is the mean alpha of the samples.
            q[0] = uint8_t(std::lround(r / a));
            q[1] = uint8_t(std::lround(g / a));
            q[2] = uint8_t(std::lround(b / a));
            q[3] = uint8_t(std::lround(255.0 * a / (samples * samples)));
        }
    }
    return out;
}

UIImage* forButton(UIImage* picture, CGSize buttonSize, float share) {
    if (!picture) return nullptr;
    // A picture reporting no scale is treated as scale 1.
    const float scale = picture->scale() > 0 ? picture->scale() : 1.0f;
    // Example: a 100x80 point button at scale 2 asks `fit` for 200x160 pixels. Each side is at
    // least one pixel.
    const int w = std::max(1, int(std::lround(buttonSize.width * scale)));
    const int h = std::max(1, int(std::lround(buttonSize.height * scale)));
    return UIImage::imageWithCGImage(fit(picture->CGImage(), w, h, share), scale, UIImageOrientationUp);
}

}  // namespace CookieThumbnail
