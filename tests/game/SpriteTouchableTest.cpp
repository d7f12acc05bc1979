// Touchable sprites on a headless view: built from catalogue entries in all
// their forms, hit-tested against their node-space rectangle when taps come
// through the shared TouchHandler, double taps, joining and leaving, the
// content size that follows the scale, and the placement of flipped sprites.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AssetManagerTestSupport.h"
#include "CCScheduler.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureCache.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "assets/Asset.h"
#include "device/DeviceProfile.h"
#include "image/PngWriter.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/TouchHandler.h"
#include "ui/UITouch.h"

using namespace assetfx;

namespace {

// Logs every report as "<event> <sprite tag>[ x,y]".
class SpriteRecorder : public CCSpriteTouchableTouchDelegate,
                       public CCSpriteTouchableLocationDelegate,
                       public CCSpriteTouchableMissDelegate,
                       public CCSpriteTouchableDoubleTapDelegate {
public:
    // Logs "touched <tag>" first and only then runs the optional onTouch hook, so a test can act
    // in the middle of a dispatch and still find this entry already in the log.
    void _didTouchSprite(CCSpriteTouchable* s) override {
        add("touched", s);
        if (onTouch) onTouch(s);
    }
    // The GL point is streamed as plain floats, so whole values print without decimals: a tap at
    // GL (150, 50) on sprite 2 logs "touched-at 2 150,50".
    void _didTouchSprite(CCSpriteTouchable* s, CGPoint gl) override {
        std::ostringstream at;
        at << " " << gl.x << "," << gl.y;
        add("touched-at", s, at.str());
    }
    void _didNotTouchSprite(CCSpriteTouchable* s) override { add("missed", s); }
    void _didDoubleTapSprite(CCSpriteTouchable* s) override { add("double", s); }

    // All sprites sharing this recorder append here in delivery order, and the tests compare whole
    // vectors, so both order and count matter.
    std::vector<std::string> log;
    // Empty unless a test sets it; it runs inside the dispatch, after the "touched" entry is
    // logged.
    std::function<void(CCSpriteTouchable*)> onTouch;

private:
    // Builds "<event> <tag>" with std::to_string, then appends extra unchanged, so extra must
    // carry its own leading space.
    void add(const char* event, CCSpriteTouchable* s, const std::string& extra = "") {
        log.push_back(std::string(event) + " " + std::to_string(s->tag()) + extra);
    }
};

// Answers nothing at all.
class SilentSpriteDelegate : public CCSpriteTouchableDelegate {};

class SpriteTouchableTest : public AssetGLTest {
protected:
    // The base SetUp runs first. The shared TouchHandler is then purged and loaded anew, so no
    // delegate queued in an earlier test is still registered.
    void SetUp() override {
        AssetGLTest::SetUp();
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->setDispatchEvents(true);
        TouchHandler::purgeSharedInstance();
        handler = TouchHandler::sharedInstance();
        handler->load();
    }
    // Undoes SetUp in reverse order: the shared handler is purged before the base tears down.
    void TearDown() override {
        TouchHandler::purgeSharedInstance();
        AssetGLTest::TearDown();
    }

    // A w x h picture in the bundle; answers its path.
    std::string picture(const std::string& name, int w, int h) {
        // Four bytes per pixel, all 255. The width is cast to size_t before multiplying so the
        // product is computed in size_t.
        std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
        std::string path = (folders->bundle / name).string();
        // EXPECT rather than ASSERT: a failed write marks the test failed but the path is still
        // returned.
        EXPECT_TRUE(ns::writePNG(path, w, h, rgba.data()));
        return path;
    }
    // A catalogue entry made by hand.
    Asset* asset(const std::string& key, int32_t bits, float scale, const std::string& path) {
        // The entry gets its scale and file path set directly, so the sprite is built without
        // consulting any catalogue.
        Asset* a = Asset::assetWithAssetKey(key, bits);
        a->setScale(scale);
        a->setFilePath(path);
        return a;
    }
    // The file name carries the size, so pictures of different sizes never overwrite one another.
    // Calls with the same size rewrite the same file.
    CCSpriteTouchable* sprite(int tag, CGPoint at, float scale = 1, int w = 40, int h = 40) {
        std::string name = "pic" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        CCSpriteTouchable* s = CCSpriteTouchable::spriteWithAsset(asset("pic", 1, scale, picture(name, w, h)));
        // gtest's ASSERT macros need a void function, so only EXPECT is usable here.
        EXPECT_NE(s, nullptr);
        s->setTag(tag);
        s->setPosition(at);
        return s;
    }

    // Taps through the dispatcher at a GL point (the view is 480 points high).
    void tapGL(float x, float y) {
        // UIKit-style y grows downward in a 480-point view, so GL (150, 50) is sent as (150, 430).
        auto* t = new UITouch(nullptr, CGPointMake(x, 480 - y), 0);
        // Begin and end at the same point make one tap. The touch is released only after both
        // calls.
        dispatcher->touchesBegan({t}, nullptr);
        dispatcher->touchesEnded({t}, nullptr);
        t->release();
    }
    // The same flip without any dispatch, for calling a sprite's tap methods directly.
    static CGPoint ui(float x, float y) { return CGPointMake(x, 480 - y); }
    // Advances the shared scheduler's clock, which is what separates taps in time.
    void wait(float seconds) { CCScheduler::sharedScheduler()->tick(seconds); }

    CCTouchDispatcher* dispatcher = nullptr;
    TouchHandler* handler = nullptr;
    SpriteRecorder recorder;
};

}  // namespace

// Every sprite with a delegate reports on every tap, hit or miss, in the order the delegates were
// set. With 40 x 40 sprites, GL (150, 50) falls inside only sprite 2 (130..170, 30..70), and (260,
// 60) falls inside only sprite 3 (230..270, 30..70). A hit logs "touched" before "touched-at".
TEST_F(SpriteTouchableTest, EachSpriteReportsWhetherTheTapHitIt) {
    CCSpriteTouchable* sprites[] = {sprite(1, {50, 50}), sprite(2, {150, 50}), sprite(3, {250, 50})};
    sprites[2]->setVisible(false);  // hidden and in no scene: still tested
    for (CCSpriteTouchable* s : sprites) s->setDelegate(&recorder);

    tapGL(150, 50);
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"missed 1", "touched 2", "touched-at 2 150,50", "missed 3"}));
    recorder.log.clear();
    tapGL(260, 60);
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"missed 1", "missed 2", "touched 3", "touched-at 3 260,60"}));
}

TEST_F(SpriteTouchableTest, TheHitRectangleIsTheContentSizeUnscaledInNodeSpace) {
    // 50 x 40 at scale 2, centred on (100, 100): node space (0..50, 0..40)
    // maps to GL x 0..100, y 20..100.
    CCSpriteTouchable* s = sprite(1, {100, 100}, 2, 50, 40);
    // contentSize is the picture times the scale (50 x 2, 40 x 2), while hitRect stays in unscaled
    // picture units.
    EXPECT_EQ(s->contentSize(), CGSizeMake(100, 80));
    EXPECT_EQ(s->hitRect(), CGRectMake(0, 0, 50, 40));
    s->setDelegate(&recorder);

    struct Probe {
        CGPoint gl;
        bool inside;
    } probes[] = {{{0, 20}, true},  {{1, 21}, true},   {{99, 99}, true},  {{100, 50}, false},
                  {{50, 19}, false}, {{50, 100}, false}, {{-1, 50}, false}, {{60, 30}, true}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.gl.x << "," << p.gl.y);
        recorder.log.clear();
        // Calls the sprite directly with a UI point, bypassing the dispatcher, so only this sprite
        // reports.
        s->_didTapLocation(ui(p.gl.x, p.gl.y));
        // ASSERT guards the log[0] access. Only the first entry is checked, because a hit also
        // adds "touched-at".
        ASSERT_FALSE(recorder.log.empty());
        // The rectangle includes its lower-left edge and excludes its upper-right one. GL (0, 20)
        // maps to node (0, 0) and is inside; (100, 50) maps to node x 50 and (50, 100) to node y
        // 40, both outside; (50, 19) maps to node y -0.5, also outside.
        EXPECT_EQ(recorder.log[0], p.inside ? "touched 1" : "missed 1");
    }
    // GL (100, 100) lands exactly on the excluded corner (50, 40), consistent with (99, 99) still
    // hitting.
    EXPECT_EQ(TouchHandler::convertTouchToNodeSpace(ui(100, 100), s), CGPointMake(50, 40));
}

namespace {
// armed selects whether the first tap lands inside the sprite. inside selects where the double tap
// lands. reports and armedAfter are what the sprite must log and keep afterwards.
struct DoubleTapCase {
    const char* name;
    bool armed;
    bool inside;
    std::vector<std::string> reports;
    bool armedAfter;
};

// Lets gtest print each parameter by its name in failure messages.
void PrintTo(const DoubleTapCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class SpriteTouchableDoubleTaps : public SpriteTouchableTest, public ::testing::WithParamInterface<DoubleTapCase> {};

// A double tap is reported only when the sprite is armed and the tap is inside. Inside but
// unarmed, it comes out as a plain "touched". Outside, it is always "missed", and an armed sprite
// stays armed. Any double tap inside leaves the sprite disarmed.
TEST_P(SpriteTouchableDoubleTaps, CountOnlyAfterATapInside) {
    const DoubleTapCase& c = GetParam();
    CCSpriteTouchable* s = sprite(1, {100, 100});
    s->setDelegate(&recorder);
    // UI (100, 100) is the sprite's centre; UI (300, 300) lies far outside its 80..120 box.
    s->_didTapLocation(c.armed ? ui(100, 100) : ui(300, 300));
    ASSERT_EQ(s->isDoubleTapEnabled(), c.armed);
    recorder.log.clear();

    // UI (110, 90) is inside the 80..120 box; (10, 10) is not.
    s->_didDoubleTapLocation(c.inside ? ui(110, 90) : ui(10, 10));
    EXPECT_EQ(recorder.log, c.reports);
    EXPECT_EQ(s->isDoubleTapEnabled(), c.armedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteTouchableDoubleTaps,
    ::testing::Values(DoubleTapCase{"ArmedInside", true, true, {"double 1"}, false},
                      DoubleTapCase{"UnarmedInside", false, true, {"touched 1"}, false},
                      DoubleTapCase{"ArmedOutside", true, false, {"missed 1"}, true},
                      DoubleTapCase{"UnarmedOutside", false, false, {"missed 1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two taps inside, 0.2 s apart, give the full report for the first tap and only "double 1" for the
// second.
TEST_F(SpriteTouchableTest, TwoQuickTapsInsideReportADoubleTap) {
    CCSpriteTouchable* s = sprite(1, {100, 100});
    s->setDelegate(&recorder);
    wait(1.0f);
    tapGL(100, 100);
    wait(0.2f);
    tapGL(105, 95);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"touched 1", "touched-at 1 100,100", "double 1"}));
}

TEST_F(SpriteTouchableTest, ADelegateSetTwiceHearsEveryTapTwice) {
    CCSpriteTouchable* s = sprite(1, {100, 100});
    s->setDelegate(&recorder);
    s->setDelegate(&recorder);
    // Setting the same delegate twice queues it twice, so every report below arrives as an
    // identical pair.
    EXPECT_EQ(handler->toAddDelegateCount(), 2u);
    tapGL(100, 100);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"touched 1", "touched-at 1 100,100", "touched 1",
                                                      "touched-at 1 100,100"}));
}

// A delegate that answers no report still has the sprite keep its double-tap state.
TEST_F(SpriteTouchableTest, ReportsOnlyWhatTheDelegateAnswers) {
    // Implements none of the report interfaces, yet a tap inside still arms the sprite and a tap
    // outside disarms it.
    SilentSpriteDelegate silent;
    CCSpriteTouchable* s = sprite(1, {100, 100});
    s->setDelegate(&silent);
    tapGL(100, 100);
    EXPECT_TRUE(s->isDoubleTapEnabled());
    tapGL(300, 300);
    EXPECT_FALSE(s->isDoubleTapEnabled());
}

TEST_F(SpriteTouchableTest, LeavesTheHandlerWithANullDelegateOrAtCleanup) {
    CCSpriteTouchable* a = sprite(1, {100, 100});
    CCSpriteTouchable* b = sprite(2, {200, 100});
    a->setDelegate(&recorder);
    b->setDelegate(&recorder);
    // A tap at GL (0, 0) hits neither sprite. It only lets the two queued delegates join, which is
    // why the count reads 2 only afterwards.
    tapGL(0, 0);
    EXPECT_EQ(handler->delegateCount(), 2u);

    // A null delegate and cleanup both queue a removal, and cleanup also clears the delegate. The
    // removal takes effect on the next tap, which reports to neither sprite and leaves the handler
    // with no delegates.
    a->setDelegate(nullptr);
    b->cleanup();
    EXPECT_EQ(b->delegate(), nullptr);
    EXPECT_EQ(handler->toDeleteDelegateCount(), 2u);
    recorder.log.clear();
    tapGL(100, 100);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(handler->delegateCount(), 0u);
}

TEST_F(SpriteTouchableTest, ASpriteRemovedWhileATapIsDispatchedLivesUntilTheWalkEnds) {
    // The layer owns first, so removeChild with cleanup true can clean it up in the middle of the
    // dispatch.
    CCNode* layer = CCNode::node();
    CCSpriteTouchable* first = sprite(1, {100, 100});
    CCSpriteTouchable* second = sprite(2, {100, 100});
    layer->addChild(first);
    first->setDelegate(&recorder);
    second->setDelegate(&recorder);
    // Removes first from inside its own "touched" report. Its "touched-at" never arrives, but
    // second still gets both reports.
    recorder.onTouch = [&](CCSpriteTouchable* s) {
        if (s == first) layer->removeChild(first, true);
    };
    tapGL(100, 100);
    // Cleaned up, the first has no delegate left for its second report; the walk goes on.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"touched 1", "touched 2", "touched-at 2 100,100"}));
    EXPECT_EQ(handler->toDeleteDelegateCount(), 1u);
    // Cleared so the flushing tap below does not run the removal again.
    recorder.onTouch = nullptr;
    tapGL(0, 0);
    // The queued removal took effect on the tap at GL (0, 0), leaving only second registered.
    EXPECT_EQ(handler->delegateCount(), 1u);
}

// Content size follows the scale; the hit rectangle stays the picture's rectangle.
TEST_F(SpriteTouchableTest, ContentSizeIsTheDisplayedSize) {
    CCSpriteTouchable* s = sprite(1, {100, 100}, 2, 50, 40);
    // setScale recomputes the content size: 50 x 40 at scale 1, 200 x 160 at scale 4.
    s->setScale(1);
    EXPECT_EQ(s->contentSize(), CGSizeMake(50, 40));
    s->setScale(4);
    EXPECT_EQ(s->contentSize(), CGSizeMake(200, 160));
    EXPECT_EQ(s->hitRect(), CGRectMake(0, 0, 50, 40));

    // An action scales through setScaleX/Y: while animating the size follows it.
    s->setIsAnimating(true);
    // While animating, the size follows scaleX alone: width 50 x 3 = 150, height still 40 x 4 =
    // 160. hitRect now equals that size, while contentSize_ keeps the last setScale result.
    s->setScaleX(3);
    EXPECT_EQ(s->contentSize(), CGSizeMake(150, 160));
    EXPECT_EQ(s->hitRect(), CGRectMake(0, 0, 150, 160));
    EXPECT_EQ(s->contentSize_, CGSizeMake(200, 160));  // what the sprite's own layout uses
    // Leaving the animation brings contentSize back to the stored 200 x 160.
    s->setIsAnimating(false);
    EXPECT_EQ(s->contentSize(), CGSizeMake(200, 160));
}

namespace {
// bits are the asset's density flags and device is the resolution set before the sprite is built.
struct PlacementCase {
    const char* name;
    int32_t bits;
    int32_t device;
    bool flipped;
    bool animating;
    CGPoint expected;  // for (100, 200) and a 40 x 20 content size
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class SpriteTouchablePlacement : public SpriteTouchableTest, public ::testing::WithParamInterface<PlacementCase> {};

// A flipped sprite whose file density differs from the device is shifted by a fraction of its 40 x
// 20 content size. On a standard phone, a high-density file moves by +1/4, (100, 200) to (110,
// 205), even while animating. On a high-density phone, a standard file moves by -1/2, to (80,
// 190), but not while animating. absolutePosition always keeps the point as given.
TEST_P(SpriteTouchablePlacement, FlippedSpritesOfTheOtherDensityMove) {
    const PlacementCase& c = GetParam();
    // Set before the sprite is created.
    AssetManager::sharedInstance()->setDeviceResolution(c.device);
    // Scale 1, so the content size equals the 40 x 20 picture.
    CCSpriteTouchable* s = CCSpriteTouchable::spriteWithAsset(asset("pic", c.bits, 1, picture("p.png", 40, 20)));
    ASSERT_NE(s, nullptr);
    s->setFlipX(c.flipped);
    s->setIsAnimating(c.animating);
    // Set last, so the flip and animating state are already in place when the position is applied.
    s->setPosition(CGPointMake(100, 200));
    EXPECT_EQ(s->position(), c.expected);
    EXPECT_EQ(s->absolutePosition(), CGPointMake(100, 200));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteTouchablePlacement,
    ::testing::Values(
        PlacementCase{"HdFileOnStandardPhone", kAssetHighDensityFile, kAssetDeviceStandardPhone, true, false, {110, 205}},
        PlacementCase{"HdFileOnStandardPhoneAnimating", kAssetHighDensityFile, kAssetDeviceStandardPhone, true, true,
                      {110, 205}},
        PlacementCase{"HdFileOnStandardPhoneUnflipped", kAssetHighDensityFile, kAssetDeviceStandardPhone, false,
                      false, {100, 200}},
        PlacementCase{"StandardFileOnHdPhone", kAssetStandardFile, kAssetDeviceHighDensityPhone, true, false, {80, 190}},
        PlacementCase{"StandardFileOnHdPhoneAnimating", kAssetStandardFile, kAssetDeviceHighDensityPhone, true, true,
                      {100, 200}},
        PlacementCase{"BothFilesOnHdPhone", kAssetStandardFile | kAssetHighDensityFile, kAssetDeviceHighDensityPhone,
                      true, false, {100, 200}},
        PlacementCase{"StandardFileOnStandardPhone", kAssetStandardFile, kAssetDeviceStandardPhone, true, false,
                      {100, 200}},
        PlacementCase{"HdFileOnHdPhone", kAssetHighDensityFile, kAssetDeviceHighDensityPhone, true, false, {100, 200}},
        PlacementCase{"HdFileOnTablet", kAssetHighDensityFile, kAssetDeviceTablet, true, false, {100, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteTouchableTest, BuildsFromKeysFramesAndTextures) {
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    // Two entries; menuScene is the one an unknown key falls back to below.
    folders->writeCatalogue({{"pic", "", "pic.png"}, {"menuScene", "", "menuScene.png"}});
    std::string path = picture("pic.png", 20, 10);
    picture("menuScene.png", 4, 4);
    loadManager(512);  // a standard-only picture on a high-density phone: scale 2
    Asset* pic = AssetManager::getAssetWithKey("pic");
    ASSERT_NE(pic, nullptr);
    ASSERT_FLOAT_EQ(pic->scale(), 2.0f);

    // Loaded from the same file the catalogue names, so every form below is expected to share this
    // texture.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Stored as "part.png" but asked for as "part". The ".png" suffix is added at lookup, as the
    // "noSuchFrame.png" message shows. "sheetPart" is found through the batch-node form with no
    // suffix.
    frames->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 6, 4)), "part.png");
    frames->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 8, 2)), "sheetPart");

    LogCapture log;
    struct Form {
        const char* name;
        CCSpriteTouchable* sprite;
        CGSize rect;
    } forms[] = {
        {"file", CCSpriteTouchable::spriteWithAssetKey("pic"), {20, 10}},
        {"frame", CCSpriteTouchable::spriteWithAssetKey("pic", "part"), {6, 4}},
        {"batch frame", CCSpriteTouchable::spriteWithAssetKeyFromBatchNode("pic", "sheetPart"), {8, 2}},
        {"texture", CCSpriteTouchable::spriteWithAssetKey("pic", texture), {20, 10}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.sprite, nullptr);
        EXPECT_EQ(f.sprite->asset(), pic);
        EXPECT_EQ(f.sprite->texture(), texture);
        EXPECT_FLOAT_EQ(f.sprite->scale(), 2.0f);
        EXPECT_EQ(f.sprite->textureRect().size, f.rect);
        // Each form keeps its own texture rectangle, and its content size is that rectangle times
        // the entry's scale of 2.
        EXPECT_EQ(f.sprite->contentSize(), CGSizeMake(f.rect.width * 2, f.rect.height * 2));
    }
    // Building from the file logs "filepath" followed by the path.
    EXPECT_TRUE(log.contains("filepath" + path));

    // An unknown key takes the fallback picture.
    CCSpriteTouchable* fallback = CCSpriteTouchable::spriteWithAssetKey("noSuchKey");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->asset()->key(), "menuScene");

    // An unknown frame name gives no sprite at all rather than the fallback.
    EXPECT_EQ(CCSpriteTouchable::spriteWithAssetKey("pic", "noSuchFrame"), nullptr);
    EXPECT_TRUE(log.contains("no sprite frame named noSuchFrame.png"));
}

// With an empty catalogue there is neither the key nor a fallback, so every constructor gives
// null.
TEST_F(SpriteTouchableTest, NoAssetGivesNothing) {
    loadManager(512);  // an empty catalogue: no key, no fallback
    EXPECT_EQ(CCSpriteTouchable::spriteWithAssetKey("pic"), nullptr);
    EXPECT_EQ(CCSpriteTouchable::spriteWithAsset(nullptr), nullptr);
    EXPECT_EQ(CCSpriteTouchable::spriteWithAssetKey("pic", "frame"), nullptr);
    EXPECT_EQ(CCSpriteTouchable::spriteWithAssetKey("pic", static_cast<CCTexture2D*>(nullptr)), nullptr);
    // "gone.png" is never written, so even a hand-made entry yields no sprite.
    EXPECT_EQ(CCSpriteTouchable::spriteWithAsset(asset("gone", 1, 1, (folders->bundle / "gone.png").string())),
              nullptr);
}
