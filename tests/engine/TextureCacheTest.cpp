#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <atomic>
#include <regex>
#include <thread>

#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "RunLoopPump.h"
#include "TextureTestSupport.h"
#include "foundation/Assert.h"

using namespace texfx;
namespace fs = std::filesystem;

namespace {
using Texel = std::vector<uint8_t>;

Bytes solidPNG(uint32_t w, uint32_t h, std::vector<uint8_t> rgba) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return makeRGBAPNG(w, h, pixels);
}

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

class TextureCache : public GLTextureTest {
protected:
    void SetUp() override {
        GLTextureTest::SetUp();
        cache = CCTextureCache::sharedTextureCache();
        ASSERT_NE(cache, nullptr);
    }
    std::string put(const std::string& name, const Bytes& bytes) {
        writeFile(dir / name, bytes);
        return (dir / name).string();
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }

    // Lets the loading context use the shared surface while a background load runs.
    void withMainContextReleased(const std::function<void()>& body) {
        EAGLContext::setCurrentContext(nullptr);
        body();
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    }

    TempDir temp{"zc-texcache"};
    fs::path dir = temp.path();
    CCTextureCache* cache = nullptr;
};

void expectPrecondition(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no precondition failure: " << text;
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, text);
    }
}
}  // namespace

TEST_F(TextureCache, OneTexturePerKeyWithTheResolutionSuffixRemoved) {
    NSAutoreleasePool pool;
    put("ball.png", solidPNG(2, 2, {0, 0, 255, 255}));
    put("ball-hd.png", solidPNG(4, 4, {255, 0, 0, 255}));
    ccContentScaleFactor = 2.0f;
    CCTexture2D* hd = cache->addImage(at("ball-hd.png"));
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(cache->addImage(at("ball.png")), hd);
    EXPECT_EQ(cache->textureForKey(at("ball.png")), hd);
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{at("ball.png")});
    EXPECT_EQ(hd->resolutionType(), kCCResolutioniPhoneRetinaDisplay);
    EXPECT_EQ(hd->pixelsWide(), 4u) << "the -hd file was loaded";
    EXPECT_EQ(texel(readTexels(hd->name(), 4, 4), 4, 0, 0), (Texel{255, 0, 0, 255}));
}

TEST_F(TextureCache, PVRNamesGoToThePVRReaderWhateverTheirCase) {
    NSAutoreleasePool pool;
    Bytes texels(2 * 2 * 2, 0xFF);
    std::string path = put("Tiles.PVR.CCZ", makeCCZ(makePVR({2, 2, 0x10}, texels)));
    CCTexture2D* t = cache->addImage(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(cache->addPVRImage(path), t);
}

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
    LogCapture log;
    EXPECT_EQ(cache->addImage(at("later.png")), nullptr);
    EXPECT_TRUE(log.contains("later.png"));
    EXPECT_TRUE(cache->allKeys().empty());
    put("later.png", png);
    EXPECT_NE(cache->addImage(at("later.png")), nullptr);
}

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
    EXPECT_EQ(keyed->resolutionType(), kCCResolutionUnknown);
    expectPrecondition([&] { cache->addCGImage(nullptr, "k"); }, "TextureCache: image MUST not be nill");
}

TEST_F(TextureCache, RemovalKeepsWhatOthersStillHold) {
    CGImage image = solidImage(2, 2, {9, 9, 9, 255});
    CCTexture2D* held = nullptr;
    {
        NSAutoreleasePool pool;
        held = ns_retain(cache->addCGImage(&image, "held"));
        cache->addCGImage(&image, "free");
        cache->addCGImage(&image, "other");
    }
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"held"});
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"held"}) << "nothing more goes the second time";

    cache->removeTexture(held);
    EXPECT_EQ(cache->textureForKey("held"), nullptr);
    EXPECT_EQ(held->retainCount(), 1u);
    held->release();

    {
        NSAutoreleasePool pool;
        cache->addCGImage(&image, "x");
        cache->addCGImage(&image, "y");
    }
    cache->removeTextureForKey("x");
    cache->removeTextureForKey("");
    cache->removeTexture(nullptr);
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"y"});
    cache->removeAllTextures();
    EXPECT_TRUE(cache->allKeys().empty());
}

TEST_F(TextureCache, DumpAndDescription) {
    {
        NSAutoreleasePool pool;
        CGImage image = solidImage(256, 256, {1, 2, 3, 4});
        ASSERT_NE(cache->addCGImage(&image, "big"), nullptr);
    }
    LogCapture log;
    cache->dumpCachedTextureInfo();
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(log.lines[0],
                                 std::regex("engine: \"big\"\trc=1\tid=[0-9]+\t256 x 256\t@ 32 bpp =>\t256 KB")))
        << log.lines[0];
    EXPECT_EQ(log.lines[1], "engine: CCTextureCache dumpDebugInfo:\t1 textures,\tfor 256 KB (0.25 MB)");
    EXPECT_TRUE(std::regex_match(cache->description(),
                                 std::regex("<CCTextureCache = [0-9A-F]{8,} \\| num of textures =  1 \\| keys: \\(big\\)>")))
        << cache->description();
}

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
    expectPrecondition([] { (new CCTextureCache())->release(); }, "Attempted to allocate a second instance of a singleton.");
    r->release();

    CCTextureCache::purgeSharedTextureCache();
    EAGLContext::setCurrentContext(nullptr);
    expectPrecondition([] { CCTextureCache::sharedTextureCache(); }, "Do not initialize the TextureCache before the Director");
    EAGLContext::setCurrentContext(context);
    EXPECT_NE(CCTextureCache::sharedTextureCache(), nullptr) << "a failed creation leaves no half-made instance";
}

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

TEST_F(TextureCache, BackgroundLoadsCallBackOnTheMainQueueWithASharedTexture) {
    put("bg.png", solidPNG(4, 2, {10, 200, 30, 255}));
    put("bg2.png", solidPNG(2, 2, {50, 60, 70, 255}));
    Receiver* r = new Receiver();
    CCTexture2D* got = nullptr;
    bool called = false;
    bool missingCalled = false;
    CCTexture2D* missing = reinterpret_cast<CCTexture2D*>(1);
    std::thread::id blockThread;
    withMainContextReleased([&] {
        cache->addImageAsync(at("bg.png"), [&](CCTexture2D* texture) {
            called = true;
            got = ns_retain(texture);
            blockThread = std::this_thread::get_id();
        });
        cache->addImageAsync(at("bg2.png"), r, callfuncO_selector(Receiver::loaded));
        cache->addImageAsync(at("none.png"), [&](CCTexture2D* texture) {
            missingCalled = true;
            missing = texture;
        });
        EXPECT_FALSE(called) << "not before the main queue runs";
        ASSERT_TRUE(pumpUntil([&] { return called && r->called && missingCalled; }));
    });
    EXPECT_EQ(blockThread, std::this_thread::get_id());
    EXPECT_EQ(r->thread, std::this_thread::get_id());
    ASSERT_NE(got, nullptr);
    ASSERT_NE(r->got, nullptr);
    EXPECT_EQ(missing, nullptr) << "a failed load still calls back";
    EXPECT_EQ(cache->textureForKey(at("bg.png")), got);
    // Made in the loading context, drawn from the main one.
    EXPECT_EQ(texel(readTexels(got->name(), 4, 2), 4, 3, 1), (Texel{10, 200, 30, 255}));
    got->release();
    r->release();
}

TEST_F(TextureCache, BackgroundLoadWhoseContextCannotBeMadeCurrentCallsBackWithNil) {
    put("busy.png", solidPNG(2, 2, {1, 2, 3, 255}));
    // A context is current on one thread at a time: hold the loading context elsewhere.
    EAGLContext* aux = CCTextureCache::auxiliaryContext();
    ASSERT_NE(aux, nullptr);
    std::atomic<bool> ready{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    LogCapture log;
    bool called = false;
    bool answered = false;
    CCTexture2D* got = reinterpret_cast<CCTexture2D*>(1);
    withMainContextReleased([&] {
        std::thread holder([&] {
            holding = EAGLContext::setCurrentContext(aux);
            ready = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EAGLContext::setCurrentContext(nullptr);
        });
        while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (holding) {
            cache->addImageAsync(at("busy.png"), [&](CCTexture2D* texture) {
                called = true;
                got = texture;
            });
            answered = pumpUntil([&] { return called; });
        }
        release = true;
        holder.join();
    });
    ASSERT_TRUE(holding);
    ASSERT_TRUE(answered);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(log.contains("cannot make the loading GL context current"));
    EXPECT_EQ(cache->textureForKey(at("busy.png")), nullptr);
}
