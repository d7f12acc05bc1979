/*
 * Tests the shared texture cache: synchronous loads through addImage, addPVRImage and addCGImage;
 * background loads through addImageAsync; removal; debug output; preconditions; and files read
 * ahead before GL exists. Each test writes picture files into its own temporary directory through
 * the fixture, then loads them through the singleton cache. Results are checked against GL
 * readback through readTexels and texel. Background tests drive the main queue with pumpUntil
 * until a callback flag is set, and pendingLoadCount shows loads still in flight. Several tests
 * purge the singleton, so they fetch it again before the fixture's pointer is used.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <atomic>
#include <regex>
#include <thread>

#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "CCTextureReadAhead.h"
#include "RunLoopPump.h"
#include "TextureTestSupport.h"
#include "foundation/Assert.h"

using namespace texfx;
namespace fs = std::filesystem;

namespace {
using Texel = std::vector<uint8_t>;

// Repeats the one texel in rgba w * h times and encodes the result as a PNG. For example, 2 x 2
// with four bytes gives 16 bytes of pixels. rgba is expected to hold four bytes, one per channel.
Bytes solidPNG(uint32_t w, uint32_t h, std::vector<uint8_t> rgba) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return makeRGBAPNG(w, h, pixels);
}

// Target for the selector form of addImageAsync. It records that it ran, the texture it was handed
// and the thread it ran on, so tests can check delivery on the main thread. It is made with new
// and ended with release.
struct Receiver : NSObject {
    void loaded(NSObject* texture) {
        called = true;
        got = static_cast<CCTexture2D*>(texture);
        thread = std::this_thread::get_id();
    }
    bool called = false;
    CCTexture2D* got = nullptr;
    std::thread::id thread;
};

// Every test gets a fresh temporary directory. Cache keys are the full paths that put and at
// return, so names never collide across tests.
class TextureCache : public GLTextureTest {
protected:
    void SetUp() override {
        GLTextureTest::SetUp();
        // Fetched again on each set-up because some tests purge the singleton and leave a new one
        // behind.
        cache = CCTextureCache::sharedTextureCache();
        ASSERT_NE(cache, nullptr);
    }
    // Writes the file and returns its full path; at gives the same path without writing, for files
    // that are missing or written later.
    std::string put(const std::string& name, const Bytes& bytes) {
        writeFile(dir / name, bytes);
        return (dir / name).string();
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }

    TempDir temp{"zc-texcache"};
    fs::path dir = temp.path();
    CCTextureCache* cache = nullptr;
};

// Passes only if call throws ns::PreconditionFailure with exactly this text. A normal return adds
// a failure; any other exception escapes to gtest.
void expectPrecondition(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no precondition failure: " << text;
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, text);
    }
}
}  // namespace

// ball.png is a blue 2 x 2 and ball-hd.png a red 4 x 4, so the size and colour checks show which
// file the cache read.
TEST_F(TextureCache, OneTexturePerKeyWithTheResolutionSuffixRemoved) {
    NSAutoreleasePool pool;
    put("ball.png", solidPNG(2, 2, {0, 0, 255, 255}));
    put("ball-hd.png", solidPNG(4, 4, {255, 0, 0, 255}));
    // A scale of 2 makes the -hd name count as the retina file, which the cache stores under the
    // name with the suffix removed.
    ccContentScaleFactor = 2.0f;
    CCTexture2D* hd = cache->addImage(at("ball-hd.png"));
    ASSERT_NE(hd, nullptr);
    // Asking for the plain name finds the texture already made from the -hd file, so there is one
    // entry for the two names.
    EXPECT_EQ(cache->addImage(at("ball.png")), hd);
    EXPECT_EQ(cache->textureForKey(at("ball.png")), hd);
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{at("ball.png")});
    EXPECT_EQ(hd->resolutionType(), kCCResolutioniPhoneRetinaDisplay);
    EXPECT_EQ(hd->pixelsWide(), 4u) << "the -hd file was loaded";
    EXPECT_EQ(texel(readTexels(hd->name(), 4, 4), 4, 0, 0), (Texel{255, 0, 0, 255}));
}

// The mixed-case name still reaches the PVR reader inside a CCZ wrapper. Pixel type 0x10 gives
// RGBA4444, two bytes per texel, hence the 2 * 2 * 2 bytes.
TEST_F(TextureCache, PVRNamesGoToThePVRReaderWhateverTheirCase) {
    NSAutoreleasePool pool;
    Bytes texels(2 * 2 * 2, 0xFF);
    std::string path = put("Tiles.PVR.CCZ", makeCCZ(makePVR({2, 2, 0x10}, texels)));
    CCTexture2D* t = cache->addImage(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    // addPVRImage on the same path returns the entry addImage made, not a second texture.
    EXPECT_EQ(cache->addPVRImage(path), t);
}

// JPEG has no alpha, so the texture is RGBA8888 without premultiplication and alpha reads back as
// 255. The tolerance of 3 allows for lossy encoding.
TEST_F(TextureCache, JPEGFilesLoadOpaqueInTheDefaultFormat) {
    NSAutoreleasePool pool;
    CCTexture2D* t = cache->addImage(put("flat.jpg", makeFlatJPEG(8, 8, 40, 160, 220)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    Texel p = texel(readTexels(t->name(), 8, 8), 8, 4, 4);
    EXPECT_NEAR(p[0], 40, 3);
    EXPECT_NEAR(p[1], 160, 3);
    EXPECT_NEAR(p[2], 220, 3);
    EXPECT_EQ(p[3], 255);
}

// Cases are half a PNG, 300 pattern bytes, half a JPEG and an empty file. Each gives nil and logs
// the common failure line.
TEST_F(TextureCache, UnreadableFilesGiveNilLeaveNoEntryAndAreTriedAgain) {
    NSAutoreleasePool pool;
    Bytes png = solidPNG(4, 4, {1, 2, 3, 255});
    Bytes jpeg = makeFlatJPEG(16, 16, 1, 2, 3);
    struct Case { const char* name; Bytes bytes; } cases[] = {
        {"a.png", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"b.png", patternBytes(300)},
        {"c.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"d.png", Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(cache->addImage(put(c.name, c.bytes)), nullptr);
        EXPECT_TRUE(log.contains("engine: CCTextureCache: Couldn't load image"));
    }
    // A file that does not exist yet also gives nil, and its name appears in the log.
    LogCapture log;
    EXPECT_EQ(cache->addImage(at("later.png")), nullptr);
    EXPECT_TRUE(log.contains("later.png"));
    // No failure leaves a key, so once later.png is written the next addImage reads it and
    // succeeds.
    EXPECT_TRUE(cache->allKeys().empty());
    put("later.png", png);
    EXPECT_NE(cache->addImage(at("later.png")), nullptr);
}

// With an empty key, each addCGImage call makes a new texture and stores nothing. With a key, the
// second call returns the first texture.
TEST_F(TextureCache, PicturesAreCachedOnlyUnderAKey) {
    NSAutoreleasePool pool;
    CGImage image = solidImage(2, 2, {9, 9, 9, 255});
    CCTexture2D* a = cache->addCGImage(&image, "");
    CCTexture2D* b = cache->addCGImage(&image, "");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(cache->allKeys().empty());
    CCTexture2D* keyed = cache->addCGImage(&image, "snapshot");
    EXPECT_EQ(cache->addCGImage(&image, "snapshot"), keyed);
    // Pictures that come from an image rather than a file have no resolution type.
    EXPECT_EQ(keyed->resolutionType(), kCCResolutionUnknown);
    expectPrecondition([&] { cache->addCGImage(nullptr, "k"); }, "TextureCache: image MUST not be nill");
}

// Textures are made inside a pool so that, once it drains, only the cache holds "free" and
// "other". The extra retain leaves "held" with two owners.
TEST_F(TextureCache, RemovalKeepsWhatOthersStillHold) {
    CGImage image = solidImage(2, 2, {9, 9, 9, 255});
    CCTexture2D* held = nullptr;
    {
        NSAutoreleasePool pool;
        held = ns_retain(cache->addCGImage(&image, "held"));
        cache->addCGImage(&image, "free");
        cache->addCGImage(&image, "other");
    }
    // removeUnusedTextures drops entries whose only owner is the cache. A second run finds nothing
    // more to drop.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"held"});
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"held"}) << "nothing more goes the second time";

    // Removing by texture drops the cache's reference, leaving only the test's retain (count 1),
    // which the next line releases.
    cache->removeTexture(held);
    EXPECT_EQ(cache->textureForKey("held"), nullptr);
    EXPECT_EQ(held->retainCount(), 1u);
    held->release();

    {
        NSAutoreleasePool pool;
        cache->addCGImage(&image, "x");
        cache->addCGImage(&image, "y");
    }
    // An empty key and a null texture match no entry, so only "x" goes and "y" stays.
    cache->removeTextureForKey("x");
    cache->removeTextureForKey("");
    cache->removeTexture(nullptr);
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"y"});
    cache->removeAllTextures();
    EXPECT_TRUE(cache->allKeys().empty());
}

// 256 * 256 texels at 4 bytes make 262144 bytes, which is 256 KB or 0.25 MB. The draining pool
// leaves the cache as the only owner, hence rc=1.
TEST_F(TextureCache, DumpAndDescription) {
    {
        NSAutoreleasePool pool;
        CGImage image = solidImage(256, 256, {1, 2, 3, 4});
        ASSERT_NE(cache->addCGImage(&image, "big"), nullptr);
    }
    LogCapture log;
    cache->dumpCachedTextureInfo();
    // One line per cached texture, then one summary line.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(log.lines[0],
                                 std::regex("engine: \"big\"\trc=1\tid=[0-9]+\t256 x 256\t@ 32 bpp =>\t256 KB")))
        << log.lines[0];
    EXPECT_EQ(log.lines[1], "engine: CCTextureCache dumpDebugInfo:\t1 textures,\tfor 256 KB (0.25 MB)");
    // The address is printed as at least eight upper-case hex digits, and keys are listed in
    // parentheses.
    EXPECT_TRUE(std::regex_match(cache->description(),
                                 std::regex("<CCTextureCache = [0-9A-F]{8,} \\| num of textures =  1 \\| keys: \\(big\\)>")))
        << cache->description();
}

// Each entry point treats an empty path as missing. The block form of addImageAsync is checked
// against its own text, spelled differently from the others.
TEST_F(TextureCache, PreconditionsOfTheInterface) {
    Receiver* r = new Receiver();
    expectPrecondition([&] { cache->addImage(""); }, "TextureCache: fileimage MUST not be nill");
    expectPrecondition([&] { cache->addPVRImage(""); }, "TextureCache: fileimage MUST not be nill");
    expectPrecondition([&] { cache->addImageAsync("", r, callfuncO_selector(Receiver::loaded)); },
                       "TextureCache: fileimage MUST not be nill");
    expectPrecondition([&] { cache->addImageAsync("a.png", nullptr, callfuncO_selector(Receiver::loaded)); },
                       "TextureCache: target can't be nil");
    expectPrecondition([&] { cache->addImageAsync("a.png", r, nullptr); }, "TextureCache: selector can't be NULL");
    expectPrecondition([&] { cache->addImageAsync("", [](CCTexture2D*) {}); },
                       "TextureCache: fileimage MUST not be nil");
    // A second construction while the shared instance exists is refused.
    expectPrecondition([] { (new CCTextureCache())->release(); }, "Attempted to allocate a second instance of a singleton.");
    r->release();

    // After a purge, with no current GL context, creating the singleton fails; restoring the
    // context lets the next call make a full instance.
    CCTextureCache::purgeSharedTextureCache();
    EAGLContext::setCurrentContext(nullptr);
    expectPrecondition([] { CCTextureCache::sharedTextureCache(); }, "Do not initialize the TextureCache before the Director");
    EAGLContext::setCurrentContext(context);
    EXPECT_NE(CCTextureCache::sharedTextureCache(), nullptr) << "a failed creation leaves no half-made instance";
}

// When the key is already cached, both forms of addImageAsync call back before returning, not
// through the main queue.
TEST_F(TextureCache, CachedTexturesReachAsynchronousCallersAtOnce) {
    NSAutoreleasePool pool;
    CCTexture2D* t = cache->addImage(put("c.png", solidPNG(2, 2, {1, 2, 3, 255})));
    ASSERT_NE(t, nullptr);
    CCTexture2D* got = nullptr;
    cache->addImageAsync(at("c.png"), [&](CCTexture2D* texture) { got = texture; });
    EXPECT_EQ(got, t) << "called before returning";

    Receiver* r = new Receiver();
    cache->addImageAsync(at("c.png"), r, callfuncO_selector(Receiver::loaded));
    EXPECT_TRUE(r->called);
    EXPECT_EQ(r->got, t);
    r->release();
}

// Each kind of file a background load reads, against the same file loaded synchronously under another name.
TEST_F(TextureCache, BackgroundLoadsMakeTheTextureASynchronousLoadMakes) {
    // A 6 x 5 gradient whose alpha runs from 7 to 239, so any premultiplication step shows in the
    // texel comparison.
    std::vector<uint8_t> rgba;
    for (uint32_t i = 0; i < 6 * 5; ++i) rgba.insert(rgba.end(), {uint8_t(i * 8), uint8_t(200 - i), 40, uint8_t(i * 8 + 7)});
    Bytes pvrTexels;
    // Sixteen 4-byte texels for the 4 x 4 PVR of type 0x12.
    for (uint32_t i = 0; i < 4 * 4; ++i) pvrTexels.insert(pvrTexels.end(), {uint8_t(i * 15), 9, uint8_t(255 - i), 255});
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t width, height;
    };
    const Case cases[] = {
        {"translucent.png", makeRGBAPNG(6, 5, rgba), 6, 5},
        {"opaque.png", solidPNG(3, 7, {10, 200, 30, 255}), 3, 7},
        {"photo.jpg", makeFlatJPEG(8, 8, 90, 120, 150), 8, 8},
        {"sheet.pvr.ccz", makeCCZ(makePVR({4, 4, 0x12}, pvrTexels)), 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two names hold the same bytes, so the synchronous load cannot be served from the entry
        // the background load made.
        const std::string async = put(std::string("async-") + c.name, c.bytes);
        const std::string sync = put(std::string("sync-") + c.name, c.bytes);
        CCTexture2D* got = nullptr;
        bool called = false;
        std::thread::id thread;
        cache->addImageAsync(async, [&](CCTexture2D* texture) {
            called = true;
            // Retained so the texture outlives the cache entry until the release at the end of the
            // loop.
            got = ns_retain(texture);
            thread = std::this_thread::get_id();
        });
        // Even a fresh load calls back only once the main run loop is pumped, and on the test's
        // own thread.
        EXPECT_FALSE(called) << "not before the main queue runs";
        ASSERT_TRUE(pumpUntil([&] { return called; }));
        EXPECT_EQ(thread, std::this_thread::get_id());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(cache->textureForKey(async), got);

        NSAutoreleasePool pool;
        CCTexture2D* made = cache->addImage(sync);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(got->pixelFormat(), made->pixelFormat());
        EXPECT_EQ(got->pixelsWide(), made->pixelsWide());
        EXPECT_EQ(got->pixelsHigh(), made->pixelsHigh());
        EXPECT_EQ(got->contentSizeInPixels().width, float(c.width));
        EXPECT_EQ(got->contentSizeInPixels().height, float(c.height));
        EXPECT_EQ(got->maxS(), made->maxS());
        EXPECT_EQ(got->maxT(), made->maxT());
        EXPECT_EQ(got->hasPremultipliedAlpha(), made->hasPremultipliedAlpha());
        EXPECT_EQ(got->shaderProgram(), made->shaderProgram());
        // Texel data is compared only for RGBA8888; other formats are compared through their
        // fields alone.
        if (got->pixelFormat() == kCCTexture2DPixelFormat_RGBA8888) {
            EXPECT_EQ(readTexels(got->name(), got->pixelsWide(), got->pixelsHigh()),
                      readTexels(made->name(), made->pixelsWide(), made->pixelsHigh()));
        }
        got->release();
    }
}

// Two requests for one path while it loads share a single pending load. Both callers receive the
// same texture on the main thread, and the count returns to 0.
TEST_F(TextureCache, AKeyAskedForWhileItLoadsIsReadOnceAndEveryCallerGetsTheSameTexture) {
    const std::string path = put("twice.png", solidPNG(4, 4, {1, 2, 3, 255}));
    Receiver* r = new Receiver();
    CCTexture2D* first = nullptr;
    cache->addImageAsync(path, [&](CCTexture2D* texture) { first = texture; });
    cache->addImageAsync(path, r, callfuncO_selector(Receiver::loaded));
    EXPECT_EQ(cache->pendingLoadCount(), 1u) << "one load for both callers";
    ASSERT_TRUE(pumpUntil([&] { return first && r->called; }));
    EXPECT_EQ(r->got, first);
    EXPECT_EQ(r->thread, std::this_thread::get_id());
    EXPECT_EQ(cache->pendingLoadCount(), 0u);
    r->release();
}

// A synchronous addImage for a path still loading in the background finishes that load at once and
// stores it, leaving nothing pending.
TEST_F(TextureCache, ASynchronousCallForAKeyStillLoadingFinishesThatLoad) {
    const std::string path = put("wanted.png", solidPNG(8, 8, {40, 50, 60, 255}));
    CCTexture2D* delivered = nullptr;
    bool called = false;
    cache->addImageAsync(path, [&](CCTexture2D* texture) {
        called = true;
        delivered = texture;
    });
    NSAutoreleasePool pool;
    CCTexture2D* now = cache->addImage(path);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(cache->textureForKey(path), now);
    EXPECT_EQ(cache->pendingLoadCount(), 0u);
    // Corner texel (7, 7) of the 8 x 8 picture shows the texture holds the file's colour.
    EXPECT_EQ(texel(readTexels(now->name(), 8, 8), 8, 7, 7), (Texel{40, 50, 60, 255}));
    // The waiting callback is not run by addImage; it arrives later through the main queue with
    // the same texture.
    EXPECT_FALSE(called) << "the waiting caller still hears from the main queue";
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(delivered, now);
}

// Cases are a missing file, pattern bytes, a truncated PNG, a CCZ of pattern bytes, and a 64 x 64
// PVR header followed by only 100 bytes.
TEST_F(TextureCache, ABrokenPictureLoadedInTheBackgroundGivesNullAndLeavesNothing) {
    const Bytes png = solidPNG(16, 16, {1, 2, 3, 255});
    struct Case {
        const char* name;
        Bytes bytes;  // empty: no file at all
    };
    const Case cases[] = {
        {"missing.png", {}},
        {"garbage.png", patternBytes(300)},
        {"cut.png", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"garbage.pvr.ccz", makeCCZ(patternBytes(200))},
        {"short.pvr", makePVR({64, 64, 0x12}, patternBytes(100))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.bytes.empty() ? at(c.name) : put(c.name, c.bytes);
        LogCapture log;
        // Starts as a non-null marker so that a null result proves the callback really delivered
        // null.
        CCTexture2D* got = reinterpret_cast<CCTexture2D*>(1);
        bool called = false;
        cache->addImageAsync(path, [&](CCTexture2D* texture) {
            called = true;
            got = texture;
        });
        ASSERT_TRUE(pumpUntil([&] { return called; }));
        EXPECT_EQ(got, nullptr);
        EXPECT_TRUE(log.contains("Couldn't load image")) << "said why";
        EXPECT_EQ(cache->textureForKey(path), nullptr);
        EXPECT_EQ(cache->pendingLoadCount(), 0u);
    }
    NSAutoreleasePool pool;
    // After all those failures the cache still loads a good file.
    EXPECT_NE(cache->addImage(put("fine.png", png)), nullptr) << "the cache goes on loading";
}

TEST_F(TextureCache, ALoadUnderWayWhenTheCacheIsPurgedEndsQuietlyWithoutATexture) {
    // The director's end purges the cache; its GL context may go with it.
    const std::string path = put("late.png", solidPNG(64, 64, {9, 8, 7, 255}));
    // Purging mid-load delivers null without logging a load failure. The new cache has no entry
    // for the path and can load it afresh.
    LogCapture log;
    CCTexture2D* got = reinterpret_cast<CCTexture2D*>(1);
    bool called = false;
    cache->addImageAsync(path, [&](CCTexture2D* texture) {
        called = true;
        got = texture;
    });
    CCTextureCache::purgeSharedTextureCache();
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_FALSE(log.contains("Couldn't load image")) << "nothing wrong with the picture";
    cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->textureForKey(path), nullptr);
    NSAutoreleasePool pool;
    EXPECT_NE(cache->addImage(path), nullptr);
}

TEST_F(TextureCache, APurgedCacheWhoseDeliveryIsDroppedUnrunIsLetGoOf) {
    // A run loop cancelled before a load's delivery ran (a test runner between
    // tests, an ending) used to keep the purged cache and every texture it held.
    const std::string path = put("dropped.png", solidPNG(64, 64, {1, 2, 3, 255}));
    // The extra retain keeps the purged cache alive so its count can still be read. held includes
    // both this retain and the singleton's own reference.
    cache->retain();
    const auto held = cache->retainCount();
    cache->addImageAsync(path, [](CCTexture2D*) {});
    CCTextureCache::purgeSharedTextureCache();
    // The purge drops the singleton's reference; reaching held - 1 once the run loop is cancelled
    // means the unrun delivery no longer holds the cache.
    EXPECT_TRUE(cancelUntil([&] { return cache->retainCount() == held - 1; })) << cache->retainCount();
    cache->release();
    cache = CCTextureCache::sharedTextureCache();
}

TEST_F(TextureCache, ALargePictureReachesGLInBandsOverSeveralPasses) {
    // 4 MiB of texels: a band of about a MiB per pass. Top and bottom rows differ.
    const uint32_t side = 1024;
    // 1024 * 1024 * 4 = 4194304 bytes, white except a red top row and a blue bottom row.
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 255);
    for (uint32_t x = 0; x < side; ++x) {
        uint8_t* top = &rgba[size_t(x) * 4];
        top[0] = 200, top[1] = 10, top[2] = 10;
        uint8_t* bottom = &rgba[(size_t(side - 1) * side + x) * 4];
        bottom[0] = 10, bottom[1] = 10, bottom[2] = 200;
    }
    const std::string path = put("large.png", makeRGBAPNG(side, side, rgba));
    CCTexture2D* got = nullptr;
    cache->addImageAsync(path, [&](CCTexture2D* texture) { got = ns_retain(texture); });
    // Counting starts only once the single load is pending and the main run loop has queued work,
    // so passes spent waiting for the file do not count.
    ASSERT_TRUE(pumpUntil([&] { return cache->pendingLoadCount() == 1 && NSRunLoop::mainRunLoop()->hasPendingTasks(); }));
    int passes = 0;
    ASSERT_TRUE(pumpUntil([&] {
        if (got) return true;
        ++passes;
        return false;
    }));
    // The upload needs at least 4194304 / kUploadBytesPerPass main-loop passes.
    EXPECT_GE(passes, int(size_t(side) * side * 4 / CCTextureCache::kUploadBytesPerPass));
    ASSERT_NE(got, nullptr);
    const std::vector<uint8_t> texels = readTexels(got->name(), side, side);
    // Top, middle and bottom texels show each band of the upload landed in the right rows.
    EXPECT_EQ(texel(texels, side, 5, 0), (Texel{200, 10, 10, 255}));
    EXPECT_EQ(texel(texels, side, 700, side / 2), (Texel{255, 255, 255, 255}));
    EXPECT_EQ(texel(texels, side, 1000, side - 1), (Texel{10, 10, 200, 255}));
    got->release();
}

// A launch reads its first pictures before GL exists. Each load takes what was
// read instead of the file (here rewritten since, to tell the two apart), once.
TEST_F(TextureCache, PicturesReadAheadAreTakenByTheirFirstLoad) {
    // Read-ahead bytes and the later file differ in width, 6 against 2 for PNG and 8 against 4 for
    // PVR, so the width shows which bytes were used.
    const Bytes png = solidPNG(6, 4, {1, 2, 3, 255}), newerPNG = solidPNG(2, 2, {9, 9, 9, 255});
    const Bytes pvr = makeCCZ(makePVR({8, 8, 0x12}, Bytes(8 * 8 * 4, 0x7F)));
    const Bytes newerPVR = makeCCZ(makePVR({4, 4, 0x12}, Bytes(4 * 4 * 4, 1)));
    struct Case {
        const char* name;
        const Bytes& readAhead;
        const Bytes& onDisk;
        float readWidth, diskWidth;
        bool background;
    };
    const Case cases[] = {
        {"first.png", png, newerPNG, 6, 2, false},
        {"first-bg.png", png, newerPNG, 6, 2, true},
        {"sheet.pvr.ccz", pvr, newerPVR, 8, 4, false},
        {"sheet-bg.pvr.ccz", pvr, newerPVR, 8, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSAutoreleasePool pool;
        const std::string path = put(c.name, c.readAhead);
        // After read, one entry waits; the file is then overwritten on disk.
        CCTextureReadAhead::read({path});
        EXPECT_EQ(CCTextureReadAhead::waiting(), 1u);
        put(c.name, c.onDisk);
        CCTexture2D* texture = nullptr;
        if (c.background) {
            cache->addImageAsync(path, [&](CCTexture2D* t) { texture = t; });
            ASSERT_TRUE(pumpUntil([&] { return texture != nullptr; }));
        } else {
            texture = cache->addImage(path);
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->contentSizeInPixels().width, c.readWidth);
        // The first load, synchronous or in the background, used the read-ahead bytes and consumed
        // them, so the reload after removal reads the new file.
        EXPECT_EQ(CCTextureReadAhead::waiting(), 0u);
        cache->removeTextureForKey(path);
        CCTexture2D* again = cache->addImage(path);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->contentSizeInPixels().width, c.diskWidth) << "the file, read again";
        cache->removeTextureForKey(path);
    }
}

// What cannot be read ahead is left to the load, which reads the file and says
// why it fails; what is never taken goes when the cache is purged.
TEST_F(TextureCache, AFileNotReadAheadIsReadWhenAskedForAndLeftoversGoWithTheCache) {
    // Neither a broken file nor a missing one is kept by read-ahead, so waiting stays 0 and the
    // load itself reads the file and logs why it fails.
    NSAutoreleasePool pool;
    const std::string broken = put("broken.png", patternBytes(300));
    const std::string missing = at("missing.pvr.ccz");
    CCTextureReadAhead::read({broken, missing});
    EXPECT_EQ(CCTextureReadAhead::waiting(), 0u);
    {
        LogCapture log;
        EXPECT_EQ(cache->addImage(broken), nullptr);
        EXPECT_TRUE(log.contains("Couldn't load image"));
    }
    // The failure left nothing behind, so the rewritten file loads.
    put("broken.png", solidPNG(3, 3, {5, 5, 5, 255}));
    EXPECT_NE(cache->addImage(broken), nullptr);

    // An entry that no load takes is dropped by the purge. The cache is then fetched again for the
    // fixture.
    CCTextureReadAhead::read({put("unused.png", solidPNG(2, 2, {1, 1, 1, 255}))});
    EXPECT_EQ(CCTextureReadAhead::waiting(), 1u);
    CCTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(CCTextureReadAhead::waiting(), 0u);
    cache = CCTextureCache::sharedTextureCache();
}
