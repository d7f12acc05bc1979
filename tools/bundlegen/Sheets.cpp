/*
 * Packs a sheet's frames into one power-of-two texture and writes it out as a zlib-compressed PVR
 * image with a matching frames plist. packSheet pads each frame, sorts them tallest first, runs
 * skyline packing at each power-of-two width from 32 to kMaxSide and keeps the smallest-area
 * result. writeSheet must be given the layout from packSheet for the same sheet, because
 * layout.frames is matched to sheet.frames by index. It is called once per scale, rendering each
 * frame at that scale into a Cairo surface whose pixels become the texture.
 */
#include "Sheets.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Output.h"
#include "Plist.h"

namespace bundlegen {

namespace {

constexpr int kPad = 1;  // transparent border around every frame, in points
constexpr int kMaxSide = 1024;  // standard size; the "@hd" sheet is twice that

// Smallest power of two not below v: pot(33) gives 64, and any v of 1 or less gives 1.
int pot(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Bottom-left skyline packing into a bin of the given width; answers the height used.
int skyline(int binWidth, const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order,
            std::vector<std::pair<int, int>>& positions) {
    // One horizontal run of the skyline: it starts at x, is w wide, and has its top at height y.
    struct Seg {
        int x, y, w;
    };
    // The segments stay sorted by x and cover [0, binWidth] with no gaps, so the widths always sum
    // to binWidth.
    std::vector<Seg> sky{{0, 0, binWidth}};
    positions.assign(sizes.size(), {0, 0});
    int used = 0;
    for (size_t idx : order) {
        auto [w, h] = sizes[idx];
        if (w > binWidth) return -1;
        // Among all start segments, the rectangle goes where it rests lowest; a tie keeps the
        // leftmost, because only a strictly lower y replaces the best.
        int bestY = 1 << 30, bestX = 0;
        size_t bestI = 0;
        for (size_t i = 0; i < sky.size(); ++i) {
            // Segments further right start later, so once one can't fit w before the right edge,
            // none after it can either.
            if (sky[i].x + w > binWidth) break;
            int y = 0, width = 0;
            // Spans segments from i rightward until they cover w; the rectangle must sit on the
            // highest of them.
            for (size_t j = i; j < sky.size() && width < w; ++j) {
                y = std::max(y, sky[j].y);
                width += sky[j].w;
            }
            if (width < w) continue;
            if (y < bestY) bestY = y, bestX = sky[i].x, bestI = i;
        }
        if (bestY == (1 << 30)) return -1;
        positions[idx] = {bestX, bestY};
        used = std::max(used, bestY + h);
        // Raise the skyline under the new rectangle.
        Seg seg{bestX, bestY + h, w};
        // The new skyline keeps segments left of bestI, adds the raised run, then drops segments
        // the rectangle fully covers. Example: bin 32, sky {0,0,32}, a 10x8 rectangle at (0,0)
        // gives {0,8,10},{10,0,22}.
        std::vector<Seg> next(sky.begin(), sky.begin() + bestI);
        next.push_back(seg);
        int end = bestX + w;
        for (size_t j = bestI; j < sky.size(); ++j) {
            int sEnd = sky[j].x + sky[j].w;
            if (sEnd <= end) continue;
            Seg rest = sky[j];
            // A segment that is only partly covered keeps the part to the right of the rectangle.
            if (rest.x < end) rest.w = sEnd - end, rest.x = end;
            next.push_back(rest);
        }
        sky.clear();
        // Joins neighbours of equal height, so a wide flat area is treated as one segment when
        // later rectangles test whether they fit.
        for (const Seg& s : next) {
            if (!sky.empty() && sky.back().y == s.y)
                sky.back().w += s.w;
            else
                sky.push_back(s);
        }
    }
    return used;
}

std::string rectString(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) +
           "}}";
}
std::string sizeString(int w, int h) { return "{" + std::to_string(w) + "," + std::to_string(h) + "}"; }

// Little-endian, as the PVR header needs; putBE32 gives big-endian for the CCZ header.
void putLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

SheetLayout packSheet(const SheetJob& sheet) {
    std::vector<std::pair<int, int>> sizes;
    // Each size includes kPad on all sides, so a 30x30 frame takes 32x32.
    for (const PictureJob& f : sheet.frames) sizes.emplace_back(f.width + 2 * kPad, f.height + 2 * kPad);
    std::vector<size_t> order(sizes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tallest first, then widest; the stable sort keeps input order for equal sizes, so the layout
    // is the same on every run.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sizes[a].second != sizes[b].second ? sizes[a].second > sizes[b].second : sizes[a].first > sizes[b].first;
    });
    SheetLayout best;
    long bestArea = -1;
    std::vector<std::pair<int, int>> positions, bestPositions;
    // Each candidate width gives its own packing, whose height is rounded up to a power of two;
    // widths or heights above kMaxSide are skipped.
    for (int w = 32; w <= kMaxSide; w <<= 1) {
        int used = skyline(w, sizes, order, positions);
        if (used < 0) continue;
        int h = pot(used);
        if (h > kMaxSide) continue;
        long area = long(w) * h;
        // Smallest area wins; for equal area, the squarer sheet wins. With no frames, used is 0,
        // so the height is 1 and width 32 is kept.
        if (bestArea < 0 || area < bestArea || (area == bestArea && std::max(w, h) < std::max(best.width, best.height))) {
            bestArea = area;
            best.width = w;
            best.height = h;
            bestPositions = positions;
        }
    }
    if (bestArea < 0) throw std::runtime_error("sheet " + sheet.name + " does not fit in " + std::to_string(kMaxSide));
    // Positions are moved in by kPad to the frame's own corner, and the sizes are the unpadded
    // ones, so the border stays transparent.
    for (size_t i = 0; i < sheet.frames.size(); ++i)
        best.frames.push_back({sheet.frames[i].name, bestPositions[i].first + kPad, bestPositions[i].second + kPad,
                               sheet.frames[i].width, sheet.frames[i].height});
    return best;
}

// Writes 13 little-endian 32-bit header fields (52 bytes, the value of the first field) and then
// the pixels as given; height comes before width.
std::vector<uint8_t> pvrV2RGBA8888(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    out.reserve(52 + rgba.size());
    putLE32(out, 52);                       // header length
    putLE32(out, uint32_t(height));
    putLE32(out, uint32_t(width));
    putLE32(out, 0);                        // mipmaps beyond the first level
    putLE32(out, 0x12 | 0x8000);            // RGBA8888, with alpha
    putLE32(out, uint32_t(rgba.size()));    // data length
    putLE32(out, 32);                       // bits per pixel
    putLE32(out, 0x000000FFu);              // red mask
    putLE32(out, 0x0000FF00u);              // green mask
    putLE32(out, 0x00FF0000u);              // blue mask
    putLE32(out, 0xFF000000u);              // alpha mask
    putLE32(out, 0x21525650u);              // "PVR!"
    putLE32(out, 1);                        // surfaces
    out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

std::vector<uint8_t> cczWrap(const std::vector<uint8_t>& data) {
    // compressBound gives the largest possible output; compress2 then sets bound to the actual
    // length, which the resize keeps.
    uLongf bound = compressBound(uLong(data.size()));
    std::vector<uint8_t> z(bound);
    if (compress2(z.data(), &bound, data.data(), uLong(data.size()), 6) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    z.resize(bound);
    std::vector<uint8_t> out{'C', 'C', 'Z', '!', 0, 0, 0, 2};  // zlib, version 2
    putBE32(out, 0);                                          // reserved
    // The header ends with the uncompressed length, big-endian, after 4 reserved bytes, so it is
    // 16 bytes in all.
    putBE32(out, uint32_t(data.size()));
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

void writeSheet(const SheetJob& sheet, const SheetLayout& layout, int scale) {
    const std::string file = sheet.name + (scale == 2 ? "@hd" : "");
    // Layout values are in points; multiplying by scale gives pixels, so a 256x128 layout is
    // 512x256 for "@hd".
    const int W = layout.width * scale, H = layout.height * scale;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(target);
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        cairo_surface_t* pic = renderPicture(sheet.frames[i], scale);
        cairo_set_source_surface(cr, pic, layout.frames[i].x * scale, layout.frames[i].y * scale);
        cairo_paint(cr);
        cairo_surface_destroy(pic);
    }
    cairo_destroy(cr);
    // Flush makes sure all drawing is written to memory before the pixel bytes are read.
    cairo_surface_flush(target);
    // Cairo keeps premultiplied native-endian ARGB words; the texture wants bytes R, G, B, A.
    std::vector<uint8_t> rgba(size_t(W) * H * 4);
    const uint8_t* data = cairo_image_surface_get_data(target);
    // A row can be longer than W*4 bytes, so each row's start comes from the stride.
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < H; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < W; ++x) {
            uint32_t p = row[x];
            uint8_t* o = &rgba[(size_t(y) * W + x) * 4];
            // Reading each pixel as a whole native uint32 puts alpha in bits 24 to 31 and red,
            // green, blue below it, whatever the byte order. The premultiplied values are copied
            // unchanged.
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = uint8_t(p >> 24);
        }
    }
    cairo_surface_destroy(target);
    writeFile(outputPath(file + ".pvr.ccz"), cczWrap(pvrV2RGBA8888(W, H, rgba)));

    Plist frames = Plist::dict();
    for (const PackedFrame& f : layout.frames) {
        int x = f.x * scale, y = f.y * scale, w = f.w * scale, h = f.h * scale;
        // Frames are never trimmed or rotated, so the source rectangle is the whole frame with no
        // offset. Example: a frame at (5,9), 20x10, at scale 2 gives "{{10,18},{40,20}}".
        frames.set(f.name + ".png", Plist::dict()
                                        .set("frame", rectString(x, y, w, h))
                                        .set("offset", "{0,0}")
                                        .set("rotated", false)
                                        .set("sourceColorRect", rectString(0, 0, w, h))
                                        .set("sourceSize", sizeString(w, h)));
    }
    Plist root = Plist::dict();
    root.set("frames", frames);
    root.set("metadata", Plist::dict()
                             .set("format", 2)
                             .set("realTextureFileName", file + ".pvr.ccz")
                             .set("size", sizeString(W, H))
                             .set("textureFileName", file + ".pvr.ccz"));
    root.writeXML(outputPath(file + ".plist"));
}

}  // namespace bundlegen
