/*
 * Tests the PVR reader. unpackPVRData checks a header against device limits and splits the data
 * into mipmap levels; PVR files, plain or wrapped in CCZ or gzip, load into CCTexture2D and
 * CCTexturePVR objects. The parsing tests run without the GL fixture and feed bytes built by
 * makePVR straight to unpackPVRData. The TexturePVRFile fixture writes files into a temporary
 * directory, loads them with initWithPVRFile and reads the texels back from GL.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CCTexture2D.h"
#include "CCTexturePVR.h"
#include "TextureTestSupport.h"

using namespace texfx;
namespace fs = std::filesystem;

namespace {
// Device limits with a fixed 4096 maximum side. By default NPOT sides are allowed, while BGRA8888
// and PVRTC are not.
CCTextureDeviceLimits caps(bool npot = true, bool bgra = false, bool pvrtc = false) {
    CCTextureDeviceLimits l;
    l.supportsNPOT = npot;
    l.maxTextureSize = 4096;
    l.supportsBGRA8888 = bgra;
    l.supportsPVRTC = pvrtc;
    return l;
}

// Sets only the size and pixel type; every other header field keeps PvrHeader's default.
PvrHeader header(uint32_t w, uint32_t h, uint32_t type) {
    PvrHeader s;
    s.width = w;
    s.height = h;
    s.pixelType = type;
    return s;
}

// Texels of a 4 x 4 RGBA8888 level 0, then 2 x 2 and 1 x 1 levels.
Bytes rgbaLevels() {
    // 64 bytes for level 0, with red i * 10, plus 16 and 4 bytes for the smaller levels, 84 bytes
    // in all.
    Bytes b;
    for (int i = 0; i < 16; ++i) b.insert(b.end(), {uint8_t(i * 10), 20, 30, 255});
    b.insert(b.end(), 16, 77);
    b.insert(b.end(), 4, 99);
    return b;
}
}  // namespace

// Worked case for PVRTC4 256 x 256: 256 * 256 / 2 = 32768, then 8192, 2048, 512 and 128. From 8 x
// 8 down, each level is held at 32 bytes, making nine levels and 43776 bytes. A 1 x 1 level counts
// as 2 x 2, so RGBA8888 levels take 16 bytes: fifteen such levels parse and sixteen are refused.
TEST(TexturePVR, LevelsAreCountedFromTheDataLengthWithTwoBlockMinimum) {
    struct Case {
        const char* name;
        PvrHeader header;
        size_t payload;
        CCTextureDeviceLimits limits;
        bool parses;
        std::vector<uint32_t> levels;
    } cases[] = {
        {"PVRTC4 256x256, full chain", header(256, 256, 0x19), 43776, caps(), true,
         {32768, 8192, 2048, 512, 128, 32, 32, 32, 32}},
        {"PVRTC2 64x64, level 0", header(64, 64, 0x18), 1024, caps(), true, {1024}},
        {"RGBA8888 4x4, last level clipped", header(4, 4, 0x12), 84, caps(), true, {64, 16, 4}},
        {"A8 1x1 counts as 2x2", header(1, 1, 0x1b), 4, caps(), true, {4}},
        {"no data: no levels", header(8, 8, 0x12), 0, caps(), true, {}},
        {"BGRA8888 with support", header(4, 4, 0x1a), 64, caps(true, true), true, {64}},
        {"BGRA8888 without support", header(4, 4, 0x1a), 64, caps(), false, {}},
        {"NPOT sides with NPOT support", header(3, 4, 0x12), 48, caps(), true, {48}},
        {"NPOT sides without NPOT support", header(3, 4, 0x12), 48, caps(false), false, {}},
        {"fifteen levels", header(1, 1, 0x12), 15 * 16, caps(), true, std::vector<uint32_t>(15, 16)},
        {"sixteen levels", header(1, 1, 0x12), 16 * 16, caps(), false, {}},
        // Level size products that overflow 32 bits stay clipped to the data.
        {"4G x 4G sides", header(0xFFFFFFFF, 0xFFFFFFFF, 0x12), 100, caps(), true, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = makePVR(c.header, patternBytes(c.payload));
        auto* pvr = new CCTexturePVR();
        LogCapture log;
        // Every refused case logs something.
        EXPECT_EQ(pvr->unpackPVRData(file.data(), file.size(), c.limits), c.parses);
        if (c.parses) {
            ASSERT_EQ(pvr->numberOfMipmaps(), int(c.levels.size()));
            // Level data starts after the 52-byte header. Each level's address points into the
            // caller's buffer at the running offset.
            size_t offset = 52;
            for (size_t i = 0; i < c.levels.size(); ++i) {
                EXPECT_EQ(pvr->mipmap(int(i)).len, c.levels[i]) << "level " << i;
                EXPECT_EQ(pvr->mipmap(int(i)).address, file.data() + offset);
                offset += c.levels[i];
            }
            EXPECT_EQ(pvr->width(), c.header.width);
            EXPECT_EQ(pvr->height(), c.header.height);
        } else {
            EXPECT_FALSE(log.lines.empty());
        }
        pvr->release();
    }
}

// tableFormatIndex stays unset until a header is parsed; type 0x10 matches row 0, which gives
// RGBA4444.
TEST(TexturePVR, HeaderFieldsAndRefusedHeaders) {
    Bytes good = makePVR(header(4, 4, 0x10), patternBytes(32));
    auto* pvr = new CCTexturePVR();
    EXPECT_EQ(pvr->tableFormatIndex(), kCCPVRTableFormatUnset);
    ASSERT_TRUE(pvr->unpackPVRData(good.data(), good.size(), caps()));
    EXPECT_EQ(pvr->tableFormatIndex(), 0u);
    EXPECT_EQ(pvr->format(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_TRUE(pvr->hasAlpha());

    // Type 0x13 with a zero alpha mask gives RGB565 and no alpha.
    PvrHeader noAlpha = header(4, 4, 0x13);
    noAlpha.alphaMask = 0;
    Bytes opaque = makePVR(noAlpha, patternBytes(32));
    ASSERT_TRUE(pvr->unpackPVRData(opaque.data(), opaque.size(), caps()));
    EXPECT_EQ(pvr->format(), kCCTexture2DPixelFormat_RGB565);
    EXPECT_FALSE(pvr->hasAlpha());

    PvrHeader badTag = header(4, 4, 0x12);
    badTag.tag = 0x21525651;
    PvrHeader promisesMore = header(4, 4, 0x12);
    promisesMore.dataLength = 65;
    PvrHeader promisesAll = header(4, 4, 0x12);
    promisesAll.dataLength = 0xFFFFFFFF;
    // Refused cases: 51 bytes is one short of the header, and data lengths of 65 and 0xFFFFFFFF
    // exceed the 64 bytes present.
    struct Case { const char* name; Bytes bytes; const char* log; } cases[] = {
        {"wrong tag", makePVR(badTag, patternBytes(64)), "not a PVR file"},
        {"unknown pixel type", makePVR(header(4, 4, 0x14), patternBytes(64)), "unsupported pixel type"},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 51), "too short"},
        {"shorter than its data length", makePVR(promisesMore, patternBytes(64)), "header promises"},
        {"data length of 4 GiB", makePVR(promisesAll, patternBytes(64)), "header promises"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(pvr->unpackPVRData(c.bytes.data(), c.bytes.size(), caps()));
        EXPECT_TRUE(log.contains(c.log));
    }
    // A refused file still updates the index to the row its type matched; an unknown type sets it
    // to kCCPVRTableFormatCount.
    EXPECT_EQ(pvr->tableFormatIndex(), 2u) << "the last refused file matched row 2";
    Bytes unknown = makePVR(header(4, 4, 0x14), patternBytes(64));
    pvr->unpackPVRData(unknown.data(), unknown.size(), caps());
    EXPECT_EQ(pvr->tableFormatIndex(), kCCPVRTableFormatCount);
    pvr->release();
}

namespace {
class TexturePVRFile : public GLTextureTest {
protected:
    std::string put(const char* name, const Bytes& bytes) {
        writeFile(dir / name, bytes);
        return (dir / name).string();
    }
    // Returns a texture the caller must release, or null after releasing the one whose init
    // failed.
    CCTexture2D* load(const std::string& path) {
        auto* t = new CCTexture2D();
        if (!t->initWithPVRFile(path)) {
            t->release();
            return nullptr;
        }
        return t;
    }
    TempDir temp{"zc-pvr"};
    fs::path dir = temp.path();
};
}  // namespace

TEST_F(TexturePVRFile, PlainGzipAndCCZFilesUploadEveryLevel) {
    Bytes file = makePVR(header(4, 4, 0x12), rgbaLevels());
    // Sets a shared switch, so every PVR texture made after this call reports premultiplied alpha.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    // The wrapper is chosen by the lower-cased name.
    for (const std::string& path :
         {put("sheet.pvr", file), put("sheet.pvr.ccz", makeCCZ(file)), put("sheet.PVR.GZ", gzipCompress(file))}) {
        SCOPED_TRACE(path);
        CCTexture2D* t = load(path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixelsWide(), 4u);
        EXPECT_EQ(t->pixelsHigh(), 4u);
        EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(4, 4));
        EXPECT_FLOAT_EQ(t->maxS(), 1.0f);
        EXPECT_FLOAT_EQ(t->maxT(), 1.0f);
        EXPECT_EQ(t->pixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
        EXPECT_TRUE(t->hasPremultipliedAlpha());
        EXPECT_EQ(t->resolutionType(), kCCResolutioniPhone);
        EXPECT_EQ(t->shaderProgram(), nullptr);
        auto texels = readTexels(t->name(), 4, 4);
        // Texel (3, 0) is level-0 texel 3, red 30; texel (1, 2) is texel 2 * 4 + 1 = 9, red 90.
        EXPECT_EQ(texel(texels, 4, 3, 0), (std::vector<uint8_t>{30, 20, 30, 255}));
        EXPECT_EQ(texel(texels, 4, 1, 2), (std::vector<uint8_t>{90, 20, 30, 255}));
        t->release();
    }
}

TEST_F(TexturePVRFile, RGBA4444FileKeepsItsFormat) {
    Bytes texels;
    // Each 4-bit channel reads back as its nibble repeated: 3 becomes 0x33, C becomes 0xCC, and so
    // on.
    for (int i = 0; i < 4; ++i) texels.insert(texels.end(), {0x8F, 0x3C});  // 0x3C8F: r 3, g C, b 8, a F
    CCTexture2D* t = load(put("a.pvr", makePVR(header(2, 2, 0x10), texels)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    EXPECT_EQ(texel(readTexels(t->name(), 2, 2), 2, 1, 1), (std::vector<uint8_t>{0x33, 0xCC, 0x88, 0xFF}));
    t->release();
}

// The clipped file drops 2 of the 84 level bytes. The truncated file keeps 8 payload bytes after
// the 52-byte header. The CCZ has its first byte altered and the gzip is cut in half.
TEST_F(TexturePVRFile, UnusableFilesGiveNilAndALogLine) {
    Bytes good = makePVR(header(4, 4, 0x12), rgbaLevels());
    Bytes levels = rgbaLevels();
    Bytes clipped = makePVR(header(4, 4, 0x12), Bytes(levels.begin(), levels.end() - 2));
    Bytes badCCZ = makeCCZ(good);
    badCCZ[0] = 'X';
    Bytes badGz = gzipCompress(good);
    badGz.resize(badGz.size() / 2);
    struct Case { const char* name; std::string path; const char* log; } cases[] = {
        {"PVRTC4 without device support", put("c.pvr", makePVR(header(8, 8, 0x19), patternBytes(32))),
         "PVRTC images are not supported"},
        {"BGRA8888 without device support", put("b.pvr", makePVR(header(4, 4, 0x1a), patternBytes(64))),
         "BGRA8888 not supported"},
        // The last level holds 2 of its 4 bytes: the upload would read past the file.
        {"level cut short", put("clipped.pvr", clipped), "cut short"},
        {"truncated file", put("t.pvr", Bytes(good.begin(), good.begin() + 60)), "header promises"},
        {"broken CCZ wrapper", put("w.pvr.ccz", badCCZ), "Invalid CCZ file"},
        {"broken gzip wrapper", put("w.pvr.gz", badGz), "ccInflateGZipFile"},
        {"missing file", (dir / "none.pvr").string(), "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(load(c.path), nullptr);
        EXPECT_TRUE(log.contains(c.log));
        // Every failure also logs the common line naming the PVR load.
        EXPECT_TRUE(log.contains("Couldn't load PVR image"));
    }
}

TEST_F(TexturePVRFile, ObjectsFromFilesAndURLs) {
    NSAutoreleasePool pool;
    std::string path = put("u.pvr", makePVR(header(4, 4, 0x12), rgbaLevels()));
    // A file URL loads and gives a GL name, but the level list is empty afterwards; a non-file URL
    // gives null.
    CCTexturePVR* byURL = CCTexturePVR::pvrTextureWithContentsOfURL("file://" + path);
    ASSERT_NE(byURL, nullptr);
    EXPECT_EQ(byURL->numberOfMipmaps(), 0) << "levels are forgotten with the file data";
    EXPECT_NE(byURL->name(), 0u);
    EXPECT_EQ(CCTexturePVR::pvrTextureWithContentsOfURL("http://example.invalid/u.pvr"), nullptr);

    auto* empty = new CCTexturePVR();
    // A file with no level data still initialises but makes no GL name.
    ASSERT_TRUE(empty->initWithContentsOfFile(put("e.pvr", makePVR(header(4, 4, 0x12), {}))));
    EXPECT_EQ(empty->name(), 0u) << "no levels, no GL name";
    empty->release();

    // A PVR object deletes its name unless the texture took it over.
    auto* owner = new CCTexturePVR();
    ASSERT_TRUE(owner->initWithContentsOfFile(path));
    GLuint name = owner->name();
    // Releasing the object deletes its GL name, as glIsTexture shows.
    owner->release();
    EXPECT_FALSE(glIsTexture(name));
}
