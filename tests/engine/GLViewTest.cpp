/*
 * Checks the Linux EAGLView and its touch input: the framebuffer built at layout time, pixel
 * read-back after a swap, conversion from view points to surface pixels, and TouchInput turning
 * SDL mouse and finger events into touches sent to the view's touch delegate. RecordingDelegate
 * stores each touch's phase, its location in the view and its tap count, so tests can check order,
 * coordinates and tap counts. The fixture makes a 320 × 480-point view with the default formats,
 * retains it and releases it in TearDown.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL_events.h>

#include <vector>

#include "Platforms/Linux/EAGLView.h"
#include "foundation/Assert.h"
#include "ui/TouchInput.h"

namespace {
// Records phases as 'b', 'm', 'e' and 'c' for began, moved, ended and cancelled, in the order the
// delegate calls arrive.
struct RecordingDelegate : EAGLTouchDelegate {
    struct Seen { char phase; CGPoint p; unsigned taps; };
    std::vector<Seen> seen;
    // Locations are measured in this view, so tests set it before any touch is delivered.
    const UIView* view = nullptr;
    void record(char phase, const UITouchSet& ts) {
        for (UITouch* t : ts) seen.push_back({phase, t->locationInView(view), t->tapCount()});
    }
    void touchesBegan(const UITouchSet& t, UIEvent*) override { record('b', t); }
    void touchesMoved(const UITouchSet& t, UIEvent*) override { record('m', t); }
    void touchesEnded(const UITouchSet& t, UIEvent*) override { record('e', t); }
    void touchesCancelled(const UITouchSet& t, UIEvent*) override { record('c', t); }
};

std::vector<uint8_t> readPixel(int x, int y) {
    std::vector<uint8_t> px(4);
    // Reads one pixel as four bytes from the bound framebuffer; GL counts y from the bottom.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// SDL_Event is a union, so the coordinates must go into the member that matches the type: motion
// events with the left button held in the state mask, and button events for press and release.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}
}  // namespace

class GLView : public ::testing::Test {
protected:
    void SetUp() override {
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        view->retain();
    }
    void TearDown() override { CC_SAFE_RELEASE(view); }
    EAGLView* view = nullptr;
};

TEST_F(GLView, LayoutAllocatesColourBufferAtPixelSizeForEachScale) {
    // Layout after each scale change must rebuild the buffers at the pixel size, for example 640 ×
    // 960 at scale 2.
    for (float scale : {1.0f, 2.0f}) {
        view->setContentScaleFactor(scale);
        view->layoutIfNeeded();
        EXPECT_EQ(view->surfaceSize(), CGSizeMake(320 * scale, 480 * scale));
        EXPECT_EQ(view->renderer()->depthBuffer(), 0u) << "no depth format: no depth buffer";
        glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        GLint red = 0, green = 0;
        // These queries read whichever renderbuffer is bound, which the test expects to be the
        // colour buffer layout left bound; 5 red and 6 green bits mean an RGB565 buffer.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_RED_SIZE, &red);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_GREEN_SIZE, &green);
        EXPECT_EQ(red, 5);
        EXPECT_EQ(green, 6);
    }
}

TEST_F(GLView, ClearedColourReadsBackAndSwapKeepsTheFrame) {
    view->setContentScaleFactor(2);
    view->layoutIfNeeded();
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
    // The viewport covers the full 640 × 960 pixel surface, so the top-right pixel (639, 959) is
    // cleared too.
    glViewport(0, 0, 640, 960);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The pixel is read after the swap, so this also checks that swapping leaves the frame
    // readable.
    view->swapBuffers();
    auto px = readPixel(639, 959);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
}

TEST_F(GLView, DepthFormatGivesDepthBufferResizedAtEachLayout) {
    // Passing a depth format gives the renderer a depth buffer alongside the colour buffer.
    EAGLView* v = EAGLView::viewWithFrame(CGRectMake(0, 0, 100, 50), kEAGLColorFormatRGB565, GL_DEPTH_COMPONENT16);
    ASSERT_NE(v, nullptr);
    v->layoutIfNeeded();
    GLuint depth = v->renderer()->depthBuffer();
    EXPECT_NE(depth, 0u);
    // Growing the frame from 100 × 50 to 200 × 60 must keep the same depth buffer name and re-size
    // its storage to 200 wide.
    v->setFrame(CGRectMake(0, 0, 200, 60));
    v->layoutIfNeeded();
    EXPECT_EQ(v->renderer()->depthBuffer(), depth) << "made once, re-sized later";
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    GLint w = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(v->surfaceSize(), CGSizeMake(200, 60));
}

TEST_F(GLView, ViewToSurfaceConversion) {
    view->setContentScaleFactor(2);
    view->layoutIfNeeded();
    // At scale 2 every coordinate doubles: (160, 240) becomes (320, 480), and the rect's origin
    // and size both double.
    EXPECT_EQ(view->convertPointFromViewToSurface(CGPointMake(160, 240)), CGPointMake(320, 480));
    EXPECT_EQ(view->convertRectFromViewToSurface(CGRectMake(10, 20, 30, 40)), CGRectMake(20, 40, 60, 80));
    // The renderer's description ends with the surface size in pixels.
    EXPECT_NE(view->renderer()->description().find("| size = 640x960>"), std::string::npos);
}

TEST_F(GLView, MouseEventsArriveAsTouchesInPointsTopLeft) {
    RecordingDelegate d;
    d.view = view;
    view->setTouchDelegate(&d);
    TouchInput input(view);
    // Window pixels are halved into points, and y is not flipped: the press at (20, 100) arrives
    // as (10, 50) and the drag to (40, 120) as (20, 60).
    input.setWindowSize(640, 960);  // a window twice the view's points
    input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 20, 100), 1.0);
    input.handleEvent(mouse(SDL_MOUSEMOTION, 40, 120), 1.1);
    input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 40, 120), 1.2);
    // This press comes 0.1 s after the last release and 2 pixels away on each axis, so it is
    // counted as a second tap; it is the fourth record.
    input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 42, 122), 1.3);  // soon and near: a second tap
    input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 42, 122), 1.35);
    ASSERT_EQ(d.seen.size(), 5u);
    EXPECT_EQ(d.seen[0].phase, 'b');
    EXPECT_EQ(d.seen[0].p, CGPointMake(10, 50));
    EXPECT_EQ(d.seen[1].phase, 'm');
    EXPECT_EQ(d.seen[1].p, CGPointMake(20, 60));
    EXPECT_EQ(d.seen[2].phase, 'e');
    EXPECT_EQ(d.seen[3].taps, 2u);
}

TEST_F(GLView, FingerEventsAndTouchesWithoutDelegateAreDropped) {
    RecordingDelegate d;
    d.view = view;
    TouchInput input(view);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    // Finger coordinates are fractions of the view, so (0.5, 0.5) lands at (160, 240) in the 320 ×
    // 480 view.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    e.tfinger.fingerId = 7;
    input.handleEvent(e, 1.0);  // no delegate yet: dropped
    view->setTouchDelegate(&d);
    e.type = SDL_FINGERMOTION;
    e.tfinger.y = 0.5f;
    // The press was dropped, yet this motion still reaches the delegate as a move, and cancelAll
    // then reports that finger as cancelled: two records in all.
    input.handleEvent(e, 1.1);
    input.cancelAll(1.2);
    ASSERT_EQ(d.seen.size(), 2u);
    EXPECT_EQ(d.seen[0].phase, 'm');
    EXPECT_EQ(d.seen[0].p, CGPointMake(160, 240));
    EXPECT_EQ(d.seen[1].phase, 'c');
}
