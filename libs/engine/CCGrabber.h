#pragma once
// The framebuffer a grid draws its node into: the grid's texture is its colour
// attachment, so everything drawn between beforeRender and afterRender lands
// in the texture instead of on the screen.
#include <GLES2/gl2.h>

#include "foundation/NSObject.h"

class CCTexture2D;

class CCGrabber : public NSObject {
public:
    CCGrabber() = default;
    // Generates the framebuffer name.
    bool init();

    // Attaches the texture as colour attachment 0; an attachment the GL refuses
    // is the precondition failure "Could not attach texture to framebuffer".
    // The framebuffer bound before is bound again either way. Answers whether
    // the attachment took.
    bool grab(CCTexture2D* texture);
    // Binds our framebuffer (saving the one bound before) and clears it to
    // transparent black, leaving that as the clear colour.
    void beforeRender(CCTexture2D* texture);
    // Binds the framebuffer saved by beforeRender.
    void afterRender(CCTexture2D* texture);

    GLuint fbo() const { return fbo_; }

protected:
    ~CCGrabber() override;

private:
    GLuint fbo_ = 0;  // owned
    GLint oldFBO_ = 0;
};
