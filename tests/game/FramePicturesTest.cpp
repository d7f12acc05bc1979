// Sprites and picture items cut from a sheet's frames: the item's anchor as
// its owner asks, its action, and the soft failure of a missing frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AssetManagerTestSupport.h"
#include "CCMenuItem.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureCache.h"
#include "device/DeviceProfile.h"
#include "image/PngWriter.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/FramePictures.h"

namespace {

using namespace assetfx;

// Fixture: writes a 20×10 PNG, lists it in the catalogue as "sheet", and registers two frames cut
// from that one texture, sized differently so the tests can tell which frame a sprite shows.
class FramePicturesTest : public AssetGLTest {
protected:
    void SetUp() override {
        AssetGLTest::SetUp();
        folders->writeCatalogue({{"sheet", "", "sheet.png"}});
        // 20 × 10 pixels × 4 channels = 800 bytes, all 255, so every pixel is opaque white.
        std::vector<uint8_t> rgba(size_t(20) * 10 * 4, 255);
        const std::string path = (folders->bundle / "sheet.png").string();
        ASSERT_TRUE(ns::writePNG(path, 20, 10, rgba.data()));
        loadManager(512);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
        CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
        // Both frames start at the texture's origin; only their sizes (6×4 for "up", 8×2 for
        // "down") set them apart.
        frames->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 6, 4)), "up.png");
        frames->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 8, 2)), "down.png");
    }
    ScopedDeviceProfile device{DeviceProfile::phone()};
};

// The owner's flag picks the anchor for every item it makes: false gives the centre (0.5, 0.5),
// true the corner (0, 0).
TEST_F(FramePicturesTest, ItemsKeepTheirCentreOrSitOnTheirCornerAsTheOwnerAsks) {
    struct Case {
        bool cornerItems;
        CGPoint anchor;
    } cases[] = {{false, {0.5f, 0.5f}}, {true, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cornerItems ? "corner" : "centre");
        const FramePictures pictures("Owner", "sheet", c.cornerItems);
        int taps = 0;
        CCMenuItemSprite* item = pictures.item("up", [&](NSObject*) { ++taps; });
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->anchorPoint(), c.anchor);
        // Activating the item must call the given action exactly once.
        item->activate();
        EXPECT_EQ(taps, 1);
        ASSERT_NE(pictures.item("up"), nullptr) << "an item without an action";
    }
}

// Only "sheet" is in the catalogue, so these frames come from the sheet named in the call, not
// from the owner's "other".
TEST_F(FramePicturesTest, AnItemMayShowAnotherFrameWhenSelected) {
    const FramePictures pictures("Owner", "other", true);
    CCMenuItemSprite* item = pictures.item("sheet", "up", "down", nullptr);
    ASSERT_NE(item, nullptr);
    auto* normal = dynamic_cast<CCSprite*>(item->normalImage());
    auto* selected = dynamic_cast<CCSprite*>(item->selectedImage());
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(selected, nullptr);
    // Texture sizes identify the source: 6×4 means "up" is the normal image, 8×2 means "down" is
    // the selected one.
    EXPECT_EQ(normal->textureRect().size, CGSizeMake(6, 4));
    EXPECT_EQ(selected->textureRect().size, CGSizeMake(8, 2));
}

TEST_F(FramePicturesTest, AMissingFrameGivesNothingAndSaysWhoseAndWhich) {
    const FramePictures pictures("Owner", "sheet", true);
    LogCapture log;
    EXPECT_EQ(pictures.sprite("gone"), nullptr);
    EXPECT_TRUE(log.contains("Owner: no frame gone of sheet"));
    EXPECT_EQ(pictures.item("gone", [](NSObject*) {}), nullptr);
    // A missing selected frame is enough to give no item, even though the normal frame "up"
    // exists.
    EXPECT_EQ(pictures.item("sheet", "up", "gone", nullptr), nullptr) << "the selected frame is missing";
    // After the failed lookups, an existing frame still gives a sprite.
    EXPECT_NE(pictures.sprite("up"), nullptr);
}

}  // namespace
