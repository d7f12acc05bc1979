/*
 * Keeps a fading trail of points behind a followed position. initWithFade sizes fixed arrays from
 * the fade time, and update runs every frame: it lowers each point's life from 1 toward 0 and
 * drops dead points by packing survivors to the front. It then appends the position given to
 * setPosition when that is far enough from the last points, and refreshes the strip geometry. draw
 * sends two vertices per point, with their colours and texture coordinates, as one triangle strip.
 */
#include "CCMotionStreak.h"

#include <cmath>
#include <cstdlib>

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "Support/CGPointExtension.h"
#include "Support/ccVertex.h"
#include "actions/CCAction.h"
#include "ccGLStateCache.h"
#include "foundation/Assert.h"

namespace {
// Beyond this many points the arrays would not be allocated sensibly anyway.
constexpr double kMaxPoints = 1u << 24;
}  // namespace

CCMotionStreak* CCMotionStreak::streakWithFade(float fade, float minSeg, float stroke, ccColor3B color,
                                               const std::string& path) {
    return cc_make<CCMotionStreak>(
        [&](CCMotionStreak* s) { return s->initWithFade(fade, minSeg, stroke, color, path); });
}

CCMotionStreak* CCMotionStreak::streakWithFade(float fade, float minSeg, float stroke, ccColor3B color,
                                               CCTexture2D* texture) {
    return cc_make<CCMotionStreak>(
        [&](CCMotionStreak* s) { return s->initWithFade(fade, minSeg, stroke, color, texture); });
}

// An empty path gives false; otherwise the texture comes from the shared texture cache.
bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, ccColor3B color, const std::string& path) {
    NSAssert(!path.empty(), "Invalid filename");
    if (path.empty()) return false;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, ccColor3B color, CCTexture2D* texture) {
    if (!CCNode::init()) return false;
    // A negative fade would wrap the capacity; a zero one makes the fade step infinite.
    if (!(fade > 0.0f) || double(fade) * 60.0 + 2.0 > kMaxPoints) return false;

    // The node stays at the origin with a zero anchor, because setPosition below is overridden to
    // record the followed point instead of moving the node.
    CCNode::setPosition(CGPointZero);
    setAnchorPoint(CGPointZero);
    setIsRelativeAnchorPoint(false);
    positionR_ = CGPointZero;
    fastMode_ = true;

    // A minSeg of -1 selects stroke / 5; stroke 10 gives 2, stored squared as 4, because update
    // compares squared distances.
    if (minSeg == -1.0f) minSeg = stroke / 5.0f;
    minSeg_ = minSeg * minSeg;
    stroke_ = stroke;
    // Fade 0.5 gives a step of 2 per second, so a new point's life of 1 reaches 0 after half a
    // second.
    fadeDelta_ = 1.0f / fade;
    // Room for 60 points per second of fade plus two: fade 0.5 gives int(30) + 2 = 32.
    maxPoints_ = uint32_t(int(fade * 60.0f) + 2);
    nuPoints_ = 0;

    // Each point owns two strip vertices, two texture coordinates and two 4-byte colours. The
    // destructor frees whatever was allocated if one allocation fails.
    pointState_ = static_cast<float*>(std::calloc(maxPoints_, sizeof(float)));
    pointVertexes_ = static_cast<CGPoint*>(std::calloc(maxPoints_, sizeof(CGPoint)));
    vertices_ = static_cast<ccVertex2F*>(std::calloc(size_t(maxPoints_) * 2, sizeof(ccVertex2F)));
    texCoords_ = static_cast<ccTex2F*>(std::calloc(size_t(maxPoints_) * 2, sizeof(ccTex2F)));
    colorPointer_ = static_cast<GLubyte*>(std::calloc(size_t(maxPoints_) * 2 * 4, sizeof(GLubyte)));
    if (!pointState_ || !pointVertexes_ || !vertices_ || !texCoords_ || !colorPointer_) return false;

    blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));

    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

CCMotionStreak::~CCMotionStreak() {
    CC_SAFE_RELEASE(texture_);
    std::free(pointState_);
    std::free(pointVertexes_);
    std::free(vertices_);
    std::free(colorPointer_);
    std::free(texCoords_);
}

void CCMotionStreak::setPosition(CGPoint position) { positionR_ = position; }

// Only the RGB bytes change; the alpha bytes are rewritten from each point's life on every update.
void CCMotionStreak::tintWithColor(ccColor3B color) {
    setColor(color);
    for (uint32_t i = 0; i < nuPoints_ * 2; ++i) {
        colorPointer_[i * 4] = color.r;
        colorPointer_[i * 4 + 1] = color.g;
        colorPointer_[i * 4 + 2] = color.b;
    }
}

// Points are only forgotten; their array slots are overwritten as new points are appended.
void CCMotionStreak::reset() { nuPoints_ = 0; }

void CCMotionStreak::setOpacity(GLubyte) { NSAssert(false, "Set opacity no supported"); }

GLubyte CCMotionStreak::opacity() const {
    NSAssert(false, "Opacity no supported");
    return 0;
}

void CCMotionStreak::setTexture(CCTexture2D* texture) { ns_assign(texture_, texture); }

void CCMotionStreak::update(float dt) {
    // Fade, dropping dead points and moving the survivors down.
    const float delta = dt * fadeDelta_;
    // For example, lives {0.1, 0.6, 0.9} with delta 0.2 drop the first point, move the others to
    // slots 0 and 1, and give alphas 102 and 178.
    uint32_t removed = 0;
    for (uint32_t i = 0; i < nuPoints_; ++i) {
        pointState_[i] -= delta;
        if (pointState_[i] <= 0) {
            ++removed;
            continue;
        }
        const uint32_t to = i - removed;
        if (removed > 0) {
            pointState_[to] = pointState_[i];
            pointVertexes_[to] = pointVertexes_[i];
            vertices_[to * 2] = vertices_[i * 2];
            vertices_[to * 2 + 1] = vertices_[i * 2 + 1];
            // Colours move without their alpha, which is rewritten below.
            for (uint32_t v = 0; v < 2; ++v)
                for (uint32_t c = 0; c < 3; ++c) colorPointer_[(to * 2 + v) * 4 + c] = colorPointer_[(i * 2 + v) * 4 + c];
        }
        // Bytes to*8+3 and to*8+7 are the alpha bytes of the point's two vertices.
        const GLubyte alpha = GLubyte(pointState_[to] * 255);
        colorPointer_[to * 8 + 3] = alpha;
        colorPointer_[to * 8 + 7] = alpha;
    }
    nuPoints_ -= removed;

    // Append the followed position when it is far enough from the last points.
    bool append = nuPoints_ < maxPoints_;
    if (append && nuPoints_ > 0) {
        // A point is skipped when it is within minSeg of the last point, or within twice that
        // squared distance of the second-last one.
        const bool nearLast = ccpLengthSQ(ccpSub(pointVertexes_[nuPoints_ - 1], positionR_)) < minSeg_;
        const bool nearSecondLast =
            nuPoints_ > 1 && ccpLengthSQ(ccpSub(pointVertexes_[nuPoints_ - 2], positionR_)) < minSeg_ * 2;
        if (nearLast || nearSecondLast) append = false;
    }
    if (append) {
        const uint32_t n = nuPoints_;
        pointVertexes_[n] = positionR_;
        pointState_[n] = 1.0f;
        for (uint32_t v = 0; v < 2; ++v) {
            GLubyte* c = &colorPointer_[(n * 2 + v) * 4];
            c[0] = color_.r;
            c[1] = color_.g;
            c[2] = color_.b;
            c[3] = 255;
        }
        // Fast mode builds geometry only for the new point, or for the first two points together
        // when the new point is the second. Compaction above already moved the older vertices.
        if (fastMode_ && n > 0) {
            if (n > 1)
                ccBuildLineStripPolygon(pointVertexes_, stroke_, vertices_, texCoords_, n, 1);
            else
                ccBuildLineStripPolygon(pointVertexes_, stroke_, vertices_, texCoords_, 0, 2);
        }
        nuPoints_ = n + 1;
    }

    // Otherwise the whole strip is rebuilt from every live point.
    if (!fastMode_) ccBuildLineStripPolygon(pointVertexes_, stroke_, vertices_, texCoords_, 0, nuPoints_);
}

void CCMotionStreak::draw() {
    // A strip needs at least two points; N points give 2N vertices.
    if (nuPoints_ <= 1 || !shaderProgram_) return;

    ccGLStateEnableServerFlags(glServerState_);
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    ccGLStateSetBlendFunc(blendFunc_.src, blendFunc_.dst);
    // Without a texture, texture name 0 is bound.
    ccGLStateBindTexture2D(texture_ ? texture_->name() : 0);
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices_);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords_);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colorPointer_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(nuPoints_ * 2));
}
