// The share picture: window pixels as PNG in the user defaults, the stored
// cookie drawn when one is reopened, the newest share kept across a restart,
// and the previous picture kept when the read-back or the encoding fails.
// Encoding runs on a worker: the main thread goes on meanwhile, readers get
// the new picture at once, and the newest share wins.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "EatingTestSupport.h"
#include "RunLoopPump.h"
#include "device/DeviceProfile.h"
#include "foundation/NSRunLoop.h"
#include "image/ImageDecoder.h"
#include "image/UIImage.h"
#include "share/SharePhotoGenerator.h"

using namespace eatingfx;

namespace {

// A generator whose read-back always fails.
class FailingReadBack : public SharePhotoGenerator {
protected:
    std::optional<Pixels> readPicture(CCRenderTexture*) override { return std::nullopt; }
};

// A generator whose encoding fails.
class FailingEncoder : public SharePhotoGenerator {
protected:
    std::optional<std::vector<uint8_t>> encodePicture(const Pixels&) override { return std::nullopt; }
};

// A generator whose encoding waits until the test lets it go, and tells
// whether it ran on the main thread.
class HeldEncoder : public SharePhotoGenerator {
public:
    void letGo() { gate_.set_value(); }
    std::atomic<bool> ranOnMainThread{false};

protected:
    std::optional<std::vector<uint8_t>> encodePicture(const Pixels& pixels) override {
        ranOnMainThread = ns::isMainThread();
        // The bound only keeps an encoder wrongly run on the main thread from hanging the test.
        if (gate_.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
        return SharePhotoGenerator::encodePicture(pixels);
    }

private:
    std::promise<void> gate_;
};

class SharePhotoGeneratorTest : public EatingTestBase {
protected:
    // One share run as the panel makes it; answers the stored bytes.
    PlistValue::Bytes share(Food* food, SharePhotoGenerator* generator = nullptr) {
        SharePhotoGenerator* g = generator ? generator : new SharePhotoGenerator();
        EXPECT_TRUE(g->init());
        g->setSceneManager(scenes());
        g->setFood(food);
        g->setConfig(root()->config());
        g->setUser(root()->userData());
        g->addCookieToShare();
        g->release();
        return stored();
    }
    // Starts a share whose encoding is held; the generator stays the caller's.
    HeldEncoder* startHeldShare(Food* food) {
        auto* g = new HeldEncoder();
        g->init();
        g->setSceneManager(scenes());
        g->setFood(food);
        g->setConfig(root()->config());
        g->setUser(root()->userData());
        EXPECT_TRUE(g->addCookieToShare());
        return g;
    }
    static PlistValue::Bytes stored() { return SharePhotoGenerator::storedPicture(); }
    static PlistValue::Bytes inDefaults() {
        return defaults().objectForKey(SharePhotoGenerator::kDefaultsKey).asData();
    }
    static CGImage decode(const PlistValue::Bytes& png) {
        CGImage image;
        EXPECT_TRUE(ns::decodePNG(png.data(), png.size(), image));
        return image;
    }
};

const CookieRecipe kPlain{1, 1, 0, 0, 0, {"1"}};
const CookieRecipe kOther{2, 2, 40, -20, 0, {"2", "1"}};

class SharePictureSizeTest : public SharePhotoGeneratorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SharePictureSizeTest, IsTheWindowInPixels) {
    ScopedDeviceProfile profile(*DeviceProfile::preset(GetParam()));
    launchGame();
    fill(root()->food(), kPlain);
    CGImage image = decode(share(root()->food()));
    CGSize points = director->winSize();
    float scale = director->contentScaleFactor();
    EXPECT_EQ(image.width, uint32_t(int(points.width) * scale));
    EXPECT_EQ(image.height, uint32_t(int(points.height) * scale));
    // Something was drawn: the background covers the centre.
    EXPECT_GT(image.pixels[(size_t(image.height / 2) * image.width + image.width / 2) * 4 + 3], 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SharePictureSizeTest, ::testing::Values("phone", "phone-hd", "tablet"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n == "phone-hd" ? std::string("phoneHD") : n;
                         });

TEST_F(SharePhotoGeneratorTest, AReopenedCookieIsSharedAsStored) {
    launchGame();
    Food* stored = storedCopy(kOther);
    root()->userData()->foodArray()->addObject(stored);
    fill(root()->food(), kPlain);

    scenes()->setCookieStorageIndex(-1);
    const PlistValue::Bytes made = share(root()->food());
    const PlistValue::Bytes storedAlone = share(stored);
    ASSERT_NE(made, storedAlone);

    scenes()->setCookieStorageIndex(0);
    EXPECT_EQ(share(root()->food()), storedAlone);
}

// The hand-back to the main thread holds the generator (and through it the
// scenes): dropped unrun by a cancelled run loop, it still lets go of it.
TEST_F(SharePhotoGeneratorTest, AHandBackDroppedUnrunLetsGoOfTheGenerator) {
    launchGame();
    fill(root()->food(), kPlain);
    HeldEncoder* g = startHeldShare(root()->food());
    g->letGo();
    EXPECT_TRUE(cancelUntil([&] { return g->retainCount() == 1; })) << g->retainCount();
    g->release();
}

TEST_F(SharePhotoGeneratorTest, TheNewestShareSurvivesARestart) {
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes first = share(root()->food());
    fill(root()->food(), kOther);
    const PlistValue::Bytes second = share(root()->food());
    ASSERT_NE(first, second);
    EXPECT_EQ(stored(), second);

    quit();
    launch();
    EXPECT_EQ(stored(), second);
}

TEST_F(SharePhotoGeneratorTest, TheNewestShareSurvivesARestartEvenWhileStillEncoding) {
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes first = share(root()->food());
    fill(root()->food(), kOther);
    HeldEncoder* held = startHeldShare(root()->food());
    held->letGo();
    held->release();
    quit();  // without a pass of the run loop: the picture may still be encoding
    launch();
    const PlistValue::Bytes second = stored();
    EXPECT_NE(second, first);
    EXPECT_TRUE(decode(second).isComplete());
}

TEST_F(SharePhotoGeneratorTest, AFailedReadBackOrEncodingKeepsThePreviousPicture) {
    struct Case {
        const char* name;
        std::function<SharePhotoGenerator*()> make;
        const char* logged;
    };
    const Case cases[] = {
        {"read-back", [] { return new FailingReadBack(); }, "SharePhotoGenerator: the picture could not be read back"},
        {"encoding", [] { return new FailingEncoder(); }, "SharePhotoGenerator: the picture could not be encoded"},
    };
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes first = share(root()->food());
    ASSERT_FALSE(first.empty());
    fill(root()->food(), kOther);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(share(root()->food(), c.make()), first);
        ASSERT_TRUE(pumpUntilIdle());
        EXPECT_EQ(inDefaults(), first);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST_F(SharePhotoGeneratorTest, EncodingRunsOffTheMainThreadAndReadersGetTheNewPictureAtOnce) {
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes first = share(root()->food());
    ASSERT_TRUE(pumpUntilIdle());
    fill(root()->food(), kOther);

    HeldEncoder* held = startHeldShare(root()->food());  // returns while the encoder waits
    EXPECT_EQ(inDefaults(), first) << "stored before it was encoded";
    // A reader right after the share (the album, the e-mail) waits for the new picture.
    std::thread([held] { held->letGo(); }).detach();
    const PlistValue::Bytes second = stored();
    EXPECT_FALSE(held->ranOnMainThread.load());
    EXPECT_NE(second, first);
    EXPECT_TRUE(decode(second).isComplete());
    EXPECT_EQ(inDefaults(), second);
    held->release();
}

// Readers of the picture itself (the e-mail, the tweet) get the newest share
// at once, without waiting for its encoding: the very pixels its PNG holds.
// A share whose encoding fails leaves them the picture stored before.
TEST_F(SharePhotoGeneratorTest, ThePictureItselfIsReadWithoutWaitingForItsEncoding) {
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes first = share(root()->food());
    ASSERT_TRUE(pumpUntilIdle());
    fill(root()->food(), kOther);

    HeldEncoder* held = startHeldShare(root()->food());
    UIImage* now = SharePhotoGenerator::storedImage();  // a wait would hold until the encoder's bound
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(inDefaults(), first) << "read before it was encoded";
    held->letGo();
    const CGImage encoded = decode(stored());
    EXPECT_EQ(now->CGImage().width, encoded.width);
    EXPECT_EQ(now->CGImage().height, encoded.height);
    EXPECT_EQ(now->scale(), 1.0f);
    EXPECT_TRUE(now->CGImage().pixels == encoded.pixels) << "not the picture its PNG holds";
    EXPECT_FALSE(now->CGImage().pixels == decode(first).pixels);
    held->release();

    fill(root()->food(), kPlain);
    share(root()->food(), new FailingEncoder());
    ASSERT_TRUE(pumpUntilIdle());
    UIImage* afterFailure = SharePhotoGenerator::storedImage();
    ASSERT_NE(afterFailure, nullptr);
    EXPECT_TRUE(afterFailure->CGImage().pixels == encoded.pixels) << "the failed share's picture is shown";
}

TEST_F(SharePhotoGeneratorTest, ASecondShareReplacesTheFirstWhoseEncodingIsStillRunning) {
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes plain = share(root()->food());
    fill(root()->food(), kOther);
    const PlistValue::Bytes other = share(root()->food());
    ASSERT_NE(plain, other);

    fill(root()->food(), kOther);
    HeldEncoder* firstShare = startHeldShare(root()->food());
    fill(root()->food(), kPlain);
    HeldEncoder* secondShare = startHeldShare(root()->food());
    secondShare->letGo();
    firstShare->letGo();
    EXPECT_EQ(stored(), plain);
    // The hand-backs of both, whichever runs last, leave the second in place.
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(inDefaults(), plain);
    firstShare->release();
    secondShare->release();
}

}  // namespace
