// Nodes drawn for real through the director on a headless view: solid quads
// through the built-in position-colour program, read back from the RGB565
// colour buffer to check where the transforms put them.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCNode.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "ui/UITouch.h"

namespace {
// A solid rectangle covering the node's content size.
class Quad : public CCNode {
public:
    // Initialises first, then sets size and colour; the position-colour program is set so draw has
    // a program to use, and the quad is returned autoreleased.
    static Quad* make(CGSize size, ccColor3B colour) {
        auto* q = new Quad();
        q->init();
        q->setContentSize(size);
        q->colour_ = colour;
        q->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
        return ns_autorelease(q);
    }
    void draw() override {
        // GL state goes through the state cache so the cache stays in step with what other nodes
        // set.
        ccGLStateEnableServerFlags(glServerState_);
        ccGLStateUseProgram(shaderProgram_->program_);
        // Loads the current model-view-projection into the program, so the vertices below can be
        // given in node space.
        ccGLStateSetMVPUniform(shaderProgram_);
        // The colours are opaque, so this blend writes the quad's colour over whatever is beneath.
        ccGLStateSetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
        const GLfloat w = contentSize_.width, h = contentSize_.height;
        // The corner order (0,0), (w,0), (0,h), (w,h) makes a triangle strip of two triangles
        // covering the rectangle.
        const GLfloat vertices[] = {0, 0, w, 0, 0, h, w, h};
        ccColor4F c = ccc4FFromccc3B(colour_);
        const GLfloat colours[] = {c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};
        // Client-side arrays on the stack; glDrawArrays reads them before it returns.
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colours);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    ccColor3B colour_;
};

// A point (in points) expected to show a colour.
struct DrawProbe {
    CGPoint at;
    ccColor3B colour;
};

struct Case {
    const char* name;
    // Content scale factor; the expected extents and probes are given in points and multiplied by
    // it.
    float scale;
    // Director projection; 2D is checked to 1 pixel, 3D to 2.
    int projection;
    std::function<void(CCScene*)> build;
    CGRect redExtent;  // in points; zero size: no red at all
    std::vector<DrawProbe> probes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Quad* red(CGSize s) { return Quad::make(s, ccRED); }
}  // namespace

class NodeDrawBase : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        // Only opens the view: the scale must be set before layout, so each test lays out itself.
        openView();
    }
    void TearDown() override {
        closeView();
        pool.drain();
        ns::setBundlePath("");
    }

    ccColor3B at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool near(ccColor3B a, ccColor3B b) {
        // Eight per channel allows for the 5- and 6-bit channels of the RGB565 buffer.
        return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
    }
    // Bounding box of the pixels of a colour, in pixels; empty when none.
    CGRect extentOf(ccColor3B c) const {
        // Starts inverted so the first match sets all four bounds; if nothing matches, x1 stays
        // -1.
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (near(at(x, y), c)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return CGRectZero;
        // Bounds are inclusive, so a quad on pixels 100..139 gives a width of 40.
        return CGRectMake(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
};

class NodeDraw : public NodeDrawBase, public ::testing::WithParamInterface<Case> {};
class NodeDrawWindow : public NodeDrawBase {};

TEST_P(NodeDraw, PixelsLandWhereTheTransformsPutThem) {
    const Case& k = GetParam();
    director->setContentScaleFactor(k.scale);
    // Lays out after setting the scale so the buffer is 320 * scale by 480 * scale, as asserted
    // below.
    view->layoutIfNeeded();
    director->setProjection(k.projection);
    CCScene* scene = CCScene::node();
    k.build(scene);
    director->runWithScene(scene);
    // Advances the fake clock by one frame before drawing.
    clock.advance(1.0 / 60);
    director->drawScene();
    readBack();
    ASSERT_EQ(width, int(320 * k.scale));
    ASSERT_EQ(height, int(480 * k.scale));

    CGRect got = extentOf(ccRED);
    const float s = k.scale;
    const float tolerance = k.projection == kCCDirectorProjection2D ? 1.0f : 2.0f;
    if (k.redExtent.size.width == 0) {
        EXPECT_EQ(got.size.width, 0) << "no red expected";
    } else {
        EXPECT_NEAR(got.origin.x, k.redExtent.origin.x * s, tolerance);
        EXPECT_NEAR(got.origin.y, k.redExtent.origin.y * s, tolerance);
        EXPECT_NEAR(got.size.width, k.redExtent.size.width * s, tolerance);
        EXPECT_NEAR(got.size.height, k.redExtent.size.height * s, tolerance);
    }
    for (const DrawProbe& p : k.probes) {
        // Probes are in points and scaled to pixels here.
        ccColor3B c = at(int(p.at.x * s), int(p.at.y * s));
        EXPECT_TRUE(near(c, p.colour)) << "at (" << p.at.x << ", " << p.at.y << "): " << int(c.r) << "," << int(c.g)
                                       << "," << int(c.b);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, NodeDraw,
    ::testing::Values(
        Case{"PositionPlacesTheOrigin", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 // The node's lower-left corner lands on its position: red on x 100..139, with the
                 // probes checking black one pixel to either side.
                 q->setPosition({100, 100});
                 s->addChild(q);
             },
             CGRectMake(100, 100, 40, 20), {{{99, 110}, ccBLACK}, {{141, 110}, ccBLACK}}},
        Case{"AnchorCentrePlacesTheCentre", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 // A centred anchor moves the quad back by half its size: 100 - 20 = 80 and 100 -
                 // 10 = 90.
                 q->setAnchorPoint({0.5f, 0.5f});
                 q->setPosition({100, 100});
                 s->addChild(q);
             },
             CGRectMake(80, 90, 40, 20), {}},
        Case{"RelativeAnchorOffPlacesTheOrigin", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 q->setAnchorPoint({0.5f, 0.5f});
                 // With relative anchor off, the anchor no longer shifts the quad, which sits at
                 // its position as with the default.
                 q->setIsRelativeAnchorPoint(false);
                 q->setPosition({100, 100});
                 s->addChild(q);
             },
             CGRectMake(100, 100, 40, 20), {}},
        Case{"ScaleAboutTheAnchor", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 q->setAnchorPoint({0.5f, 0.5f});
                 q->setPosition({160, 240});
                 // About the centred anchor at (160, 240): 40 * 2 = 80 wide from 120 and 20 * 0.5
                 // = 10 high from 235.
                 q->setScaleX(2);
                 q->setScaleY(0.5f);
                 s->addChild(q);
             },
             CGRectMake(120, 235, 80, 10), {}},
        Case{"RotationTurnsClockwise", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 CCNode* arm = CCNode::node();
                 arm->setPosition({160, 240});
                 // A 90-degree clockwise turn maps the child's (x, y) to (y, -x): the quad on
                 // 50..60 by 0..10 ends at x 160..170 and y 180..190.
                 arm->setRotation(90);
                 Quad* q = red({10, 10});
                 q->setPosition({50, 0});
                 arm->addChild(q);
                 s->addChild(arm);
             },
             CGRectMake(160, 180, 10, 10), {}},
        Case{"SkewXLeansTheTopRight", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* q = red({20, 20});
                 q->setPosition({100, 100});
                 // A 45-degree skew adds each point's y to its x, so the 20-point square spans x
                 // 100..140; the probes check the slant on rows 101 and 118.
                 q->setSkewX(45);
                 s->addChild(q);
             },
             CGRectMake(100, 100, 40, 20),
             {{{105, 101}, ccRED}, {{125, 101}, ccBLACK}, {{105, 118}, ccBLACK}, {{135, 118}, ccRED}}},
        Case{"ZOrderAroundTheParentsOwnDrawing", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* parent = Quad::make({100, 100}, ccBLUE);
                 parent->setPosition({50, 50});
                 Quad* below = red({30, 10});
                 below->setPosition({-20, 0});
                 // z -1 draws before the parent's own quad, so the blue parent covers the red from
                 // x 50 on and only 30..50 shows.
                 parent->addChild(below, -1);
                 Quad* above = Quad::make({50, 50}, ccGREEN);
                 above->setPosition({50, 50});
                 // z 1 draws after the parent, so green shows on 100..150.
                 parent->addChild(above, 1);
                 s->addChild(parent);
             },
             CGRectMake(30, 50, 20, 10),
             {{{35, 55}, ccRED}, {{55, 55}, ccBLUE}, {{75, 75}, ccBLUE}, {{125, 125}, ccGREEN}}},
        Case{"SiblingsByZOrderThenArrival", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* top = Quad::make({20, 20}, ccGREEN);
                 top->setPosition({100, 100});
                 s->addChild(top, 2);
                 Quad* r = red({20, 20});
                 r->setPosition({110, 100});
                 s->addChild(r, 1);
                 Quad* late = Quad::make({20, 20}, ccBLUE);
                 late->setPosition({125, 100});
                 // Same z as the red quad but added later, so blue draws over it from x 125; green
                 // at z 2 covers it up to 120, leaving red only on 120..125.
                 s->addChild(late, 1);
             },
             CGRectMake(120, 100, 5, 20), {{{115, 110}, ccGREEN}, {{127, 110}, ccBLUE}}},
        Case{"InvisibleParentHidesItsSubtree", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 CCNode* hidden = CCNode::node();
                 // Hiding the parent hides the child even though the child itself stays visible.
                 hidden->setVisible(false);
                 Quad* q = red({40, 20});
                 q->setPosition({100, 100});
                 hidden->addChild(q);
                 s->addChild(hidden);
             },
             CGRectZero, {}},
        Case{"CameraLooksFromTheSide", 1, kCCDirectorProjection2D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 q->setPosition({100, 100});
                 // Eye and centre both move 10 in x, so the view shifts and the quad appears 10
                 // points to the left, from 90.
                 q->camera()->setEyeX(10, 0, 1);
                 q->camera()->setCenterX(10, 0, 0);
                 s->addChild(q);
             },
             CGRectMake(90, 100, 40, 20), {}},
        Case{"DefaultPerspectiveShowsTheWindowExactly", 1, kCCDirectorProjection3D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 // The default 3D projection puts the z = 0 plane on the same pixels as 2D.
                 q->setPosition({100, 100});
                 s->addChild(q);
             },
             CGRectMake(100, 100, 40, 20), {}},
        Case{"DepthTowardsTheEyeEnlarges", 1, kCCDirectorProjection3D,
             [](CCScene* s) {
                 Quad* q = red({40, 40});
                 q->setAnchorPoint({0.5f, 0.5f});
                 q->setPosition({160, 240});
                 // The expected doubling to 80 points means this depth is half the eye's distance
                 // from z = 0, since perspective scales size by d / (d - z).
                 q->setVertexZ(480 / 1.1566f / 2);
                 s->addChild(q);
             },
             CGRectMake(120, 200, 80, 80), {}},
        Case{"RetinaOrthographicDoublesPixels", 2, kCCDirectorProjection2D,
             [](CCScene* s) {
                 // Scale 2 doubles every expected pixel value.
                 Quad* q = red({40, 20});
                 q->setPosition({100, 100});
                 s->addChild(q);
             },
             CGRectMake(100, 100, 40, 20), {}},
        Case{"RetinaPerspectiveDoublesPixels", 2, kCCDirectorProjection3D,
             [](CCScene* s) {
                 Quad* q = red({40, 20});
                 q->setAnchorPoint({0.5f, 0.5f});
                 q->setPosition({60, 400});
                 // A half-turn about the centred anchor leaves the rectangle in place: 60 ± 20 by
                 // 400 ± 10.
                 q->setRotation(180);
                 s->addChild(q);
             },
             CGRectMake(40, 390, 40, 20), {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(NodeDrawWindow, ConversionsFollowTheWindow) {
    view->layoutIfNeeded();
    CCNode* n = CCNode::node();
    n->setPosition({100, 100});
    // (10, 20) in the node is GL (110, 120); window space flips y in the 480-point window, so 480
    // - 120 = 360.
    CGPoint ui = n->convertToWindowSpace({10, 20});
    EXPECT_EQ(ui, CGPointMake(110, 360));

    UITouch* touch = new UITouch(view, CGPointMake(110, 360), 1.0);
    // A touch at that same view point converts back to (10, 20).
    CGPoint local = n->convertTouchToNodeSpace(touch);
    EXPECT_EQ(local, CGPointMake(10, 20));
    n->setContentSize({4, 6});
    n->setAnchorPoint({0.5f, 0.5f});
    CGPoint ar = n->convertTouchToNodeSpaceAR(touch);
    EXPECT_EQ(ar, CGPointMake(10, 20));  // anchor in points and its shift cancel out
    // Created with new above, so released here.
    touch->release();
}
