/*
 * Gives the particle system one textured quad per pool slot. Standalone, the quads live in its own
 * calloc'd arrays with GL buffers; batched, they are a block in the batch node's atlas starting at
 * atlasIndex_. For each live particle the base system calls the function quadHook() returns, which
 * writes colour and corners into that particle's slot. postStep then uploads the live quads and
 * draw issues one indexed call. Initialisation runs allocMemory first, then initIndices and
 * initVAO, which both do nothing without the arrays; setBatchNode moves the quads between the two
 * homes.
 */
#include "CCParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CCGLProgram.h"
#include "CCParticleBatchNode.h"
#include "CCShaderCache.h"
#include "CCSpriteFrame.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "Support/ccTextureName.h"
#include "actions/CCAction.h"
#include "ccGLStateCache.h"
#include "ccQuadBuffers.h"

namespace {
constexpr size_t kParticleQuadSize = kCCQuadSize;
constexpr size_t kParticleIndicesPerQuad = kCCIndicesPerQuad;
// Particles stay at z 0: their position is two floats.
constexpr GLint kParticlePositionSize = 2;

// Colours drift past 0 and 1 while particles age; out-of-range (or NaN)
// channels would not convert to a byte.
inline GLubyte colourByte(float c) {
    // The negated test sends NaN and every value at or below zero to 0; e.g. 0.5 gives 127 after
    // truncation, and 1.2 gives 255.
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return GLubyte(c * 255);
}

void writeQuad(CCParticleSystemQuad* system, sCCParticle* particle, CGPoint newPosition) {
    // The qualified call binds to this class's updateQuadWithParticle directly, without virtual
    // dispatch, so an override in a subclass is not reached through the hook.
    system->CCParticleSystemQuad::updateQuadWithParticle(particle, newPosition);
}

// A plain function pointer the base system can call per particle; the cast holds because only this
// class's quadHook() hands it out.
void quadHookFunction(CCParticleSystem* system, sCCParticle* particle, CGPoint newPosition) {
    writeQuad(static_cast<CCParticleSystemQuad*>(system), particle, newPosition);
}
}  // namespace

CCParticleSystemQuad* CCParticleSystemQuad::particleWithFile(const std::string& file) {
    return cc_make<CCParticleSystemQuad>([&](CCParticleSystemQuad* s) { return s->initWithFile(file); });
}

CCParticleSystemQuad* CCParticleSystemQuad::particleWithTotalParticles(uint32_t numberOfParticles) {
    return cc_make<CCParticleSystemQuad>(
        [&](CCParticleSystemQuad* s) { return s->initWithTotalParticles(numberOfParticles); });
}

bool CCParticleSystemQuad::initWithTotalParticles(uint32_t numberOfParticles) {
    // When the base pool was set up but the quad arrays could not be, the update is unscheduled so
    // a half-made system is not stepped.
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    if (!allocMemory()) {
        unscheduleUpdate();
        return false;
    }
    // Both calls need the arrays just allocated and return early without them.
    initIndices();
    initVAO();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

CCParticleSystemQuad::~CCParticleSystemQuad() { releaseOwnMemory(); }

CCParticleSystem::QuadHook CCParticleSystemQuad::quadHook() const { return quadHookFunction; }

// Used by the destructor and when the quads move into a batch; afterwards quads_ and indices_ are
// null, which draw and postStep test.
void CCParticleSystemQuad::releaseOwnMemory() {
    std::free(quads_);
    std::free(indices_);
    quads_ = nullptr;
    indices_ = nullptr;
    ccDeleteQuadBuffers(&VAOname_, buffersVBO_);
}

// ---------------------------------------------------------------- own memory and GL objects

bool CCParticleSystemQuad::allocMemory() {
    NSAssert(!quads_ && !indices_, "Memory already alloced");
    // Refuses even where the assert does not stop, since a second allocation would lose the first
    // arrays.
    if (quads_ || indices_) return false;
    NSAssert(!batchNode_, "Memory should not be alloced when not using batchNode");
    if (batchNode_) return false;

    // A pool of zero still gets one quad, so calloc is never asked for zero elements.
    uint32_t count = std::max<uint32_t>(totalParticles_, 1);
    // calloc zeroes the memory, so every quad starts with zero positions, colours and texture
    // coordinates.
    quads_ = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(count, kParticleQuadSize));
    indices_ = static_cast<uint16_t*>(std::calloc(size_t(count) * kParticleIndicesPerQuad, sizeof(uint16_t)));
    // Either failure frees both, leaving the pair null together, which the other methods test as
    // one.
    if (!quads_ || !indices_) {
        CCLOG("engine: Particle system: not enough memory");
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        return false;
    }
    return true;
}

void CCParticleSystemQuad::initIndices() {
    if (!indices_) return;
    // The pool never exceeds kCCParticleSystemMaxParticles, so one draw reaches every quad.
    ccFillQuadIndices(indices_, totalParticles_, kCCParticleSystemMaxParticles);
}

void CCParticleSystemQuad::initVAO() {
    if (!quads_ || !indices_) return;
    ccSetupQuadBuffers(&VAOname_, buffersVBO_, quads_, indices_, totalParticles_, kParticlePositionSize);
}

// ---------------------------------------------------------------- texture

void CCParticleSystemQuad::initTexCoordsWithRect(CGRect rect) {
    // Texture coordinates are fractions of the texture's pixel size, and the rect is in points, so
    // it is scaled first; e.g. scale 2, a 256-pixel-wide texture and rect x 32, width 64 give left
    // 0.25 and right 0.75.
    float s = ccContentScaleFactor;
    float wide = texture_ ? float(texture_->pixelsWide()) : 1.0f;
    float high = texture_ ? float(texture_->pixelsHigh()) : 1.0f;
    // Without a texture the divisors are 1 and the rect is zeroed, so every corner gets (0, 0).
    if (!texture_) rect = CGRectZero;

    float left = rect.origin.x * s / wide;
    float right = left + rect.size.width * s / wide;
    float top = rect.origin.y * s / high;
    float bottom = top + rect.size.height * s / high;

    ccV3F_C4B_T2F_Quad* quads = quads_;
    // Batched, the system's quads are the block at atlasIndex_ in the batch atlas, and the same
    // loop writes there.
    if (batchNode_) quads = batchNode_->textureAtlas()->quads() + atlasIndex_;
    if (!quads) return;
    // Every one of the totalParticles_ slots is written, not only the live ones, so slots taken
    // later already carry the texture.
    for (uint32_t i = 0; i < totalParticles_; ++i) {
        quads[i].bl.texCoords = {left, bottom};
        quads[i].br.texCoords = {right, bottom};
        quads[i].tl.texCoords = {left, top};
        quads[i].tr.texCoords = {right, top};
    }
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture, CGRect rect) {
    // Compares GL names, not pointers, so another object wrapping the same GL texture is not set
    // again; the rectangle is applied either way.
    if (nameOf(texture) != nameOf(texture_)) CCParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture) {
    CGRect rect = CGRectZero;
    // A null texture keeps a zero rectangle; otherwise the texture's whole content size in points
    // is shown.
    if (texture) rect.size = texture->contentSize();
    setTexture(texture, rect);
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* frame) {
    NSAssert(frame != nullptr, "Argument must be non-nil");
    if (!frame) return;
    CGPoint offset = frame->offsetInPixels();
    NSAssert(offset.x == 0 && offset.y == 0, "QuadParticle only supports SpriteFrames with no offsets");
    if (offset.x != 0 || offset.y != 0) return;
    // Only the texture: the frame's rectangle is not applied.
    CCTexture2D* texture = frame->texture();
    // Goes through the one-argument setTexture, so the texture's full content size becomes the
    // rectangle.
    if (nameOf(texture) != nameOf(texture_)) setTexture(texture);
}

// ---------------------------------------------------------------- per particle

void CCParticleSystemQuad::updateQuadWithParticle(sCCParticle* p, CGPoint newPosition) {
    ccV3F_C4B_T2F_Quad* quad;
    // Batched, the slot is the particle's own atlasIndex inside the system's atlas block;
    // standalone it is particleIdx_, the base system's current slot.
    if (batchNode_)
        quad = batchNode_->textureAtlas()->quads() + atlasIndex_ + p->atlasIndex;
    else
        quad = quads_ + particleIdx_;

    // All four corners share one colour, the particle's float colour clamped to bytes.
    ccColor4B colour = {colourByte(p->color.r), colourByte(p->color.g), colourByte(p->color.b),
                        colourByte(p->color.a)};
    quad->bl.colors = colour;
    quad->br.colors = colour;
    quad->tl.colors = colour;
    quad->tr.colors = colour;

    // size is the full edge length; e.g. size 10 at (100, 50) spans 95-105 across and 45-55 up.
    float half = p->size / 2;
    float x = newPosition.x, y = newPosition.y;
    // An unrotated particle skips the sine and cosine; the rotation is in degrees and negated, so
    // positive values turn clockwise.
    if (p->rotation != 0) {
        float r = -CC_DEGREES_TO_RADIANS(p->rotation);
        float cr = std::cos(r), sr = std::sin(r);
        // Each corner offset is rotated about the centre; e.g. rotation 90 gives cr 0 and sr -1,
        // so br's offset (h, -h) lands at (x - h, y - h), where bl would be.
        auto corner = [&](ccV3F_C4B_T2F& v, float dx, float dy) {
            v.vertices.x = x + dx * cr - dy * sr;
            v.vertices.y = y + dx * sr + dy * cr;
        };
        corner(quad->bl, -half, -half);
        corner(quad->br, half, -half);
        corner(quad->tr, half, half);
        corner(quad->tl, -half, half);
    } else {
        quad->bl.vertices.x = x - half;
        quad->bl.vertices.y = y - half;
        quad->br.vertices.x = x + half;
        quad->br.vertices.y = y - half;
        quad->tl.vertices.x = x - half;
        quad->tl.vertices.y = y + half;
        quad->tr.vertices.x = x + half;
        quad->tr.vertices.y = y + half;
    }
}

void CCParticleSystemQuad::postStep() {
    // Only a standalone system with a vertex buffer uploads; a batched one has no own quads.
    if (!quads_ || !buffersVBO_[0]) return;
    // Only the live quads go up.
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    // Only the first particleCount_ quads go up, which are all draw reaches; the slots after them
    // stay as they were in the buffer.
    if (particleCount_ > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(size_t(particleCount_) * kParticleQuadSize), quads_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::draw() {
    NSAssert(!batchNode_, "draw should not be called when added to a particleBatchNode");
    // A batched system is drawn by its batch; with no own quads there is nothing to draw.
    if (batchNode_ || !quads_) return;

    ccGLStateEnableServerFlags(unsigned(glServerState_));
    if (shaderProgram_) {
        ccGLStateUseProgram(shaderProgram_->program_);
        ccGLStateSetMVPUniform(shaderProgram_);
    }
    ccGLStateBindTexture2D(nameOf(texture_));
    ccGLStateSetBlendFunc(blendFunc_.src, blendFunc_.dst);

    NSAssert(particleIdx_ == particleCount_, "Abnormal error in particle quad");
    // The draw count comes from particleIdx_, so the call is skipped when the per-particle pass
    // wrote a different number of quads than are alive.
    if (particleIdx_ != particleCount_) return;

    if (VAOname_) {
        // The vertex-array object made in initVAO carries the attribute pointers and index buffer;
        // otherwise these are set by hand for each draw and unbound after it.
        ccVertexArrays().bind(VAOname_);
    } else {
        // No vertex-array objects: the attributes are pointed for every draw.
        ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        ccPointQuadAttributes(kParticlePositionSize, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    }
    // One call for all live quads, each taking kParticleIndicesPerQuad entries from the static
    // index buffer.
    glDrawElements(GL_TRIANGLES, GLsizei(size_t(particleIdx_) * kParticleIndicesPerQuad), GL_UNSIGNED_SHORT, nullptr);
    if (VAOname_) {
        ccVertexArrays().bind(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// ---------------------------------------------------------------- batching

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode) {
    if (batchNode_ == batchNode) return;
    CCParticleBatchNode* old = batchNode_;
    CCParticleSystem::setBatchNode(batchNode);

    // Joining a batch from standalone copies the whole pool, live or not, to atlasIndex_ as it
    // stands after the base call, then frees the own arrays and GL objects.
    if (batchNode && !old) {
        // The own quads, with their texture coordinates, become the block in the batch's atlas.
        if (quads_) std::memcpy(batchNode->textureAtlas()->quads() + atlasIndex_, quads_, totalParticles_ * kParticleQuadSize);
        releaseOwnMemory();
    } else if (!batchNode) {
        // Standalone again, with fresh quads: the old ones stay behind in the atlas.
        if (!allocMemory()) return;
        initIndices();
        // The texture of the batch just left, which also writes every new quad's texture
        // coordinates.
        setTexture(old->texture());
        // The buffers are made last, from the filled quads.
        initVAO();
    }
}
