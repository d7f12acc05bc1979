// The titles and hints of the mixing, bake and eating scenes read at a
// glance on every device: on the drawn frame, the letters show in their own
// fill colour (not drowned in their edge), and that fill stands out at least
// 3:1 (relative-luminance contrast) against whatever lies behind the letters
// (the awning's stripes, the hint bar). What lies behind is the frame drawn
// with the label hidden; the letters are the pixels that change with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "MakingSceneTestSupport.h"
#include "scenes/BakeCookieScene.h"
#include "scenes/EatCookieScene.h"
#include "scenes/MixingScene.h"

namespace {

double awningLinear(uint8_t c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}
double awningLuminance(const uint8_t* rgb) {
    return 0.2126 * awningLinear(rgb[0]) + 0.7152 * awningLinear(rgb[1]) + 0.0722 * awningLinear(rgb[2]);
}
double awningContrast(const uint8_t* a, const uint8_t* b) {
    const double la = awningLuminance(a), lb = awningLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
int awningColourDistance(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

struct AwningWords {
    const char* sceneKey;
    int tag;  // in the scene's world layer
    const char* text;
};

// What a label draws over what lies behind it.
struct LetterReading {
    int drawn = 0;          // pixels the label changes
    int fill = 0;           // of which show the fill colour
    int edge = 0;           // of which show the edge colour
    double lowContrast = 0;  // the fill against what lies behind those, near the worst
};

class AwningTitleContrast : public MakingSceneHarness, public ::testing::WithParamInterface<const char*> {
protected:
    harness::CapturedFrame frame() {
        harness::CapturedFrame f;
        EXPECT_TRUE(game.capturePixels(&f)) << game.lastError();
        return f;
    }

    bool read(CCLabelTTF* label, LetterReading* out) {
        if (!game.step(1)) return false;
        const harness::CapturedFrame with = frame();
        label->setVisible(false);
        if (!game.step(1)) return false;
        const harness::CapturedFrame behind = frame();
        label->setVisible(true);
        if (with.width == 0 || with.rgba.size() != behind.rgba.size()) return false;

        // The label's box in window pixels, with room for its edge.
        const float scale = float(with.width) / game.windowSize().width;
        const CGRect box = label->boundingBox();
        const CGPoint corner = label->parent()->convertToWorldSpace(box.origin);
        const CGPoint far = label->parent()->convertToWorldSpace(
            CGPointMake(box.origin.x + box.size.width, box.origin.y + box.size.height));
        const float margin = 6;
        const int x0 = std::max(0, int((corner.x - margin) * scale));
        const int x1 = std::min(with.width, int((far.x + margin) * scale));
        const int y0 = std::max(0, int((game.windowSize().height - far.y - margin) * scale));
        const int y1 = std::min(with.height, int((game.windowSize().height - corner.y + margin) * scale));

        const ccColor3B c = label->color();
        const uint8_t fill[3] = {c.r, c.g, c.b};
        // The edge, when there is one, is copies of the label behind it.
        ccColor3B e = c;
        if (label->children() && label->children()->count() > 0)
            if (auto* copy = dynamic_cast<CCLabelTTF*>(label->children()->objectAtIndex(0))) e = copy->color();
        const uint8_t edge[3] = {e.r, e.g, e.b};
        // The letters' own pixels: nearer the fill than the edge and than what lies behind.
        std::vector<int> letters;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* shown = with.pixel(x, y);
                const uint8_t* under = behind.pixel(x, y);
                if (awningColourDistance(shown, under) <= 24) continue;
                ++out->drawn;
                const int toFill = awningColourDistance(shown, fill), toUnder = awningColourDistance(shown, under);
                const int toEdge = e != c ? awningColourDistance(shown, edge) : 1 << 16;
                if (toEdge < toFill && toEdge < toUnder) ++out->edge;
                if (toFill >= toUnder || toFill >= toEdge) continue;
                letters.push_back(y * with.width + x);
            }
        out->fill = int(letters.size());
        if (letters.empty()) return true;
        // The fill as drawn: the letters' fullest pixels (a thin face is mostly
        // blended with its edge and the stripes).
        auto toFill = [&](int i) { return awningColourDistance(&with.rgba[size_t(i) * 4], fill); };
        std::sort(letters.begin(), letters.end(), [&](int a, int b) { return toFill(a) < toFill(b); });
        const uint8_t* drawnFill = &with.rgba[size_t(letters[letters.size() / 20]) * 4];
        std::vector<double> ratios;
        for (int i : letters) ratios.push_back(awningContrast(drawnFill, &behind.rgba[size_t(i) * 4]));
        // A stray pixel of the art behind may be darker or lighter than its stripes.
        std::sort(ratios.begin(), ratios.end());
        out->lowContrast = ratios[ratios.size() / 50];
        return true;
    }

    static CCLayer* worldLayerOf(const char* key) {
        if (auto* eat = scene<EatCookieScene>(key)) return eat->worldLayer();
        if (auto* making = scene<MakingScene>(key)) return making->worldLayer();
        return nullptr;
    }
};

const AwningWords kAwningWords[] = {
    {EatCookieScene::kSceneKey, 9, "let's"},
    {EatCookieScene::kSceneKey, 10, "eat!"},
    {EatCookieScene::kSceneKey, 11, "*tap to eat"},
    {MixingScene::kSceneKey, 15, "let's     it"},
    {MixingScene::kSceneKey, 16, "mix"},
    {MixingScene::kSceneKey, 17, "*drag the dough"},
    {MixingScene::kSceneKey, 18, "clockwise to mix"},
    {BakeCookieScene::kSceneKey, 10, "let's       it"},
    {BakeCookieScene::kSceneKey, 11, "bake"},
};

TEST_P(AwningTitleContrast, LettersShowTheirFillAtThreeToOneAgainstWhatLiesBehind) {
    ASSERT_TRUE(startGame(GetParam())) << game.lastError();
    std::string entered;
    for (const AwningWords& w : kAwningWords) {
        SCOPED_TRACE(::testing::Message() << w.sceneKey << " \"" << w.text << "\"");
        if (entered != w.sceneKey) {
            ASSERT_TRUE(game.changeScene(w.sceneKey)) << game.lastError();
            ASSERT_TRUE(game.step(2));
            entered = w.sceneKey;
        }
        CCLayer* world = worldLayerOf(w.sceneKey);
        ASSERT_NE(world, nullptr);
        auto* label = dynamic_cast<CCLabelTTF*>(world->getChildByTag(w.tag));
        ASSERT_NE(label, nullptr);
        LetterReading r;
        ASSERT_TRUE(read(label, &r));
        ASSERT_GT(r.drawn, 0) << "the label draws nothing";
        // A thin face under a wide edge reads in the edge's colour.
        EXPECT_LE(r.edge, r.fill) << "the letters show in their edge, not their fill";
        EXPECT_GE(r.lowContrast, 3.0) << "the fill is too close to what lies behind it";
    }
}

std::string awningDeviceName(const ::testing::TestParamInfo<const char*>& info) {
    const std::string name = info.param;
    return name == "phone-hd" ? "PhoneHd" : name == "phone" ? "Phone" : "Tablet";
}

INSTANTIATE_TEST_SUITE_P(Devices, AwningTitleContrast, ::testing::Values("phone", "phone-hd", "tablet"), awningDeviceName);

}  // namespace
