#pragma once
// Encodes RGBA8 pixels into PNG or JPEG bytes in memory (libpng, libjpeg).
// Rows run top to bottom. Every failure answers false and leaves `out` empty.
#include <cstdint>
#include <vector>

namespace ns {
// Straight (not premultiplied) alpha is kept as it is. `bottomUp` takes the
// rows in GL read-back order.
bool encodePNG(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out, bool bottomUp = false);
// Alpha is dropped; quality 0-1 (clamped) maps onto libjpeg's 0-100.
bool encodeJPEG(int width, int height, const uint8_t* rgba, float quality, std::vector<uint8_t>& out);
// Premultiplied RGBA8 (GL read-backs) to straight alpha, in place, rounded to nearest.
void unpremultiplyAlpha(std::vector<uint8_t>& rgba);
}  // namespace ns
