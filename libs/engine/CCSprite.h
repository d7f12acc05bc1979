#pragma once
// A node showing a rectangle of a texture as one tinted quad. Standalone, it
// owns its quad and draws it itself; batched, its quad lives in a sprite batch
// node's texture atlas at the sprite's atlas index, and the sprite rewrites
// that quad's corners from its transform relative to the batch node only when
// dirty (colour and texture coordinates go to the atlas as they change).
#include <cstdint>
#include <string>

#include "CCNode.h"
#include "CCProtocols.h"
#include "CCSpriteFrame.h"
#include "actions/CCActionTargets.h"

class CCSpriteBatchNode;
class CCTexture2D;
class CCTextureAtlas;
struct CGImage;

// The atlas index of a sprite that has no place in an atlas.
inline constexpr uint32_t CCSpriteIndexNotInitialized = 0xFFFFFFFFu;

class CCSprite : public CCNode,
                 public CCTextureProtocol,
                 public CCRGBAProtocol,
                 public CCFlipProtocol,
                 public CCFrameDisplayProtocol {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCSprite* node();
    static CCSprite* spriteWithTexture(CCTexture2D* texture);
    static CCSprite* spriteWithTexture(CCTexture2D* texture, CGRect rect);
    static CCSprite* spriteWithFile(const std::string& filename);
    static CCSprite* spriteWithFile(const std::string& filename, CGRect rect);
    static CCSprite* spriteWithSpriteFrame(CCSpriteFrame* frame);
    // A name missing from the shared sprite-frame cache is a precondition failure.
    static CCSprite* spriteWithSpriteFrameName(const std::string& name);
    static CCSprite* spriteWithCGImage(const CGImage* image, const std::string& key);
    static CCSprite* spriteWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect);

    CCSprite() = default;
    // No texture, the zero rect.
    bool init() override;
    // The designated initialiser; rect in points.
    virtual bool initWithTexture(CCTexture2D* texture, CGRect rect, bool rotated);
    bool initWithTexture(CCTexture2D* texture, CGRect rect);
    // The whole texture.
    bool initWithTexture(CCTexture2D* texture);
    // False when the texture cache yields no texture.
    bool initWithFile(const std::string& filename);
    bool initWithFile(const std::string& filename, CGRect rect);
    bool initWithSpriteFrame(CCSpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);
    // Goes on without a texture when the cache makes none.
    bool initWithCGImage(const CGImage* image, const std::string& key);
    // Batched on that node's texture; the caller still adds the sprite to it.
    bool initWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect);
    bool initWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect, bool rotated);

    // "<CCSprite = ADDRESS | Rect = (x,y,w,h) | tag = T | atlasIndex = I>"
    std::string description() const override;

    // --- batching
    CCSpriteBatchNode* batchNode() const { return batchNode_; }
    // Nullptr turns the sprite standalone again, with its quad back in node space.
    virtual void setBatchNode(CCSpriteBatchNode* batchNode);
    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas) { textureAtlas_ = atlas; }
    uint32_t atlasIndex() const { return atlasIndex_; }
    void setAtlasIndex(uint32_t index) { atlasIndex_ = index; }
    // Whether the next pass rewrites the sprite's corners (a change of its own or of a sprite above it).
    bool dirty() const;
    // Dirty from outside (a new place in the atlas, a reused sprite): the next
    // transform pass writes the whole quad, not only its corners.
    void setDirty(bool dirty) {
        dirty_ = dirty;
        if (dirty) quadDirty_ = true;
    }
    // Colours and texture coordinates; the corners only while standalone (a
    // batched sprite writes its corners straight into its atlas quad).
    const ccV3F_C4B_T2F_Quad& quad() const { return quad_; }
    // Batched: rewrites the atlas quad's corners when dirty or moved, then
    // passes the call to the children (all of them rewritten when this was).
    void updateTransform();
    // Whether updateTransform has anything to do here or below.
    bool needsTransformUpdate() const { return isBatchTransformDirty_ || dirty_ || hasChildren_; }
    // Asks for the two lines updateTransform reads, for a walk a few sprites ahead.
    void prefetchForTransform() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&textureAtlas_, 1);
    }
    virtual void setDirtyRecursively(bool dirty);
    virtual void setReorderChildDirtyRecursively();
    bool shouldBeHidden() const { return shouldBeHidden_; }

    // --- texture rect (points)
    CGRect textureRect() const { return rect_; }
    bool textureRectRotated() const { return rectRotated_; }
    CGPoint offsetPosition() const { return offsetPosition_; }
    void setTextureRect(CGRect rect);
    virtual void setTextureRect(CGRect rect, bool rotated, CGSize untrimmedSize);
    void setVertexRect(CGRect rect) { rect_ = rect; }

    // --- drawing
    void draw() override;

    // --- children
    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    void reorderChild(CCNode* child, int z) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    // --- node setters (the node's transform setters mark a batched sprite's
    // corners stale themselves; these mark them too)
    void setVertexZ(float z) override;
    void setVisible(bool v) override;
    void setIsRelativeAnchorPoint(bool relative) override;

    // --- CCFlipProtocol
    bool flipX() const { return flipX_; }
    bool flipY() const { return flipY_; }
    void setFlipX(bool flip) override;
    void setFlipY(bool flip) override;

    // --- CCRGBAProtocol
    void updateColor();
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    ccColor3B color() const override;
    void setColor(ccColor3B color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }

    // --- frames (CCFrameDisplayProtocol)
    void setDisplayFrame(CCSpriteFrame* frame);
    void setDisplayFrame(NSObject* frame) override;
    void setDisplayFrameWithAnimationName(const std::string& animationName, uint32_t frameIndex);
    bool isFrameDisplayed(CCSpriteFrame* frame) const;
    bool isFrameDisplayed(NSObject* frame) const override;
    // A new, autoreleased frame of what is shown now.
    CCSpriteFrame* displayedFrame() override;

    // --- CCTextureProtocol
    CCTexture2D* texture() const override { return texture_; }
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }
    void updateBlendFunc();

protected:
    ~CCSprite() override;

    void setTextureCoords(CGRect rect);
    // Corner positions in node space from offsetPosition_ and rect_ (standalone layout).
    void layoutStandaloneQuad();
    // updateTransform below the top: `parentRewritten` when the sprite parent's corners were just rewritten.
    void updateTransformUnder(bool parentRewritten);
    // Puts the corners into the atlas quad (and the whole quad when quadDirty_).
    void writeCorners(const ccVertex3F& bl, const ccVertex3F& br, const ccVertex3F& tl, const ccVertex3F& tr);

    // What a batched sprite's move and frame read and write besides the
    // node's first line: one cache line of its own (the sprite starts on a
    // line, so the node's first line is one too).
    alignas(64) CCTextureAtlas* textureAtlas_ = nullptr;  // not owned
    CCSpriteBatchNode* batchNode_ = nullptr;              // not owned
    uint32_t atlasIndex_ = CCSpriteIndexNotInitialized;
    CGPoint offsetPosition_{};
    CGRect rect_{};
    bool dirty_ = false;
    bool hasChildren_ = false;
    bool shouldBeHidden_ = false;
    bool quadDirty_ = false;  // the atlas quad lacks more than the corners of quad_

    CGAffineTransform transformToBatch_{};
    ccBlendFunc blendFunc_{};
    CCTexture2D* texture_ = nullptr;  // owned
    bool rectRotated_ = false;
    CGPoint unflippedOffsetPositionFromCenter_{};
    ccV3F_C4B_T2F_Quad quad_{};
    GLubyte opacity_ = 255;
    ccColor3B color_{255, 255, 255};
    ccColor3B colorUnmodified_{255, 255, 255};
    bool opacityModifyRGB_ = true;
    bool flipX_ = false;
    bool flipY_ = false;
};
