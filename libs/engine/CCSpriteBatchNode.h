#pragma once
// Draws any number of sprites on one texture with a single draw call. Its
// children, and theirs to any depth, are sprites on the batch's texture; each
// has one quad in the batch's texture atlas at its atlas index. The atlas
// order is the depth-first z order of the sprite tree (children below zero,
// the sprite, the rest), renumbered lazily after reordering; the draw lets
// every dirty sprite rewrite its quad and then draws the whole atlas.
#include <cstdint>
#include <string>

#include "CCQuadBatchNode.h"

class CCSprite;
class CCTexture2D;

inline constexpr uint32_t kDefaultSpriteBatchCapacity = 29;

class CCSpriteBatchNode : public CCQuadBatchNode {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCSpriteBatchNode* batchNodeWithTexture(CCTexture2D* texture);
    static CCSpriteBatchNode* batchNodeWithTexture(CCTexture2D* texture, uint32_t capacity);
    static CCSpriteBatchNode* batchNodeWithFile(const std::string& file);
    static CCSpriteBatchNode* batchNodeWithFile(const std::string& file, uint32_t capacity);

    CCSpriteBatchNode() : CCQuadBatchNode({}) {}
    bool initWithTexture(CCTexture2D* texture, uint32_t capacity);
    bool initWithFile(const std::string& file, uint32_t capacity);

    // Every sprite with a quad in the atlas, in atlas order.
    CCArray* descendants() const { return descendants_; }

    // --- node
    void visit() override;
    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    void reorderChild(CCNode* child, int z) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(uint32_t index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    // --- atlas order
    void updateAtlasIndex(CCSprite* sprite, int32_t* curIndex);
    void swap(int32_t oldIndex, int32_t newIndex);
    void reorderBatch(bool reorder) { isReorderChildDirty_ = reorder; }
    void increaseAtlasCapacity();
    // `node` is a sprite of this batch or the batch itself; answers the next free index.
    uint32_t rebuildIndexInOrder(CCNode* node, uint32_t index);
    uint32_t highestAtlasIndexInChild(CCSprite* sprite);
    uint32_t lowestAtlasIndexInChild(CCSprite* sprite);
    uint32_t atlasIndexForChild(CCSprite* sprite, int z);

    // --- sprites entering and leaving the atlas (with their descendants)
    void insertChild(CCSprite* sprite, uint32_t index);
    void appendChild(CCSprite* sprite);
    void removeSpriteFromAtlas(CCSprite* sprite);

    // --- quads without children (tile layers write most cells through one reused sprite)
    // Inserts the sprite's quad at the index and writes it from the sprite's
    // transform; the sprite does not become a child. Answers the batch.
    CCSpriteBatchNode* addQuadFromSprite(CCSprite* sprite, uint32_t index);
    // Makes the sprite a child whose quad is already at `index` in the atlas.
    // Children are sorted at once, so no lazy renumbering moves the quads.
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* sprite, uint32_t index, int tag);

    // Preconditions on a tree about to join the batch: sprites only (the text
    // for a non-sprite is the caller's), all on the atlas's texture. False when
    // the tree cannot join.
    bool checkSpriteTree(CCNode* node, const char* notASpriteText) const;

    // --- CCTextureProtocol
    void setTexture(CCTexture2D* texture) override;

protected:
    ~CCSpriteBatchNode() override;

    // Every child rewrites its quad (and its children's) where it changed.
    void updateQuads() override;

    // Gives the sprite its place k and moves its quad there.
    void placeSprite(CCSprite* sprite, int32_t* curIndex);

    CCArray* descendants_ = nullptr;  // owned
};
