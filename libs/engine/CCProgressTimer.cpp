/*
 * Builds and draws the vertex list that shows part of a sprite for a percentage. Every point
 * starts as an alpha point in the sprite's unit square, turned into a position and a texture
 * coordinate by interpolating between the sprite quad's bottom-left and top-right corners.
 * setPercentage clamps its value and routes to updateRadial (a triangle fan from the midpoint to
 * the swept boundary) or updateBar (one or two triangle strips). The setters for sprite, type,
 * direction and midpoint free the list, and draw returns early while there is none. Each vertex
 * takes the colour of the sprite's top-left vertex.
 */
#include "CCProgressTimer.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "Support/CGPointExtension.h"
#include "actions/CCAction.h"
#include "ccGLStateCache.h"

CCProgressTimer* CCProgressTimer::progressWithSprite(CCSprite* sprite) {
    return cc_make<CCProgressTimer>([&](CCProgressTimer* p) { return p->initWithSprite(sprite); });
}

bool CCProgressTimer::initWithSprite(CCSprite* sprite) {
    if (!CCNode::init()) return false;
    setSprite(sprite);
    // At 0 with no list, draw shows nothing, and setPercentage(0) then returns early on the equal
    // value.
    percentage_ = 0.0f;
    dropVertexData();
    setAnchorPoint(CGPointMake(0.5f, 0.5f));
    type_ = kCCProgressTimerTypeRadial;
    reverseDirection_ = false;
    midpoint_ = CGPointMake(0.5f, 0.5f);
    barChangeRate_ = CGPointMake(1, 1);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

CCProgressTimer::~CCProgressTimer() {
    std::free(vertexData_);
    CC_SAFE_RELEASE(sprite_);
}

// ---------------------------------------------------------------- properties

void CCProgressTimer::setPercentage(float percentage) {
    // The comparison uses the unclamped argument: with 100 stored, setPercentage(150) clamps to
    // 100 and rebuilds again.
    if (percentage_ == percentage) return;
    percentage_ = ccClampFloat(percentage, 0, 100);
    updateProgress();
}

void CCProgressTimer::setSprite(CCSprite* sprite) {
    if (sprite_ == sprite) return;
    ns_assign(sprite_, sprite);
    // The content size follows the sprite, or is zero without one.
    setContentSize(sprite_ ? sprite_->contentSize() : CGSizeZero);
    // The list's positions and texture coordinates were taken from the old sprite's quad.
    dropVertexData();
}

void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type == type_) return;
    // Bar and radial lists differ in layout and count.
    dropVertexData();
    type_ = type;
}

void CCProgressTimer::setReverseProgress(bool reverse) {
    if (reverseDirection_ == reverse) return;
    reverseDirection_ = reverse;
    dropVertexData();
}

void CCProgressTimer::setReverseDirection(bool reverse) {
    // The cached fan (or strip) belongs to the old direction.
    if (reverseDirection_ == reverse) return;
    reverseDirection_ = reverse;
    dropVertexData();
}

void CCProgressTimer::setMidpoint(CGPoint midpoint) {
    // Clamped before the comparison, so (1.5, 0.5) counts as the same midpoint as (1, 0.5).
    CGPoint clamped = ccClampPoint(midpoint, CGPointZero, CGPointMake(1, 1));
    if (clamped == midpoint_) return;
    midpoint_ = clamped;
    // A radial update with an unchanged count would rewrite only the hit vertex.
    dropVertexData();
}

void CCProgressTimer::setColor(ccColor3B color) {
    if (sprite_) sprite_->setColor(color);
    // Copies the sprite's new colour into the list; without a sprite or list this does nothing.
    updateColor();
}

ccColor3B CCProgressTimer::color() const { return sprite_ ? sprite_->color() : ccColor3B{}; }

GLubyte CCProgressTimer::opacity() const { return sprite_ ? sprite_->opacity() : 0; }

void CCProgressTimer::setOpacity(GLubyte opacity) {
    if (sprite_) sprite_->setOpacity(opacity);
    updateColor();
}

// ---------------------------------------------------------------- geometry

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CGPoint alpha) const {
    // Linear interpolation between the quad's bottom-left and top-right texture corners; e.g. u
    // from 0.25 to 0.75 at alpha.x 0.5 gives 0.5.
    if (!sprite_) return {};
    const ccV3F_C4B_T2F_Quad& quad = sprite_->quad();
    CGPoint min = CGPointMake(quad.bl.texCoords.u, quad.bl.texCoords.v);
    CGPoint max = CGPointMake(quad.tr.texCoords.u, quad.tr.texCoords.v);
    return {min.x * (1 - alpha.x) + max.x * alpha.x, min.y * (1 - alpha.y) + max.y * alpha.y};
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CGPoint alpha) const {
    // The same interpolation over the quad's positions: bl (0, 0), tr (100, 40) and alpha (0.5, 1)
    // give (50, 40).
    if (!sprite_) return {};
    const ccV3F_C4B_T2F_Quad& quad = sprite_->quad();
    CGPoint min = CGPointMake(quad.bl.vertices.x, quad.bl.vertices.y);
    CGPoint max = CGPointMake(quad.tr.vertices.x, quad.tr.vertices.y);
    return {min.x * (1 - alpha.x) + max.x * alpha.x, min.y * (1 - alpha.y) + max.y * alpha.y};
}

CGPoint CCProgressTimer::boundaryTexCoord(int8_t index) const {
    // The corners in sweep order are the bits of 0x4B read two at a time.
    constexpr unsigned kBits = 0x4B;
    if (index < 0 || index > 3) return CGPointZero;
    // Reversed, the pairs are read from the other end, so the corners come in the opposite order.
    if (reverseDirection_)
        return CGPointMake(float((kBits >> (7 - 2 * index)) & 1), float((kBits >> (6 - 2 * index)) & 1));
    return CGPointMake(float((kBits >> (2 * index + 1)) & 1), float((kBits >> (2 * index)) & 1));
}

void CCProgressTimer::setVertex(int index, CGPoint alpha) {
    // index must be below vertexDataCount_; position and texture coordinate come from one alpha
    // point, so they match.
    vertexData_[index].vertices = vertexFromAlphaPoint(alpha);
    vertexData_[index].texCoords = textureCoordFromAlphaPoint(alpha);
}

void CCProgressTimer::dropVertexData() {
    std::free(vertexData_);
    vertexData_ = nullptr;
    vertexDataCount_ = 0;
}

bool CCProgressTimer::allocVertexData(int count) {
    // The memory is not initialised; both builders write every vertex before returning.
    vertexData_ = static_cast<ccV2F_C4B_T2F*>(std::malloc(size_t(count) * sizeof(ccV2F_C4B_T2F)));
    NSAssert(vertexData_ != nullptr, "CCProgressTimer. Not enough memory");
    if (!vertexData_) {
        vertexDataCount_ = 0;
        return false;
    }
    vertexDataCount_ = count;
    return true;
}

// ---------------------------------------------------------------- updates

void CCProgressTimer::updateColor() {
    if (!sprite_ || !vertexData_) return;
    // One colour for every vertex: the sprite's top-left corner's.
    ccColor4B colour = sprite_->quad().tl.colors;
    for (int i = 0; i < vertexDataCount_; ++i) vertexData_[i].colors = colour;
}

void CCProgressTimer::updateProgress() {
    switch (type_) {
        case kCCProgressTimerTypeRadial:
            updateRadial();
            break;
        case kCCProgressTimerTypeBar:
            updateBar();
            break;
        default:
            break;
    }
}

void CCProgressTimer::updateRadial() {
    if (!sprite_) return;
    float alpha = percentage_ / 100.0f;
    // Not reversed, the angle counts back from a full turn: 25 % gives 1.5 pi, or 0.5 pi reversed.
    float angle = 2.0f * float(M_PI) * (reverseDirection_ ? alpha : 1.0f - alpha);

    // The sweep starts straight above the midpoint, on the top edge.
    CGPoint top = CGPointMake(midpoint_.x, 1);
    CGPoint percentagePt = ccPointRotatedAround(top, midpoint_, angle);

    int index = 0;
    CGPoint hit = CGPointZero;
    // 0 % gives index 0, a three-vertex fan with two equal points; 100 % gives index 4, which
    // passes all four corners and closes back at the top.
    if (alpha == 0.0f) {
        hit = top;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = top;
        index = 4;
    } else {
        float minT = FLT_MAX;
        // The ray from the midpoint through the rotated point is tested against the square's
        // edges, the top edge counted twice (i 0 and 4), and the nearest hit in front, with the
        // smallest t >= 0, wins.
        for (int i = 0; i <= 4; ++i) {
            int previous = (i + 3) % 4;
            CGPoint edgeA = boundaryTexCoord(int8_t(i % 4));
            CGPoint edgeB = boundaryTexCoord(int8_t(previous));
            // The top edge is split at its middle: the first piece starts the sweep, the last ends it.
            if (i == 0) edgeB = ccPointLerpBetween(edgeA, edgeB, 0.5f);
            else if (i == 4) edgeA = ccPointLerpBetween(edgeA, edgeB, 0.5f);

            float s = 0, t = 0;
            if (ccLinesIntersection(edgeA, edgeB, midpoint_, percentagePt, &s, &t)) {
                // On the two halves of the top edge, a hit past a half's ends (s outside 0-1)
                // belongs to the other half.
                if ((i == 0 || i == 4) && !(0 <= s && s <= 1)) continue;
                if (t >= 0 && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        // The hit lies on the ray at minT: midpoint + (percentagePt - midpoint) * minT.
        hit = ccpAdd(midpoint_, ccpMult(ccpSub(percentagePt, midpoint_), minT));
    }

    bool sameIndexCount = true;
    // The fan is the midpoint, the start, the `index` corners passed, and the hit: index + 3
    // vertices, e.g. 5 for index 2.
    if (vertexDataCount_ != index + 3) {
        sameIndexCount = false;
        dropVertexData();
    }
    if (!vertexData_) {
        if (!allocVertexData(index + 3)) return;
    }
    updateColor();

    // Only a new count rewrites the fixed vertices; otherwise the ones from the last build are
    // kept.
    if (!sameIndexCount) {
        setVertex(0, midpoint_);
        setVertex(1, top);
        for (int i = 0; i < index; ++i) setVertex(i + 2, boundaryTexCoord(int8_t(i)));
    }
    // The hit always goes last.
    setVertex(vertexDataCount_ - 1, hit);
}

void CCProgressTimer::updateBar() {
    if (!sprite_) return;
    float alpha = percentage_ / 100.0f;
    // Per axis the extent is rate * alpha + (1 - rate): with rate 1 it grows from 0 to 1, and with
    // rate 0 it stays full; e.g. rate (1, 0) at 50 % gives (0.5, 1).
    CGPoint extent = ccpAdd(ccpMult(barChangeRate_, alpha), ccpSub(CGPointMake(1, 1), barChangeRate_));
    CGPoint half = ccpMult(extent, 0.5f);
    CGPoint min = ccpSub(midpoint_, half);
    CGPoint max = ccpAdd(midpoint_, half);

    // An extent crossing an edge is slid back inside at the same size; e.g. midpoint x 0.1 and
    // extent 0.5 give min -0.15, max 0.35, which become 0 and 0.5.
    if (min.x < 0) {
        max.x += -min.x;
        min.x = 0;
    }
    if (max.x > 1) {
        min.x -= max.x - 1;
        max.x = 1;
    }
    if (min.y < 0) {
        max.y += -min.y;
        min.y = 0;
    }
    if (max.y > 1) {
        min.y -= max.y - 1;
        max.y = 1;
    }

    if (!reverseDirection_) {
        // Forward: one four-vertex strip over the visible rectangle.
        if (!vertexData_ && !allocVertexData(4)) return;
        setVertex(0, CGPointMake(min.x, max.y));
        setVertex(1, CGPointMake(min.x, min.y));
        setVertex(2, CGPointMake(max.x, max.y));
        setVertex(3, CGPointMake(max.x, min.y));
    } else {
        // Reversed: eight vertices, the square's left edge, the rectangle's two vertical edges,
        // then the square's right edge, drawn as two strips so the parts left and right of the
        // rectangle show; the outer edges are written only when the list is made.
        if (!vertexData_) {
            if (!allocVertexData(8)) return;
            setVertex(0, CGPointMake(0, 1));
            setVertex(1, CGPointMake(0, 0));
            setVertex(6, CGPointMake(1, 1));
            setVertex(7, CGPointMake(1, 0));
        }
        setVertex(2, CGPointMake(min.x, max.y));
        setVertex(3, CGPointMake(min.x, min.y));
        setVertex(4, CGPointMake(max.x, max.y));
        setVertex(5, CGPointMake(max.x, min.y));
    }
    updateColor();
}

// ---------------------------------------------------------------- drawing

void CCProgressTimer::draw() {
    // Nothing is drawn without a built list, a sprite and a program.
    if (!vertexData_ || !sprite_ || !shaderProgram_) return;

    ccGLStateEnableServerFlags(unsigned(glServerState_));
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    ccBlendFunc blend = sprite_->blendFunc();
    ccGLStateSetBlendFunc(blend.src, blend.dst);
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    // A sprite without a texture binds name 0.
    ccGLStateBindTexture2D(sprite_->texture() ? sprite_->texture()->name() : 0);

    constexpr GLsizei stride = sizeof(ccV2F_C4B_T2F);
    // The attributes read from the vertex list in client memory, with the struct's size as stride.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, &vertexData_[0].vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &vertexData_[0].texCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &vertexData_[0].colors);

    if (type_ == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, vertexDataCount_);
    } else if (type_ == kCCProgressTimerTypeBar) {
        if (!reverseDirection_ || vertexDataCount_ < 8) {
            // A four-vertex list is always one strip, whatever the flag says now.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexDataCount_);
        } else {
            // Eight vertices as two four-vertex strips: 0-3 left of the rectangle, 4-7 right of
            // it.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexDataCount_ / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, vertexDataCount_ / 2);
        }
    }
}
