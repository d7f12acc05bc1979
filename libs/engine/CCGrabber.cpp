/*
 * Wraps one framebuffer object. init creates it, grab attaches a texture to it, and beforeRender
 * and afterRender bracket drawing into it. oldFBO_ links the pair, so the two calls must alternate
 * without nesting.
 */
#include "CCGrabber.h"

#include "CCTexture2D.h"
#include "foundation/Assert.h"

bool CCGrabber::init() {
    glGenFramebuffers(1, &fbo_);
    return true;
}

CCGrabber::~CCGrabber() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
}

bool CCGrabber::grab(CCTexture2D* texture) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // A null texture attaches name 0, which leaves no colour attachment, so the status check then
    // fails.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->name() : 0, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Whatever the outcome, leave the caller's framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_));
    NSAssert(status == GL_FRAMEBUFFER_COMPLETE, "Could not attach texture to framebuffer");
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void CCGrabber::beforeRender(CCTexture2D*) {
    // The binding in place before is saved here so afterRender can restore it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D*) { glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_)); }
