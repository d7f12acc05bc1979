/*
 * Checks the TGA loader against files built in memory by makeTGA from a TgaHeader and a pixel
 * body. The tests cover the blue-green-red to RGB swap, row flipping for top-first files,
 * run-length expansion, skipping the image ID and colour map, and a status code plus a log line
 * for each malformed input. Every loaded image goes straight into a TGAPtr, so ccTGAFreeImage runs
 * even when an ASSERT leaves the test early. pixels() copies the buffer so it can be compared with
 * an expected byte list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Support/TGAlib.h"
#include "TextureTestSupport.h"

using namespace texfx;

namespace {
// Lets unique_ptr release images through the library's own free function instead of delete.
struct TGAFree {
    void operator()(sImageTGA* image) const { ccTGAFreeImage(image); }
};
using TGAPtr = std::unique_ptr<sImageTGA, TGAFree>;

TGAPtr load(const Bytes& bytes) { return TGAPtr(ccTGALoadBuffer(bytes.data(), bytes.size())); }

// The byte count comes from the header fields, so a 2 x 2 image at 24 bits gives 2 * 2 * 3 = 12
// bytes.
Bytes pixels(const sImageTGA* image) {
    size_t n = size_t(image->width) * image->height * (image->bitsPerPixel / 8);
    return Bytes(image->pixels, image->pixels + n);
}

// Stored as blue, green, red; rows as written.
const Bytes k2x2BGR = {
    3, 2, 1, 6, 5, 4,     // first stored row
    9, 8, 7, 12, 11, 10,  // second stored row
};
}  // namespace

// Traced: the first stored pixel 3,2,1 comes back as 1,2,3. In the top-first case the second
// stored row (7 to 12) comes first. needsFlip is expected to be 0 because the loader has already
// reordered the rows itself.
TEST(TGA, TrueColourIsSwappedToRGBAndTopFirstFilesAreFlipped) {
    struct Case { const char* name; uint8_t descriptor; Bytes expected; } cases[] = {
        {"bottom-first rows stay", 0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"top-first rows flip", 0x20, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TgaHeader header;
        header.descriptor = c.descriptor;
        TGAPtr image = load(makeTGA(header, k2x2BGR));
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(image->imageType, 2);
        EXPECT_EQ(image->bitsPerPixel, 24);
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->needsFlip, 0);
        EXPECT_EQ(pixels(image.get()), c.expected);
    }
}

// With three rows the flip swaps rows 0 and 2 and must leave row 1 where it is, giving 30,20,10.
TEST(TGA, OddHeightFlipsAroundTheMiddleRow) {
    TgaHeader header;
    header.imageType = 3;
    header.bitsPerPixel = 8;
    header.width = 1;
    header.height = 3;
    header.descriptor = 0x20;
    TGAPtr image = load(makeTGA(header, {10, 20, 30}));
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(pixels(image.get()), (Bytes{30, 20, 10}));
}

// The default header is 2 x 2, so the bodies hold 2 * 2 * 2 = 8 bytes at 16 bits and 4 bytes at 8
// bits. Both are expected back byte for byte, with no swap.
TEST(TGA, DepthsBelow24BitsKeepTheirBytes) {
    struct Case { uint8_t type; uint8_t bpp; Bytes body; } cases[] = {
        {2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
        {3, 8, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.bpp));
        TgaHeader header;
        header.imageType = c.type;
        header.bitsPerPixel = c.bpp;
        TGAPtr image = load(makeTGA(header, c.body));
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(pixels(image.get()), c.body);
    }
}

// The image has 2 x 2 = 4 pixels at 32 bits. In the mixed file the raw packet gives pixels 1 and
// 2, and the run supplies only the last two, however long its count.
TEST(TGA, RunLengthPacketsExpandAndAreCutAtTheLastPixel) {
    TgaHeader header;
    header.imageType = 10;
    header.bitsPerPixel = 32;
    // One run packet: the header byte 0x83, then one BGRA pixel used four times.
    TGAPtr run = load(makeTGA(header, {0x83, 3, 2, 1, 4}));
    ASSERT_EQ(run->status, TGA_OK);
    EXPECT_EQ(pixels(run.get()), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));

    // A raw packet of two, then a run of 127 more that must stop after two.
    TGAPtr mixed = load(makeTGA(header, {0x01, 3, 2, 1, 4, 7, 6, 5, 8, 0xFF, 11, 10, 9, 12}));
    ASSERT_EQ(mixed->status, TGA_OK);
    EXPECT_EQ(pixels(mixed.get()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12}));
}

// Nine bytes come before the pixels: 3 bytes of ID, then 2 colour-map entries of 24 bits (6
// bytes). The expected result matches the plain 2 x 2 image.
TEST(TGA, ImageIdAndColourMapBeforeThePixelsAreSkipped) {
    TgaHeader header;
    header.idLength = 3;
    header.colorMapType = 1;
    header.colorMapLength = 2;
    header.colorMapEntryBits = 24;
    Bytes body = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0};
    body.insert(body.end(), k2x2BGR.begin(), k2x2BGR.end());
    TGAPtr image = load(makeTGA(header, body));
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(pixels(image.get()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// changed copies the default header with one field altered, so each case breaks a single thing.
TEST(TGA, MalformedFilesReportAStatusAndALogLine) {
    auto changed = [](auto change) {
        TgaHeader s;
        change(s);
        return s;
    };
    // A default header with no pixels, whose first 10 bytes form the truncated-header case.
    Bytes header = makeTGA(TgaHeader{}, {});
    struct Case { const char* name; Bytes bytes; int status; } cases[] = {
        {"colour-mapped", makeTGA(changed([](TgaHeader& s) { s.imageType = 1; }), k2x2BGR), TGA_ERROR_INDEXED_COLOR},
        {"type 9", makeTGA(changed([](TgaHeader& s) { s.imageType = 9; }), k2x2BGR), TGA_ERROR_COMPRESSED_FILE},
        {"depth 15", makeTGA(changed([](TgaHeader& s) { s.bitsPerPixel = 15; }), k2x2BGR), TGA_ERROR_COMPRESSED_FILE},
        {"depth 64", makeTGA(changed([](TgaHeader& s) { s.bitsPerPixel = 64; }), k2x2BGR), TGA_ERROR_COMPRESSED_FILE},
        {"zero width", makeTGA(changed([](TgaHeader& s) { s.width = 0; }), k2x2BGR), TGA_ERROR_COMPRESSED_FILE},
        {"negative height", makeTGA(changed([](TgaHeader& s) { s.height = -2; }), k2x2BGR), TGA_ERROR_COMPRESSED_FILE},
        {"header cut short", Bytes(header.begin(), header.begin() + 10), TGA_ERROR_READING_FILE},
        {"pixels cut short", makeTGA(TgaHeader{}, Bytes(k2x2BGR.begin(), k2x2BGR.end() - 1)), TGA_ERROR_READING_FILE},
        {"huge size, no pixels", makeTGA(changed([](TgaHeader& s) { s.width = s.height = 32767; }), {}),
         TGA_ERROR_MEMORY},
        {"run-length cut short", makeTGA(changed([](TgaHeader& s) { s.imageType = 10; s.width = 64; }), {0x81, 1, 2, 3}),
         TGA_ERROR_READING_FILE},
        {"run-length pixel cut short",
         makeTGA(changed([](TgaHeader& s) { s.imageType = 10; s.width = 1; s.height = 2; }), {0x01, 1, 2, 3, 4, 5}),
         TGA_ERROR_READING_FILE},
    };
    // In the last two cases, the run packet for 64 x 2 pixels runs out of bytes, and the raw
    // packet needs 6 bytes but gets 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TGAPtr image = load(c.bytes);
        // Even a failed load is expected to return an image whose status holds the error.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, c.status);
        EXPECT_TRUE(log.contains("engine: TGA:"));
    }
}

// A first byte of 1 shows that the swap also happens on the file path.
TEST(TGA, LoadsFromFilesAndReportsMissingOnes) {
    TempDir temp("zc-tga");
    const std::filesystem::path& dir = temp.path();
    writeFile(dir / "map.tga", makeTGA(TgaHeader{}, k2x2BGR));
    TGAPtr image(ccTGALoadFile((dir / "map.tga").c_str()));
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(pixels(image.get())[0], 1);

    LogCapture log;
    TGAPtr missing(ccTGALoadFile((dir / "missing.tga").c_str()));
    ASSERT_NE(missing, nullptr);
    // A missing file still yields an image, with the open error as its status and no pixel buffer.
    EXPECT_EQ(missing->status, TGA_ERROR_FILE_OPEN);
    EXPECT_EQ(missing->pixels, nullptr);
    ccTGAFreeImage(nullptr);
}
