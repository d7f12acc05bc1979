// The share picture: window pixels as PNG in the user defaults, the stored
// cookie drawn when one is reopened, the newest share kept across a restart,
// and the previous picture kept when the read-back fails.
#include "EatingTestSupport.h"
#include "device/DeviceProfile.h"
#include "image/ImageDecoder.h"
#include "share/SharePhotoGenerator.h"

using namespace eatingfx;

namespace {

// A generator whose read-back always fails.
class FailingReadBack : public SharePhotoGenerator {
protected:
    std::optional<std::vector<uint8_t>> encodePicture(CCRenderTexture*) override { return std::nullopt; }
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
    static PlistValue::Bytes stored() { return defaults().objectForKey(SharePhotoGenerator::kDefaultsKey).asData(); }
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

TEST_F(SharePhotoGeneratorTest, AFailedReadBackKeepsThePreviousPicture) {
    launchGame();
    fill(root()->food(), kPlain);
    const PlistValue::Bytes first = share(root()->food());
    ASSERT_FALSE(first.empty());
    fill(root()->food(), kOther);
    LogCapture log;
    EXPECT_EQ(share(root()->food(), new FailingReadBack()), first);
    EXPECT_TRUE(log.contains("SharePhotoGenerator: the picture could not be read back"));
}

}  // namespace
