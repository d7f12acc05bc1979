// A view carried by a wrapper node, drawn through the director on a headless
// view with the UIKit overlay over the scene and read back: the red view shows
// where the node puts it (over the node itself when the wrapper sizes it).
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <functional>
#include <string>

#include "CCLayer.h"
#include "CCScene.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "ui/CCUIViewWrapper.h"
#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace {

struct DrawnRgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const DrawnRgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// RGB565 keeps 5 or 6 bits a channel.
bool near(DrawnRgb a, DrawnRgb b) { return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12; }

const DrawnRgb kDrawnBlue{0, 0, 255};
const DrawnRgb kDrawnRed{255, 0, 0};

// A point in GL points (origin bottom left) and what it should show.
struct DrawnProbe {
    CGPoint gl;
    DrawnRgb colour;
};

struct DrawCase {
    const char* name;
    // Puts the wrapper into the scene.
    std::function<void(CCScene*, CCUIViewWrapper*)> place;
    std::vector<DrawnProbe> probes;
    // The view's own frame; zero: the wrapper's content size of 60 x 40 sets it.
    CGRect viewFrame = CGRectZero;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// The node at (100, 150), anchored at its centre, covers GL x 70..130, y 130..170.
const std::vector<DrawnProbe> kAtItsPlace = {{{72, 132}, kDrawnRed}, {{128, 168}, kDrawnRed}, {{100, 150}, kDrawnRed},
                                        {{67, 150}, kDrawnBlue}, {{133, 150}, kDrawnBlue}, {{100, 127}, kDrawnBlue},
                                        {{100, 173}, kDrawnBlue}};

}  // namespace

class UIViewWrapperDraw : public HeadlessDirectorTest, public ::testing::WithParamInterface<DrawCase> {
protected:
    void SetUp() override { openView(); }
    void TearDown() override {
        for (UIView* v : std::vector<UIView*>(view->subviews())) v->removeFromSuperview();
        closeView();
        pool.drain();
        ns::setBundlePath("");
    }
    DrawnRgb at(CGPoint gl) const {
        const uint8_t* p = rgbaAt(int(gl.x), int(gl.y));
        return {p[0], p[1], p[2]};
    }

    NSAutoreleasePool pool;
    ScopedDeviceProfile profile{DeviceProfile::phone()};  // a 320 x 480 screen
    ns::ScopedFakeClock clock{1000.0};
};

TEST_P(UIViewWrapperDraw, TheViewShowsWhereTheNodePutsIt) {
    const DrawCase& c = GetParam();
    view->layoutIfNeeded();
    director->setProjection(kCCDirectorProjection2D);
    CCScene* scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(0, 0, 255, 255)), -1);
    UIView* red = UIView::viewWithFrame(c.viewFrame);
    red->setBackgroundColor(UIColor::redColor());
    CCUIViewWrapper* wrapper = CCUIViewWrapper::wrapperForUIView(red);
    if (c.viewFrame.size.width == 0) wrapper->setContentSize({60, 40});
    c.place(scene, wrapper);
    director->runWithScene(scene);

    clock.advance(1.0 / 60);
    director->drawScene();
    readBack();
    ASSERT_EQ(width, 320);
    for (const DrawnProbe& p : c.probes)
        EXPECT_TRUE(near(at(p.gl), p.colour)) << "at (" << p.gl.x << ", " << p.gl.y << "): " << at(p.gl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UIViewWrapperDraw,
    ::testing::Values(
        DrawCase{"InTheScene",
                 [](CCScene* s, CCUIViewWrapper* w) {
                     s->addChild(w);
                     w->setPosition({100, 150});
                 },
                 kAtItsPlace},
        DrawCase{"InAMovedLayer",
                 [](CCScene* s, CCUIViewWrapper* w) {
                     CCNode* layer = CCNode::node();
                     layer->setPosition({-30, 40});
                     s->addChild(layer);
                     layer->addChild(w);
                     w->setPosition({130, 110});
                 },
                 kAtItsPlace},
        DrawCase{"HalfOpaque",
                 [](CCScene* s, CCUIViewWrapper* w) {
                     s->addChild(w);
                     w->setPosition({100, 150});
                     w->setOpacity(128);
                 },
                 {{{100, 150}, {128, 0, 127}}, {{60, 150}, kDrawnBlue}}},
        DrawCase{"Hidden",
                 [](CCScene* s, CCUIViewWrapper* w) {
                     s->addChild(w);
                     w->setPosition({100, 150});
                     w->setVisible(false);
                 },
                 {{{100, 150}, kDrawnBlue}}},
        DrawCase{"TakenOutOfTheTree",
                 [](CCScene* s, CCUIViewWrapper* w) {
                     s->addChild(w);
                     w->setPosition({100, 150});
                     w->removeFromParentAndCleanup(true);
                 },
                 {{{100, 150}, kDrawnBlue}}},
        // As the item chooser places its scroll view: a view with a frame of its
        // own, no content size, anchor (0, 0). The node's position is where the
        // view's frame origin (its top left) goes.
        DrawCase{"OwnFrameFromTheTopLeft",
                 [](CCScene* s, CCUIViewWrapper* w) {
                     w->setAnchorPoint({0, 0});
                     s->addChild(w);
                     w->setPosition({50, 300});
                 },
                 {{{72, 252}, kDrawnRed}, {{128, 288}, kDrawnRed}, {{67, 270}, kDrawnBlue}, {{100, 293}, kDrawnBlue}, {{100, 247}, kDrawnBlue}},
                 CGRectMake(20, 10, 60, 40)}),
    [](const auto& info) { return std::string(info.param.name); });
