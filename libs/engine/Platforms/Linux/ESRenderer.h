#pragma once
// What the GL view needs of its renderer: the context and the framebuffers.
#include <GLES2/gl2.h>

#include "foundation/CGGeometry.h"

class CAEAGLLayer;
class EAGLContext;

class ESRenderer {
public:
    virtual ~ESRenderer() = default;
    virtual bool resizeFromLayer(CAEAGLLayer* layer) = 0;
    virtual EAGLContext* context() const = 0;
    virtual CGSize backingSize() const = 0;
    virtual GLuint colorRenderBuffer() const = 0;
    virtual GLuint defaultFrameBuffer() const = 0;
    virtual GLuint msaaFrameBuffer() const = 0;
    virtual GLuint msaaColorBuffer() const = 0;
};
