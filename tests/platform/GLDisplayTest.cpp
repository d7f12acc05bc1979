// The headless display opened on a thread of its own while the caller goes on:
// the first context waits for it and draws on the calling thread.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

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
