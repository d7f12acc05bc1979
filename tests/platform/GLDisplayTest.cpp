// The headless display opened on a thread of its own while the caller goes on:
// the first context waits for it and draws on the calling thread; and what
// waits for the next frame shown.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <vector>

#include "foundation/NSObject.h"
#include "gl/EAGLContext.h"
#include "gl/GLDisplay.h"

TEST(GLDisplayInBackground, TheFirstContextWaitsForItAndDrawsOnItsOwnThread) {
    NSAutoreleasePool pool;
    GLDisplay& display = GLDisplay::shared();
    display.close();
    display.openHeadlessInBackground();
    EXPECT_TRUE(display.isOpeningInBackground());

    EAGLContext* context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
    ASSERT_NE(context, nullptr) << display.lastError();
    EXPECT_FALSE(display.isOpeningInBackground());
    EXPECT_TRUE(display.isOpen());
    EXPECT_EQ(eglQueryAPI(), EGLenum(EGL_OPENGL_ES_API));
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));

    GLuint colour = 0, framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 4, 4);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);

    // Once open, asking again starts nothing.
    display.openHeadlessInBackground();
    EXPECT_FALSE(display.isOpeningInBackground());

    EAGLContext::setCurrentContext(nullptr);
    pool.drain();
    display.close();
}

// What waits for a frame on screen (the launch's end) runs once, after it is
// shown, and one asked for from inside a hook waits for the frame after.
TEST(GLDisplayPresented, AHookRunsOnceAfterTheNextFrame) {
    NSAutoreleasePool pool;
    GLDisplay& display = GLDisplay::shared();
    EAGLContext* context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
    ASSERT_NE(context, nullptr) << display.lastError();
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));

    std::vector<long> ranAt;  // frames shown when each hook ran
    display.whenNextPresented([&] {
        ranAt.push_back(display.framesPresented());
        display.whenNextPresented([&] { ranAt.push_back(display.framesPresented()); });
    });
    EXPECT_TRUE(ranAt.empty()) << "ran before any frame";
    const long before = display.framesPresented();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(ranAt, (std::vector<long>{before + 1, before + 2}));

    EAGLContext::setCurrentContext(nullptr);
    pool.drain();
    display.close();
}
