// The making scenes' common layout by device class and language (one family
// of scenes each: the choosers, the mixing and the bake scene), and the
// background by memory.
#include <gtest/gtest.h>

#include "scenes/MakingSceneLayout.h"

namespace {

// One expected layout per scene kind, device class and language.
struct LayoutRow {
    const char* name;
    MakingSceneKind kind;
    int deviceClass;
    bool chinese;
    int title1, title2;
    CGSize labelBox;
    float labelSize;
    CGPoint next;  // {} for the mixing and bake scenes, which have no next button
    CGPoint backArrow, backLabel;
};

// Makes gtest print a row by its name.
void PrintTo(const LayoutRow& r, std::ostream* os) { *os << r.name; }

class MakingLayout : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(MakingLayout, FollowsSceneDeviceAndLanguage) {
    const LayoutRow& r = GetParam();
    MakingDevice device;
    device.deviceClass = r.deviceClass;
    device.chinese = r.chinese;
    // Computes the layout straight from the device description, without a running game.
    MakingSceneLayout l = MakingSceneLayout::forScene(r.kind, device);
    EXPECT_EQ(l.fontSize1, r.title1);
    EXPECT_EQ(l.fontSize2, r.title2);
    EXPECT_EQ(l.buttonLabelBox, r.labelBox);
    EXPECT_FLOAT_EQ(l.buttonLabelSize, r.labelSize);
    // Mixing and bake have no next button, so their next point is skipped.
    if (r.kind != MakingSceneKind::Mixing && r.kind != MakingSceneKind::Bake) {
        EXPECT_FLOAT_EQ(l.next.x, r.next.x);
        EXPECT_FLOAT_EQ(l.next.y, r.next.y);
    }
    EXPECT_FLOAT_EQ(l.backArrow.x, r.backArrow.x);
    EXPECT_FLOAT_EQ(l.backArrow.y, r.backArrow.y);
    EXPECT_FLOAT_EQ(l.backLabel.x, r.backLabel.x);
    EXPECT_FLOAT_EQ(l.backLabel.y, r.backLabel.y);
}

// Tablet multiplier. For example, next {180 * r, 210 * r} works out to {378, 441}.
constexpr float r = 2.1f;
using K = MakingSceneKind;

INSTANTIATE_TEST_SUITE_P(
    Rows, MakingLayout,
    ::testing::Values(
        LayoutRow{"DoughPhone", K::Dough, 1, false, 17, 23, {100, 30}, 16, {150, 190}, {-160, -85},
                  {-172, -92}},
        LayoutRow{"DoughPhoneChinese", K::Dough, 1, true, 17, 23, {100, 40}, 16, {240, 190}, {-160, -85},
                  {-172, -92}},
        LayoutRow{"DoughHighResolutionPhone", K::Dough, 2, false, 17, 23, {100, 30}, 16, {150, 190},
                  {-160, -85}, {-172, -92}},
        LayoutRow{"DoughTablet", K::Dough, 3, false, 40, 50, {210, 65}, 35, {180 * r, 210 * r},
                  {-190 * r, -85 * r}, {-190 * r, -90 * r}},
        LayoutRow{"DoughTabletChinese", K::Dough, 3, true, 37, 37, {210, 80}, 30, {180 * r, 210 * r},
                  {-190 * r, -85 * r}, {-190 * r, -90 * r}},
        LayoutRow{"MixingPhone", K::Mixing, 2, false, 30, 21, {100, 30}, 16, {}, {-160, -120},
                  {-170, -125}},
        LayoutRow{"MixingPhoneChinese", K::Mixing, 1, true, 30, 13, {100, 40}, 16, {},
                  {-160, -120}, {-170, -125}},
        LayoutRow{"MixingTablet", K::Mixing, 3, false, 55, 50, {210, 65}, 35, {},
                  {-190 * r, -120 * r}, {-190 * r, -125 * r}},
        LayoutRow{"BakePhone", K::Bake, 2, false, 30, 25, {100, 30}, 16, {}, {-160, -120},
                  {-170, -127}},
        LayoutRow{"BakePhoneChinese", K::Bake, 2, true, 30, 20, {100, 40}, 16, {},
                  {-160, -120}, {-170, -127}},
        LayoutRow{"BakeTabletChinese", K::Bake, 3, true, 55, 60, {210, 80}, 35, {},
                  {-190 * r, -130 * r}, {-190 * r, -135 * r}}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

// Only class 3 stretches the background: 1.2 × 1.067 with large memory and exactly double, 2.4 ×
// 2.134, without it. Classes 1 and 2 stay at 1.
TEST(MakingLayoutBackground, IsStretchedOnTabletsMoreWithLittleMemory) {
    struct Row {
        int deviceClass;
        bool largeMemory;
        float x, y;
    } rows[] = {{3, true, 1.2f, 1.067f}, {3, false, 2.4f, 2.134f}, {2, false, 1, 1}, {1, true, 1, 1}};
    for (const Row& row : rows) {
        MakingDevice device;
        device.deviceClass = row.deviceClass;
        device.largeMemory = row.largeMemory;
        MakingSceneLayout l = MakingSceneLayout::forScene(MakingSceneKind::Dough, device);
        EXPECT_FLOAT_EQ(l.backgroundScaleX, row.x) << row.deviceClass << " " << row.largeMemory;
        EXPECT_FLOAT_EQ(l.backgroundScaleY, row.y) << row.deviceClass << " " << row.largeMemory;
    }
}

// The ribbon's two bands hold the title lines, one over the other, inside its
// body and clear of the arrows at its ends, at the phone's and the tablet's size.
TEST(MakingLayoutTitles, LinesStayOnTheirBandsOfTheRibbon) {
    // Banners at the phone's and the tablet's ribbon positions, as used by the captions test.
    for (CGRect banner : {CGRectMake(0, 125, 320, 60), CGRectMake(0, 250, 768, 144)}) {
        SCOPED_TRACE(banner.size.width);
        const CGRect body = MakingSceneLayout::ribbonBody(banner);
        const CGRect first = MakingSceneLayout::titleBand(0, banner), second = MakingSceneLayout::titleBand(1, banner);
        for (const CGRect& band : {first, second}) {
            EXPECT_GE(CGRectGetMinY(band), CGRectGetMinY(body) - 0.01f);
            EXPECT_LE(CGRectGetMaxY(band), CGRectGetMaxY(body) + 0.01f);
            // The arrows stand in the outer eighth at each end.
            EXPECT_GE(CGRectGetMinX(band), banner.size.width / 8);
            EXPECT_LE(CGRectGetMaxX(band), banner.size.width * 7 / 8);
            EXPECT_FLOAT_EQ(CGRectGetMidX(band), CGRectGetMidX(banner));
        }
        // The first band's bottom meets the second band's top.
        EXPECT_NEAR(CGRectGetMinY(first), CGRectGetMaxY(second), 0.01f) << "the first line above the second";
    }
}

// The expected scales match min(1, 100 / width, 30 / height). For 400×90 that is min(0.25, 0.333)
// = 0.25, and for 50×20 it stays 1. The centre is always the place's centre, (60, 35).
TEST(MakingLayoutTitles, CaptionsShrinkToFitAndAreNeverEnlarged) {
    const CGRect place = CGRectMake(10, 20, 100, 30);
    struct Case {
        CGSize caption;
        float scale;
    } cases[] = {{{50, 20}, 1}, {{200, 20}, 0.5f}, {{100, 60}, 0.5f}, {{400, 90}, 0.25f}};
    for (const Case& c : cases) {
        MakingSceneLayout::Fit fit = MakingSceneLayout::fitInto(c.caption, place);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.caption.width << "x" << c.caption.height;
        EXPECT_EQ(fit.centre, CGPointMake(60, 35));
    }
}

// A 40×20 caption is centred on the picture and stands 20 below its bottom, so the picture at -100
// gives a corner of (-100, -105). A picture at -160 would put the caption at -160, so it is
// clamped to -150. A picture at 130 would end the caption at 170, so it is moved back to 150 - 40
// = 110.
TEST(MakingLayoutTitles, ACaptionStandsRightUnderItsPictureInsideTheEdges) {
    struct Case {
        const char* name;
        CGRect picture;
        CGPoint corner;
    } cases[] = {{"centred", CGRectMake(-100, -85, 40, 36), {-100, -105}},
                 {"kept off the left edge", CGRectMake(-160, -85, 40, 36), {-150, -105}},
                 {"kept off the right edge", CGRectMake(130, -85, 40, 36), {110, -105}}};
    for (const Case& c : cases) {
        EXPECT_EQ(MakingSceneLayout::under(CGSizeMake(40, 20), c.picture, -150, 150), c.corner) << c.name;
    }
}

}  // namespace
