#pragma once
// Sprite sheets: frames packed into one power-of-two texture, stored as an
// uncompressed RGBA8888 PVR (version 2) inside a CCZ wrapper, with a frames
// plist beside it ("<sheet>.pvr.ccz" + "<sheet>.plist", and the same with
// "@hd" at twice the pixels). Pixels are premultiplied by alpha.
#include <cstdint>
#include <string>
#include <vector>

#include "Pictures.h"

namespace bundlegen {

struct PackedFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // points, origin top left
};

struct SheetLayout {
    int width = 0, height = 0;  // points; powers of two
    std::vector<PackedFrame> frames;
};

SheetLayout packSheet(const SheetJob& sheet);
// Writes "<file>.pvr.ccz" and "<file>.plist" into the bundle, `file` being the
// sheet name, with "@hd" for scale 2.
void writeSheet(const SheetJob& sheet, const SheetLayout& layout, int scale);

std::vector<uint8_t> pvrV2RGBA8888(int width, int height, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> cczWrap(const std::vector<uint8_t>& data);

}  // namespace bundlegen
