// Pictures as files: PNG and JPEG decoding into the picture record that
// textures are made of, and the kinds of file that must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "TextureTestSupport.h"
#include "image/ImageDecoder.h"

using namespace texfx;

namespace {
using Texel = std::vector<uint8_t>;

// Pixels are 4 bytes each (RGBA) in row-major order. For example, (1, 0) in a picture 2 pixels
// wide starts at byte 4.
Texel pixelAt(const CGImage& image, uint32_t x, uint32_t y) {
    size_t i = (size_t(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// `samples` holds one value per channel per pixel, in row order, at the given bit depth.
PngImage pngImage(uint32_t w, uint32_t h, int colorType, int depth, std::vector<uint16_t> samples) {
    PngImage s;
    s.width = w;
    s.height = h;
    s.colorType = colorType;
    s.bitDepth = depth;
    s.samples = std::move(samples);
    return s;
}

Bytes widePNG() {
    // 1100 × 2 RGB pixels, all samples 7: 6600 samples. At 1100 pixels the width exceeds a 1024
    // side limit while the pixel count stays small.
    PngImage s = pngImage(1100, 2, PNG_COLOR_TYPE_RGB, 8, {});
    s.samples.resize(1100 * 2 * 3, 7);
    return makePNG(s);
}

Bytes palettePNG() {
    // Two 4-bit indices into a two-entry palette. Entry 1 is made 64 parts of 255 opaque through
    // `tRNS`.
    PngImage s = pngImage(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0, 1});
    s.palette = {{255, 0, 0}, {0, 0, 255}};
    s.paletteAlpha = {255, 64};
    return makePNG(s);
}

// Chunk CRCs cover type and data; this changes a byte of IHDR's data.
Bytes withBrokenIHDR(Bytes png) {
    // IHDR data starts after the 8-byte signature plus the chunk's 4-byte length and 4-byte type,
    // at byte 16. Byte 19 is the low byte of the width, and the stored CRC is left unchanged so it
    // no longer matches.
    png[16 + 3] ^= 0x01;
    return png;
}

// The IDAT payload of a tiny PNG is a zlib stream; flipping its bytes breaks it.
Bytes withBrokenIDAT(Bytes png) {
    // Scans every offset for the type "IDAT" at i + 4. The chunk length is the big-endian word at
    // i, and the data starts at i + 8.
    for (size_t i = 8; i + 8 < png.size(); ++i) {
        if (std::memcmp(&png[i + 4], "IDAT", 4) == 0) {
            uint32_t len = (png[i] << 24) | (png[i + 1] << 16) | (png[i + 2] << 8) | png[i + 3];
            // Starting at k = 2 leaves zlib's two-byte header intact, so the error lies in the
            // compressed data itself.
            for (uint32_t k = 2; k < len; ++k) png[i + 8 + k] ^= 0xFF;
            // Keep the CRC valid so that only the stream is wrong.
            uint32_t crc = uint32_t(::crc32(0, &png[i + 4], len + 4));
            png[i + 8 + len] = uint8_t(crc >> 24);
            png[i + 9 + len] = uint8_t(crc >> 16);
            png[i + 10 + len] = uint8_t(crc >> 8);
            png[i + 11 + len] = uint8_t(crc);
            break;
        }
    }
    return png;
}

// IHDR claiming a huge picture, with its CRC recomputed.
Bytes withSize(Bytes png, uint32_t w, uint32_t h) {
    // IHDR stores the width at bytes 16 to 19 and the height at bytes 20 to 23, both big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(w >> (24 - 8 * i));
        png[20 + i] = uint8_t(h >> (24 - 8 * i));
    }
    // The CRC spans the type at byte 12 plus the 13 IHDR data bytes, 17 bytes in all, and is
    // written to bytes 29 to 32.
    uint32_t crc = uint32_t(::crc32(0, &png[12], 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}
}  // namespace

// Every kind is expanded to 8-bit straight RGBA, while `bitsPerComponent` reports the source
// depth, except palette files, which report 8. A 4-bit grey value of 15 becomes 255 (15 × 17).
// 16-bit samples keep their high byte: 0x8080 → 128 and 0x0101 → 1.
TEST(ImageDecoder, PNGKindsDecodeToStraightRGBAWithTheirSourceTraits) {
    struct Case {
        const char* name;
        Bytes file;
        uint32_t bitsPerComponent;
        CGImageAlphaInfo alpha;
        CGColorSpaceModel space;
        Texel first;
        Texel last;
    } cases[] = {
        {"RGBA with a half-transparent pixel", makeRGBAPNG(2, 1, {10, 20, 30, 255, 200, 100, 50, 128}), 8,
         kCGImageAlphaLast, CGColorSpaceModel::RGB, {10, 20, 30, 255}, {200, 100, 50, 128}},
        {"RGB", makePNG(pngImage(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6})), 8, kCGImageAlphaNone,
         CGColorSpaceModel::RGB, {1, 2, 3, 255}, {4, 5, 6, 255}},
        {"grey", makePNG(pngImage(2, 1, PNG_COLOR_TYPE_GRAY, 8, {9, 200})), 8, kCGImageAlphaNone,
         CGColorSpaceModel::Gray, {9, 9, 9, 255}, {200, 200, 200, 255}},
        {"grey 4-bit", makePNG(pngImage(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0, 15})), 4, kCGImageAlphaNone,
         CGColorSpaceModel::Gray, {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"grey and alpha", makePNG(pngImage(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 255, 60, 0})), 8,
         kCGImageAlphaLast, CGColorSpaceModel::Gray, {50, 50, 50, 255}, {60, 60, 60, 0}},
        {"palette with tRNS", palettePNG(), 8, kCGImageAlphaLast, CGColorSpaceModel::RGB, {255, 0, 0, 255},
         {0, 0, 255, 64}},
        {"16-bit", makePNG(pngImage(2, 1, PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0x8080, 0, 0x0101, 0x0202, 0x0303})), 16,
         kCGImageAlphaNone, CGColorSpaceModel::RGB, {255, 128, 0, 255}, {1, 2, 3, 255}},
        {"wider than 1024", widePNG(), 8, kCGImageAlphaNone, CGColorSpaceModel::RGB, {7, 7, 7, 255}, {7, 7, 7, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        CGImage image;
        std::string error;
        ASSERT_TRUE(ns::decodeImage(c.file.data(), c.file.size(), image, &error)) << error;
        EXPECT_EQ(image.bitsPerComponent, c.bitsPerComponent);
        EXPECT_EQ(image.alphaInfo, c.alpha);
        EXPECT_EQ(image.colorSpace, c.space);
        EXPECT_TRUE(image.isComplete());
        EXPECT_EQ(pixelAt(image, 0, 0), c.first);
        // The last pixel is read at (width − 1, height − 1), which for the wide picture is far
        // past its first row.
        EXPECT_EQ(pixelAt(image, image.width - 1, image.height - 1), c.last);
    }
}

// JPEG is lossy, so colour channels get a tolerance of 3. Alpha must be exactly 255 because JPEG
// has no alpha channel.
TEST(ImageDecoder, FlatJPEGsDecodeOpaqueAt8Bits) {
    struct Case { const char* name; Bytes file; CGColorSpaceModel space; Texel colour; } cases[] = {
        {"colour", makeFlatJPEG(16, 8, 200, 40, 90), CGColorSpaceModel::RGB, {200, 40, 90, 255}},
        {"grey", makeFlatJPEG(8, 8, 77, 0, 0, true), CGColorSpaceModel::Gray, {77, 77, 77, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGImage image;
        std::string error;
        ASSERT_TRUE(ns::decodeImage(c.file.data(), c.file.size(), image, &error)) << error;
        EXPECT_EQ(image.bitsPerComponent, 8u);
        EXPECT_EQ(image.alphaInfo, kCGImageAlphaNone);
        EXPECT_EQ(image.colorSpace, c.space);
        Texel p = pixelAt(image, 3, 5);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.colour[i], 3) << i;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(ImageDecoder, MalformedPicturesAreRefusedWithAReason) {
    Bytes png = makeRGBAPNG(4, 4, std::vector<uint8_t>(64, 90));
    Bytes jpeg = makeFlatJPEG(32, 32, 10, 20, 30);
    Bytes garbage = png;
    // Keeps the 8-byte signature and overwrites everything after it with the pattern i × 13, so
    // the file passes the signature check and then breaks.
    for (size_t i = 8; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 13);
    struct Case { const char* name; Bytes bytes; } cases[] = {
        {"empty", Bytes()},
        {"unknown format", patternBytes(100)},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"PNG cut in its data", Bytes(png.begin(), png.end() - 20)},
        {"PNG without its end chunk", Bytes(png.begin(), png.end() - 12)},
        {"PNG with a broken header CRC", withBrokenIHDR(png)},
        {"PNG with a broken zlib stream", withBrokenIDAT(png)},
        {"PNG garbage after the signature", garbage},
        {"PNG claiming 100000 x 100000", withSize(png, 100000, 100000)},
        {"PNG claiming 0 x 4", withSize(png, 0, 4)},
        {"JPEG cut short", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"JPEG start marker only", Bytes(jpeg.begin(), jpeg.begin() + 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGImage image;
        std::string error;
        // A refusal must give a reason and leave the output empty: no pixels and a width of 0.
        EXPECT_FALSE(ns::decodeImage(c.bytes.data(), c.bytes.size(), image, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(image.width, 0u);
    }
}

TEST(ImageDecoder, LimitsRefuseLargePicturesBeforeDecoding) {
    Bytes file = widePNG();
    CGImage image;
    std::string error;
    ns::ImageLimits limits;
    limits.maxSide = 1024;
    // 1100 exceeds the side limit of 1024.
    EXPECT_FALSE(ns::decodeImage(file.data(), file.size(), image, &error, limits));
    limits.maxSide = 2048;
    // The side limit now allows 1100, but 1100 × 2 = 2200 pixels exceeds 2000, so the picture is
    // still refused.
    limits.maxPixels = 2000;
    EXPECT_FALSE(ns::decodeImage(file.data(), file.size(), image, &error, limits));
    EXPECT_EQ(error, "picture too large");
}
