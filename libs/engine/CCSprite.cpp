/*
 * Draws one rectangle of a texture as a four-corner quad, either by itself through draw() with its
 * own quad_, or as a slot in a CCSpriteBatchNode's texture atlas. Every initialiser ends in
 * initWithTexture(texture, rect, rotated), which resets the state, sets the texture and rect, and
 * leaves the sprite unbatched; initWithBatchNode attaches it afterwards. While batched, setters
 * mostly only raise dirty_ or isBatchTransformDirty_. updateTransform then rewrites corner
 * positions into the atlas, walking sprite children with each parent's transformToBatch_, while
 * texture coordinates and colours go into the atlas slot directly once the sprite has a place.
 * Unbatched, layoutStandaloneQuad keeps quad_'s corners in local space.
 */
#include "CCSprite.h"

#include <bit>
#include <utility>

#include "CCAnimation.h"
#include "CCAnimationCache.h"
#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCSpriteBatchNode.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "Support/CCArray.h"
#include "Support/ccTextureName.h"
#include "actions/CCAction.h"
#include "ccGLStateCache.h"

namespace {

// Bottom corners share y1 and top corners share y2; left corners share x1 and right corners share
// x2.
inline void setCornerPositions(ccV3F_C4B_T2F_Quad& q, float x1, float y1, float x2, float y2, float z) {
    q.bl.vertices = {x1, y1, z};
    q.br.vertices = {x2, y1, z};
    q.tl.vertices = {x1, y2, z};
    q.tr.vertices = {x2, y2, z};
}
}  // namespace

// ---------------------------------------------------------------- factories

CCSprite* CCSprite::node() {
    return cc_make<CCSprite>([](CCSprite* s) { return s->init(); });
}

CCSprite* CCSprite::spriteWithTexture(CCTexture2D* texture) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithTexture(texture); });
}

CCSprite* CCSprite::spriteWithTexture(CCTexture2D* texture, CGRect rect) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithTexture(texture, rect); });
}

CCSprite* CCSprite::spriteWithFile(const std::string& filename) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithFile(filename); });
}

CCSprite* CCSprite::spriteWithFile(const std::string& filename, CGRect rect) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithFile(filename, rect); });
}

CCSprite* CCSprite::spriteWithSpriteFrame(CCSpriteFrame* frame) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithSpriteFrame(frame); });
}

CCSprite* CCSprite::spriteWithSpriteFrameName(const std::string& name) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    NSAssert(frame != nullptr, "Invalid spriteFrameName: %s", name.c_str());
    // With the assert compiled out, a missing frame gives null rather than a sprite.
    if (!frame) return nullptr;
    return spriteWithSpriteFrame(frame);
}

CCSprite* CCSprite::spriteWithCGImage(const CGImage* image, const std::string& key) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithCGImage(image, key); });
}

CCSprite* CCSprite::spriteWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect) {
    return cc_make<CCSprite>([&](CCSprite* s) { return s->initWithBatchNode(batchNode, rect); });
}

// ---------------------------------------------------------------- initialisers

bool CCSprite::init() { return initWithTexture(nullptr, CGRectZero); }

// Resets colour, blending, flips and anchor, then sets the texture and rect. It ends with no
// batch, whatever the sprite had before.
bool CCSprite::initWithTexture(CCTexture2D* texture, CGRect rect, bool rotated) {
    if (!CCNode::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));

    dirty_ = false;
    opacityModifyRGB_ = true;
    opacity_ = 255;
    color_ = colorUnmodified_ = ccWHITE;
    blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    flipX_ = flipY_ = false;

    // Set directly: the content size that follows places the anchor in points.
    anchorPoint_ = CGPointMake(0.5f, 0.5f);
    anchorPointInPoints_ = CGPointMake(contentSize_.width * 0.5f, contentSize_.height * 0.5f);
    isTransformDirty_ = true;

    offsetPosition_ = CGPointZero;
    hasChildren_ = false;
    // Cleared before setTexture, which refuses while batched, so that setTextureRect lays out
    // quad_ and reads coordinates from texture_ rather than from an atlas.
    batchNode_ = nullptr;

    quad_ = ccV3F_C4B_T2F_Quad{};
    const ccColor4B white{255, 255, 255, 255};
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = white;

    // The texture goes in before the rect because setTextureCoords divides by its pixel size. With
    // a null texture the coordinates stay zero.
    setTexture(texture);
    // The rect's own size serves as the untrimmed size. For example, rect (0,0,32,16) gives a
    // 32×16 content size and no centring offset.
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool CCSprite::initWithTexture(CCTexture2D* texture, CGRect rect) { return initWithTexture(texture, rect, false); }

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    NSAssert(texture != nullptr, "Invalid texture for sprite");
    CGRect rect = CGRectZero;
    // With the assert compiled out and a null texture, the rect stays zero.
    if (texture) rect.size = texture->contentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const std::string& filename) {
    NSAssert(!filename.empty(), "Invalid filename for sprite");
    if (filename.empty()) return false;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(filename);
    // A file that does not load fails before any node state is set.
    if (!texture) return false;
    CGRect rect = CGRectZero;
    rect.size = texture->contentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const std::string& filename, CGRect rect) {
    NSAssert(!filename.empty(), "Invalid filename for sprite");
    if (filename.empty()) return false;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    NSAssert(frame != nullptr, "Invalid spriteFrame for sprite");
    if (!frame) return false;
    // initWithTexture alone takes only the rect. setDisplayFrame adds the frame's offset, rotation
    // and original size.
    if (!initWithTexture(frame->texture(), frame->rect())) return false;
    setDisplayFrame(frame);
    return true;
}

bool CCSprite::initWithSpriteFrameName(const std::string& name) {
    NSAssert(!name.empty(), "Invalid spriteFrameName for sprite");
    if (name.empty()) return false;
    // An unknown name yields a null frame, which initWithSpriteFrame refuses.
    return initWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name));
}

bool CCSprite::initWithCGImage(const CGImage* image, const std::string& key) {
    NSAssert(image != nullptr, "Invalid CGImageRef for sprite");
    if (!image) return false;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addCGImage(image, key);
    CGRect rect = CGRectZero;
    // A null texture from the cache gives a textureless sprite of zero size, not a failure.
    if (texture) rect.size = texture->contentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect) {
    return initWithBatchNode(batchNode, rect, false);
}

bool CCSprite::initWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect, bool rotated) {
    // The texture is set while still unbatched, so texture_ retains the batch's texture and the
    // coordinates are computed from it. Then the sprite is attached.
    if (!initWithTexture(batchNode ? batchNode->texture() : nullptr, rect, rotated)) return false;
    setBatchNode(batchNode);
    return true;
}

// Drops the retain that setTexture took through ns_assign.
CCSprite::~CCSprite() { CC_SAFE_RELEASE(texture_); }

std::string CCSprite::description() const {
    return ns::format("<%s = %s | Rect = (%.2f,%.2f,%.2f,%.2f) | tag = %i | atlasIndex = %i>", className().c_str(),
                      ns::hexAddress(this).c_str(), rect_.origin.x, rect_.origin.y, rect_.size.width,
                      rect_.size.height, tag_, int(atlasIndex_));
}

// ---------------------------------------------------------------- batching

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode) {
    batchNode_ = batchNode;
    // Moves before now count for nothing: taking a place in the atlas marks the sprite dirty.
    isBatchTransformDirty_ = false;
    // A batched sprite starts from the identity transform and writes into the batch's atlas.
    // atlasIndex_ is left for the batch to assign.
    if (batchNode) {
        transformToBatch_ = CGAffineTransformIdentity;
        textureAtlas_ = batchNode->textureAtlas();
    } else {
        // Unbatched, no transform pass writes positions, so the quad is laid out in local space
        // right away.
        atlasIndex_ = CCSpriteIndexNotInitialized;
        textureAtlas_ = nullptr;
        dirty_ = false;
        layoutStandaloneQuad();
    }
}

bool CCSprite::dirty() const {
    // Unbatched, only this sprite's own flag counts.
    if (!batchNode_) return dirty_;
    // Rewritten with any sprite above it in the batch that is.
    for (const CCSprite* s = this; s;) {
        if (s->dirty_ || s->isBatchTransformDirty_) return true;
        if (!s->parent_ || s->parent_ == s->batchNode_) break;
        s = dynamic_cast<const CCSprite*>(s->parent_);
    }
    return false;
}

void CCSprite::setDirtyRecursively(bool dirty) {
    // Only this sprite takes the given value; every sprite below it is always marked dirty.
    dirty_ = dirty;
    if (hasChildren_ && children_)
        for (CCNode* child : children_->as<CCNode>())
            if (auto* sprite = dynamic_cast<CCSprite*>(child)) sprite->setDirtyRecursively(true);
}

void CCSprite::setReorderChildDirtyRecursively() {
    // An already marked sprite returns at once, which ends repeat walks. Otherwise every sprite
    // ancestor up to the batch gets the flag.
    if (isReorderChildDirty_) return;
    isReorderChildDirty_ = true;
    for (CCNode* node = parent_; node && node != batchNode_; node = node->parent())
        if (auto* sprite = dynamic_cast<CCSprite*>(node)) sprite->setReorderChildDirtyRecursively();
}

[[gnu::always_inline]] inline void CCSprite::writeCorners(const ccVertex3F& bl, const ccVertex3F& br,
                                                         const ccVertex3F& tl, const ccVertex3F& tr) {
    // Placed means the sprite has an index within the atlas. When it is placed and quad_ holds
    // nothing pending, only the four positions go straight into the slot.
    const bool placed = atlasIndex_ < textureAtlas_->capacity();
    if (placed && !quadDirty_) {
        ccV3F_C4B_T2F_Quad& q = textureAtlas_->quadForWriting(atlasIndex_);
        q.tl.vertices = tl;
        q.bl.vertices = bl;
        q.tr.vertices = tr;
        q.br.vertices = br;
        return;
    }
    quad_.tl.vertices = tl;
    quad_.bl.vertices = bl;
    quad_.tr.vertices = tr;
    quad_.br.vertices = br;
    // The whole of quad_ is copied in, carrying colours that were saved while the sprite had no
    // place, and quadDirty_ is cleared.
    if (placed) {
        textureAtlas_->updateQuadInPlace(quad_, atlasIndex_);
        quadDirty_ = false;
    } else {
        textureAtlas_->updateQuad(&quad_, atlasIndex_);  // reports the bad index
    }
}

void CCSprite::updateTransform() {
    NSAssert(batchNode_ != nullptr,
             "updateTransform is only valid when CCSprite is being renderd using an CCSpriteBatchNode");
    if (!batchNode_) return;
    // This is the top of a walk, so no parent has been rewritten above it.
    updateTransformUnder(false);
}

void CCSprite::updateTransformUnder(bool parentRewritten) {
    // A sprite's corners follow its parent's: when those were rewritten, so are these.
    const bool rewrite = isBatchTransformDirty_ || dirty_ || parentRewritten;
    // Neither turned nor skewed (either zero counts): one test on the three angles' bits.
    const bool upright = ((std::bit_cast<uint32_t>(rotation_) | std::bit_cast<uint32_t>(skewX_) |
                           std::bit_cast<uint32_t>(skewY_)) &
                          0x7fffffffu) == 0;
    // Worked example: position (100,50), anchor in points (16,8), scale (2,1), relative anchor,
    // rect 32×16 with no offset. This gives tx=100-32=68 and ty=50-8=42, so the corners run from
    // (68,42) to (132,58).
    if (rewrite && parent_ == batchNode_ && visible_ && upright) {
        // The common case, a child of the batch itself that moved or was scaled:
        // the corners straight from position and scale, no matrix product (the
        // same figures as the general path below).
        shouldBeHidden_ = false;
        const float sx = scaleX_, sy = scaleY_;
        float x = position_.x, y = position_.y;
        // Adding the anchor back means that, at scale 1, tx equals position.x, so the position
        // places the bottom-left corner.
        if (!isRelativeAnchorPoint_) {
            x += anchorPointInPoints_.x;
            y += anchorPointInPoints_.y;
        }
        const float tx = x - anchorPointInPoints_.x * sx, ty = y - anchorPointInPoints_.y * sy;
        // Only children read it (a first child marks its parent dirty).
        if (hasChildren_) transformToBatch_ = CGAffineTransformMake(sx, 0, 0, sy, tx, ty);
        const float x1 = offsetPosition_.x * sx + tx, y1 = offsetPosition_.y * sy + ty;
        const float x2 = (offsetPosition_.x + rect_.size.width) * sx + tx;
        const float y2 = (offsetPosition_.y + rect_.size.height) * sy + ty;
        const float z = vertexZ_;
        writeCorners({x1, y1, z}, {x2, y1, z}, {x1, y2, z}, {x2, y2, z});
        dirty_ = isBatchTransformDirty_ = false;
    } else if (rewrite) {
        // Between the batch node and this sprite every ancestor is a sprite.
        CCSprite* spriteParent = parent_ && parent_ != batchNode_ ? dynamic_cast<CCSprite*>(parent_) : nullptr;
        // A hidden sprite, or one whose sprite parent is hidden, becomes a zero-area quad at the
        // origin. Its children are rewritten (rewrite is true) and inherit shouldBeHidden_ in
        // turn.
        if (!visible_ || (spriteParent && spriteParent->shouldBeHidden_)) {
            shouldBeHidden_ = true;
            writeCorners({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        } else {
            shouldBeHidden_ = false;
            if (!parent_ || parent_ == batchNode_) {
                // A direct child of the batch maps straight from its own node-to-parent transform.
                transformToBatch_ = nodeToParentTransform();
            } else {
                NSAssert(spriteParent != nullptr, "Logic error in CCSprite. Parent must be a CCSprite");
                if (!spriteParent) return;
                // Deeper sprites apply their own transform, then the parent's. The parent was
                // updated earlier in this walk because children follow their parent.
                transformToBatch_ = CGAffineTransformConcat(nodeToParentTransform(), spriteParent->transformToBatch_);
            }

            const CGAffineTransform& t = transformToBatch_;
            float x1 = offsetPosition_.x, y1 = offsetPosition_.y;
            float x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;
            float z = vertexZ_;
            // Each rect corner is mapped by the affine transform: x' = a·x + c·y + tx and y' = b·x
            // + d·y + ty.
            writeCorners({t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z},
                         {t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z},
                         {t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z},
                         {t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z});
        }
        dirty_ = isBatchTransformDirty_ = false;
    }

    // When this sprite was rewritten, all its children are rewritten because their base moved;
    // otherwise only those that need it. Under a batch, addChild admits only sprite trees, which
    // the static_cast relies on.
    if (hasChildren_ && children_)
        for (CCNode* child : children_->as<CCNode>()) {
            auto* sprite = static_cast<CCSprite*>(child);
            if (rewrite || sprite->needsTransformUpdate()) sprite->updateTransformUnder(rewrite);
        }
}

// ---------------------------------------------------------------- texture rect

void CCSprite::setTextureRect(CGRect rect) { setTextureRect(rect, false, rect.size); }

// The content size is set first because the centring below reads contentSize_ and rect_.
void CCSprite::setTextureRect(CGRect rect, bool rotated, CGSize untrimmedSize) {
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CGPoint relativeOffset = unflippedOffsetPositionFromCenter_;
    if (flipX_) relativeOffset.x = -relativeOffset.x;
    if (flipY_) relativeOffset.y = -relativeOffset.y;
    // Example: untrimmed 64×64, rect 40×30, unflipped offset (2,-3) with flipX. The offset becomes
    // (-2,-3), so offsetPosition_ = (-2+12, -3+17) = (10,14).
    offsetPosition_.x = relativeOffset.x + (contentSize_.width - rect_.size.width) / 2;
    offsetPosition_.y = relativeOffset.y + (contentSize_.height - rect_.size.height) / 2;

    if (batchNode_)
        dirty_ = true;  // positions are rebuilt by updateTransform
    else
        layoutStandaloneQuad();
}

void CCSprite::layoutStandaloneQuad() {
    // The corners are local to the sprite at z 0; unbatched drawing applies the node transform.
    float x1 = offsetPosition_.x, y1 = offsetPosition_.y;
    setCornerPositions(quad_, x1, y1, x1 + rect_.size.width, y1 + rect_.size.height, 0);
}

void CCSprite::setTextureCoords(CGRect rect) {
    // A batched sprite reads the atlas texture and an unbatched one reads its own. Without a
    // texture the coordinates are left as they were.
    CCTexture2D* tex = batchNode_ ? (textureAtlas_ ? textureAtlas_->texture() : nullptr) : texture_;
    if (!tex) return;

    // The rect goes to pixels because pixelsWide and pixelsHigh count pixels.
    rect = CC_RECT_POINTS_TO_PIXELS(rect);
    float atlasWidth = float(tex->pixelsWide());
    float atlasHeight = float(tex->pixelsHigh());
    // An empty texture would make the divisions below infinite.
    if (atlasWidth <= 0 || atlasHeight <= 0) return;

    float left, right, top, bottom;
    // A rotated rect lies turned in the atlas, so its width runs along v. Example: atlas 256×256,
    // rect 32×64 at the origin gives right=64/256=0.25 and bottom=32/256=0.125. Flipping X swaps v
    // because the sprite's x lies along it.
    if (rectRotated_) {
        left = rect.origin.x / atlasWidth;
        right = left + rect.size.height / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = top + rect.size.width / atlasHeight;
        if (flipX_) std::swap(top, bottom);
        if (flipY_) std::swap(left, right);
        quad_.bl.texCoords = {left, top};
        quad_.br.texCoords = {left, bottom};
        quad_.tl.texCoords = {right, top};
        quad_.tr.texCoords = {right, bottom};
    } else {
        // v grows downward from the rect's origin, so the bottom corners take bottom. Example:
        // rect (64,0,32,32) on a 128×128 atlas gives u 0.5 to 0.75 and v 0 to 0.25.
        left = rect.origin.x / atlasWidth;
        right = left + rect.size.width / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = top + rect.size.height / atlasHeight;
        if (flipX_) std::swap(left, right);
        if (flipY_) std::swap(top, bottom);
        quad_.bl.texCoords = {left, bottom};
        quad_.br.texCoords = {right, bottom};
        quad_.tl.texCoords = {left, top};
        quad_.tr.texCoords = {right, top};
    }

    // Batched with a place in the atlas: the coordinates go there at once (the
    // transform pass writes only corners).
    if (batchNode_ && textureAtlas_ && atlasIndex_ < textureAtlas_->capacity()) {
        ccV3F_C4B_T2F_Quad& q = textureAtlas_->quadForWriting(atlasIndex_);
        q.bl.texCoords = quad_.bl.texCoords;
        q.br.texCoords = quad_.br.texCoords;
        q.tl.texCoords = quad_.tl.texCoords;
        q.tr.texCoords = quad_.tr.texCoords;
    }
}

// ---------------------------------------------------------------- drawing

void CCSprite::draw() {
    NSAssert(!batchNode_, "If CCSprite is being rendered by CCSpriteBatchNode, CCSprite#draw SHOULD NOT be called");
    // Only an unbatched sprite with a program draws itself.
    if (batchNode_ || !shaderProgram_) return;

    ccGLStateEnableServerFlags(unsigned(glServerState_));
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    ccGLStateSetBlendFunc(blendFunc_.src, blendFunc_.dst);
    ccGLStateBindTexture2D(nameOf(texture_));
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // The attribute pointers start at quad_.tl and step one vertex at a time, so the strip takes
    // the four vertices in their order in the quad struct.
    const char* base = reinterpret_cast<const char*>(&quad_.tl);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    // Four vertices in a strip make the rectangle's two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// ---------------------------------------------------------------- children

void CCSprite::addChild(CCNode* child, int z, int tag) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return;

    if (batchNode_) {
        // sprite is null when the child is not a sprite; checkSpriteTree then refuses it.
        auto* sprite = dynamic_cast<CCSprite*>(child);
        if (!batchNode_->checkSpriteTree(child, "CCSprite only supports CCSprites as children when using CCSpriteBatchNode"))
            return;
        // Checked before the batch takes the sprite in, so that a refused child leaves no quad behind.
        NSAssert(child->parent() == nullptr, "child already added. It can't be added again");
        if (child->parent()) return;
        batchNode_->appendChild(sprite);
        // Ancestors are marked too, so the batch re-sorts the whole tree.
        if (!isReorderChildDirty_) setReorderChildDirtyRecursively();
        // The child's corners start from this sprite's transform to the batch,
        // which a childless sprite's pass does not keep.
        dirty_ = true;
    }

    // The base node takes the child only after the batch has given it a quad.
    CCNode::addChild(child, z, tag);
    hasChildren_ = true;
}

void CCSprite::reorderChild(CCNode* child, int z) {
    NSAssert(child != nullptr, "Child must be non-nil");
    if (!child) return;
    bool mine = children_ && children_->containsObject(child);
    NSAssert(mine, "Child doesn't belong to Sprite");
    if (!mine) return;
    // An unchanged z returns before the batch is marked for a reorder.
    if (z == child->zOrder()) return;

    if (batchNode_ && !isReorderChildDirty_) {
        setReorderChildDirtyRecursively();
        batchNode_->reorderBatch(true);
    }
    CCNode::reorderChild(child, z);
}

void CCSprite::removeChild(CCNode* child, bool cleanup) {
    // Only own children: anything else would take another sprite's quad out of the atlas.
    if (!child || !children_ || !children_->containsObject(child)) return;
    // The child's quad leaves the atlas before the node lets go of the child.
    if (batchNode_) batchNode_->removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChild(child, cleanup);
    // The flag is recomputed because the child being removed may not have been the last one.
    hasChildren_ = children_->count() > 0;
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    // Every child's quad leaves the atlas first, while children_ still lists them.
    if (batchNode_ && children_)
        for (CCNode* child : children_->as<CCNode>()) batchNode_->removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeAllChildrenWithCleanup(cleanup);
    hasChildren_ = false;
}

void CCSprite::sortAllChildren() {
    // Sorts only after a reorder was marked. Under a batch each child sorts its own children, and
    // that call returns at once unless the child was marked too.
    if (!isReorderChildDirty_) return;
    CCNode::sortAllChildren();
    if (batchNode_ && children_)
        for (CCNode* child : children_->as<CCNode>()) child->sortAllChildren();
    isReorderChildDirty_ = false;
}

// ---------------------------------------------------------------- transform setters

void CCSprite::setVertexZ(float z) {
    CCNode::setVertexZ(z);
    // z is written into every corner, so the batched corners must be rewritten.
    isBatchTransformDirty_ = true;
}

void CCSprite::setVisible(bool v) {
    CCNode::setVisible(v);
    // A hidden batched sprite becomes a zero quad on the next pass.
    isBatchTransformDirty_ = true;
}

void CCSprite::setIsRelativeAnchorPoint(bool relative) {
    NSAssert(!batchNode_, "relativeTransformAnchor is invalid in CCSprite");
    // While batched the call changes nothing.
    if (batchNode_) return;
    CCNode::setIsRelativeAnchorPoint(relative);
}

void CCSprite::setFlipX(bool flip) {
    if (flipX_ == flip) return;
    flipX_ = flip;
    // Re-running setTextureRect with the same rect and size swaps the coordinates and mirrors
    // offsetPosition_.
    setTextureRect(rect_, rectRotated_, contentSize_);
}

void CCSprite::setFlipY(bool flip) {
    if (flipY_ == flip) return;
    flipY_ = flip;
    setTextureRect(rect_, rectRotated_, contentSize_);
}

// ---------------------------------------------------------------- colour

void CCSprite::updateColor() {
    // Opacity goes in alpha. When opacityModifyRGB_ is set, color_ is already scaled by opacity.
    ccColor4B c{color_.r, color_.g, color_.b, opacity_};
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = c;

    if (batchNode_) {
        // Only the colours: the atlas quad's corners are newer than quad_'s.
        if (textureAtlas_ && atlasIndex_ < textureAtlas_->capacity()) {
            ccV3F_C4B_T2F_Quad& q = textureAtlas_->quadForWriting(atlasIndex_);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
        } else if (atlasIndex_ != CCSpriteIndexNotInitialized && textureAtlas_) {
            textureAtlas_->updateQuad(&quad_, atlasIndex_);  // reports the bad index
        } else {
            dirty_ = quadDirty_ = true;  // the quad goes into the atlas whole when the sprite gets its place
        }
    }
}

void CCSprite::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    // setColor rescales the RGB from the unmodified colour for the new opacity. The updateColor
    // that follows covers the unmodified case.
    if (opacityModifyRGB_) setColor(colorUnmodified_);
    updateColor();
}

// While premultiplying, color_ holds the scaled values, so callers get the colour as it was set.
ccColor3B CCSprite::color() const { return opacityModifyRGB_ ? colorUnmodified_ : color_; }

void CCSprite::setColor(ccColor3B color) {
    color_ = colorUnmodified_ = color;
    if (opacityModifyRGB_) {
        // Example: colour (200,100,50) at opacity 128 becomes (100,50,25) by integer division. The
        // largest product, 255·255, fits easily in an int.
        color_.r = GLubyte(color.r * opacity_ / 255);
        color_.g = GLubyte(color.g * opacity_ / 255);
        color_.b = GLubyte(color.b * opacity_ / 255);
    }
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify) {
    // The colour is read before the mode changes and set again under the new mode.
    ccColor3B oldColor = color();
    opacityModifyRGB_ = modify;
    setColor(oldColor);
}

// ---------------------------------------------------------------- frames

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    NSAssert(frame != nullptr, "CCSprite#setDisplayFrame. Invalid frame");
    if (!frame) return;
    // Stored before setTextureRect, which reads it to place the rect.
    unflippedOffsetPositionFromCenter_ = frame->offset();

    CCTexture2D* newTexture = frame->texture();
    // The texture is swapped only when the GL name differs; setTexture refuses while batched.
    if (nameOf(newTexture) != nameOf(texture_)) setTexture(newTexture);

    rectRotated_ = frame->rotated();
    setTextureRect(frame->rect(), rectRotated_, frame->originalSize());
}

void CCSprite::setDisplayFrame(NSObject* frame) {
    auto* spriteFrame = dynamic_cast<CCSpriteFrame*>(frame);
    NSAssert(spriteFrame != nullptr, "CCSprite#setDisplayFrame. Invalid frame");
    if (!spriteFrame) return;
    setDisplayFrame(spriteFrame);
}

void CCSprite::setDisplayFrameWithAnimationName(const std::string& animationName, uint32_t frameIndex) {
    NSAssert(!animationName.empty(), "CCSprite#setDisplayFrameWithAnimationName. animationName must not be nil");
    if (animationName.empty()) return;
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    NSAssert(animation != nullptr, "CCSprite#setDisplayFrameWithAnimationName: Frame not found");
    if (!animation) return;
    CCArray* frames = animation->frames();
    // An index past the frames counts as a missing frame.
    CCSpriteFrame* frame = frames && frameIndex < frames->count()
                               ? dynamic_cast<CCSpriteFrame*>(frames->objectAtIndex(frameIndex))
                               : nullptr;
    NSAssert(frame != nullptr, "CCSprite#setDisplayFrame. Invalid frame");
    if (!frame) return;
    setDisplayFrame(frame);
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) const {
    if (!frame) return false;
    // Compares only the rect and the GL texture name; offset and rotation are not compared.
    return CGRectEqualToRect(frame->rect(), rect_) && nameOf(frame->texture()) == nameOf(texture_);
}

bool CCSprite::isFrameDisplayed(NSObject* frame) const { return isFrameDisplayed(dynamic_cast<CCSpriteFrame*>(frame)); }

CCSpriteFrame* CCSprite::displayedFrame() {
    // Builds a new frame in pixels from the current texture, rect, rotation and offset, with the
    // content size as its original size.
    return CCSpriteFrame::frameWithTexture(texture_, CC_RECT_POINTS_TO_PIXELS(rect_), rectRotated_,
                                           CC_POINT_POINTS_TO_PIXELS(unflippedOffsetPositionFromCenter_),
                                           CC_SIZE_POINTS_TO_PIXELS(contentSize_));
}

// ---------------------------------------------------------------- texture and blending

void CCSprite::updateBlendFunc() {
    NSAssert(!batchNode_, "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteBatchNode");
    if (batchNode_) return;
    // Premultiplied texture alpha blends with GL_ONE and has colours scaled by opacity. A null
    // texture or straight alpha uses GL_SRC_ALPHA.
    if (texture_ && texture_->hasPremultipliedAlpha()) {
        blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

void CCSprite::setTexture(CCTexture2D* texture) {
    NSAssert(!batchNode_, "CCSprite: setTexture doesn't work when the sprite is rendered using a CCSpriteBatchNode");
    if (batchNode_) return;
    // The new texture is retained and the old one released, then the blend mode follows the new
    // texture.
    ns_assign(texture_, texture);
    updateBlendFunc();
}
