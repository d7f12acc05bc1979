/*
 * Holds the shared batching state: a retained texture atlas, a blend function, and a draw that
 * sets the GL state, lets updateQuads refresh the quads, and hands the whole atlas to one
 * drawQuads call. visitAtlas wraps transform and draw in a matrix push and pop, and in the grid's
 * before and after calls when a grid is active.
 */
#include "CCQuadBatchNode.h"

#include "CCGLProgram.h"
#include "CCGridBase.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "ccGLStateCache.h"
#include "kazmath/kmGL.h"

CCQuadBatchNode::~CCQuadBatchNode() { CC_SAFE_RELEASE(textureAtlas_); }

std::string CCQuadBatchNode::description() const {
    return ns::format("<%s = %s | Tag = %i>", className().c_str(), ns::hexAddress(this).c_str(), tag_);
}

void CCQuadBatchNode::setTextureAtlas(CCTextureAtlas* atlas) { ns_assign(textureAtlas_, atlas); }

bool CCQuadBatchNode::initAtlas(CCTexture2D* texture, uint32_t capacity) {
    auto* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    // The old atlas is released only once the new one is ready.
    CC_SAFE_RELEASE(textureAtlas_);
    textureAtlas_ = atlas;
    return true;
}

void CCQuadBatchNode::visitAtlas() {
    kmGLPushMatrix();
    CCGridBase* grid = grid_;
    bool gridActive = grid && grid->active();
    if (gridActive) {
        grid->beforeDraw();
        // Under an active grid the ancestors' transforms are applied too, after beforeDraw.
        transformAncestors();
    }
    transform();
    draw();
    if (gridActive) grid->afterDraw(this);
    kmGLPopMatrix();
}

void CCQuadBatchNode::draw() {
    // An empty atlas skips every GL state change.
    if (!textureAtlas_ || textureAtlas_->totalQuads() == 0) return;
    ccGLStateEnableServerFlags(unsigned(glServerState_));
    if (shaderProgram_) {
        ccGLStateUseProgram(shaderProgram_->program_);
        ccGLStateSetMVPUniform(shaderProgram_);
    }
    updateQuads();
    ccGLStateSetBlendFunc(blendFunc_.src, blendFunc_.dst);
    textureAtlas_->drawQuads();
}

CCTexture2D* CCQuadBatchNode::texture() const { return textureAtlas_ ? textureAtlas_->texture() : nullptr; }

void CCQuadBatchNode::updateBlendFunc() {
    CCTexture2D* tex = texture();
    // A premultiplied texture keeps whatever blend function is set.
    if (tex && !tex->hasPremultipliedAlpha()) blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}
