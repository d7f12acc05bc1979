/*
 * Keeps a tree of sprites drawn from one texture atlas, with `descendants_` and the atlas quads as
 * parallel arrays where entry i of `descendants_` owns quad i and holds atlas index i. New
 * children are appended at the end with the reorder flag set. The next `visit` runs
 * `sortAllChildren`, which renumbers the tree in z order and uses `swap` to move descendant
 * entries and quads together. Removal drops a sprite's quad and shifts every later index down by
 * one. `updateQuads` lets each child rewrite its own quad.
 */
#include "CCSpriteBatchNode.h"

#include <algorithm>

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "Support/CCArray.h"
#include "Support/ccTextureName.h"
#include "actions/CCAction.h"

namespace {
// Reads the array's raw storage with no bounds check, so callers keep i below the count.
inline CCSprite* spriteAt(const CCArray* array, uint32_t i) {
    return static_cast<CCSprite*>(array->data->objects[i]);
}
}  // namespace

CCSpriteBatchNode* CCSpriteBatchNode::batchNodeWithTexture(CCTexture2D* texture) {
    return batchNodeWithTexture(texture, kDefaultSpriteBatchCapacity);
}

CCSpriteBatchNode* CCSpriteBatchNode::batchNodeWithTexture(CCTexture2D* texture, uint32_t capacity) {
    return cc_make<CCSpriteBatchNode>([&](CCSpriteBatchNode* b) { return b->initWithTexture(texture, capacity); });
}

CCSpriteBatchNode* CCSpriteBatchNode::batchNodeWithFile(const std::string& file) {
    return batchNodeWithFile(file, kDefaultSpriteBatchCapacity);
}

CCSpriteBatchNode* CCSpriteBatchNode::batchNodeWithFile(const std::string& file, uint32_t capacity) {
    return cc_make<CCSpriteBatchNode>([&](CCSpriteBatchNode* b) { return b->initWithFile(file, capacity); });
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, uint32_t capacity) {
    if (!CCNode::init()) return false;
    blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    if (!initAtlas(texture, capacity)) return false;
    updateBlendFunc();

    // A capacity of 0 still gives both arrays room for one entry; `descendants_` is recreated so a
    // repeated init starts empty.
    uint32_t arrayCapacity = std::max<uint32_t>(capacity, 1);
    if (!children_) {
        children_ = new CCArray();
        children_->initWithCapacity(arrayCapacity);
    }
    CC_SAFE_RELEASE(descendants_);
    descendants_ = new CCArray();
    descendants_->initWithCapacity(arrayCapacity);

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const std::string& file, uint32_t capacity) {
    // An empty filename passes a null texture on to `initAtlas`, whose answer decides the result.
    CCTexture2D* texture = file.empty() ? nullptr : CCTextureCache::sharedTextureCache()->addImage(file);
    return initWithTexture(texture, capacity);
}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // Sprites held elsewhere outlive the batch: they go on standalone rather
    // than point at a batch and an atlas that are gone.
    if (descendants_)
        for (CCSprite* sprite : descendants_->as<CCSprite>())
            if (sprite->batchNode() == this) sprite->setBatchNode(nullptr);
    CC_SAFE_RELEASE(descendants_);
}

// ---------------------------------------------------------------- drawing

void CCSpriteBatchNode::visit() {
    NSAssert(parent_ != nullptr, "CCSpriteBatchNode should NOT be root node");
    // Without a parent, a release build returns without drawing.
    if (!parent_ || !visible_) return;
    // The atlas order must be settled before the quads are drawn.
    sortAllChildren();
    visitAtlas();
    orderOfArrival_ = 0;
}

void CCSpriteBatchNode::updateQuads() {
    if (!children_) return;
    // Children are scattered over the heap: their lines are asked for a few
    // sprites before the walk reaches them, so the misses overlap.
    constexpr uint32_t kAhead = 8;
    // The count is read once, so the walk assumes the children list does not change while it runs.
    const uint32_t n = children_->data->count;
    for (uint32_t i = 0; i < n; ++i) {
        // Only the sprite eight places ahead is prefetched, and only if it exists: with n = 10,
        // steps 0 and 1 prefetch sprites 8 and 9, and later steps prefetch nothing.
        if (i + kAhead < n) spriteAt(children_, i + kAhead)->prefetchForTransform();
        CCSprite* child = spriteAt(children_, i);
        // Clean sprites without children are skipped entirely.
        if (child->needsTransformUpdate()) child->updateTransform();
    }
}

// ---------------------------------------------------------------- children

bool CCSpriteBatchNode::checkSpriteTree(CCNode* node, const char* notASpriteText) const {
    // The recursion checks the whole subtree, so one non-sprite or wrong-texture node at any depth
    // refuses the whole tree.
    auto* sprite = dynamic_cast<CCSprite*>(node);
    NSAssert(sprite != nullptr, "%s", notASpriteText);
    if (!sprite) return false;
    // Textures are compared by their names as given by `nameOf`, not by pointer.
    bool sameTexture = nameOf(sprite->texture()) == nameOf(texture());
    NSAssert(sameTexture, "CCSprite is not using the same texture id");
    if (!sameTexture) return false;
    if (CCArray* children = sprite->children())
        for (CCNode* child : children->as<CCNode>())
            if (!checkSpriteTree(child, notASpriteText)) return false;
    return true;
}

void CCSpriteBatchNode::addChild(CCNode* child, int z, int tag) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return;
    if (!checkSpriteTree(child, "CCSpriteBatchNode only supports CCSprites as children")) return;
    // A child that is refused by the node must not get a quad either.
    NSAssert(child->parent() == nullptr, "child already added. It can't be added again");
    if (child->parent()) return;

    CCNode::addChild(child, z, tag);
    // The quads go to the end of the atlas whatever their z; the next `sortAllChildren` moves them
    // to their places.
    appendChild(static_cast<CCSprite*>(child));
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int z) {
    NSAssert(child != nullptr, "Child must be non-nil");
    if (!child) return;
    bool mine = children_ && children_->containsObject(child);
    NSAssert(mine, "Child doesn't belong to Sprite");
    if (!mine) return;
    // Same z: nothing to reorder, so nothing is marked for resorting.
    if (z == child->zOrder()) return;
    CCNode::reorderChild(child, z);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (!child) return;
    bool mine = children_ && children_->containsObject(child);
    NSAssert(mine, "CCSpriteBatchNode doesn't contain the sprite. Can't remove it");
    if (!mine) return;
    // The quads leave while the sprite still has its atlas index and its children.
    removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(uint32_t index, bool cleanup) {
    NSAssert(children_ && index < children_->count(), "Invalid index. Out of bounds");
    if (!children_ || index >= children_->count()) return;
    // The index counts direct children, not atlas positions.
    removeChild(static_cast<CCNode*>(children_->objectAtIndex(index)), cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Each descendant is detached first, which puts its quad back in node space, before the node
    // links go. The two parallel arrays are then emptied together.
    for (CCSprite* sprite : descendants_->as<CCSprite>()) sprite->setBatchNode(nullptr);
    CCNode::removeAllChildrenWithCleanup(cleanup);
    descendants_->removeAllObjects();
    textureAtlas_->removeAllQuads();
}

void CCSpriteBatchNode::sortAllChildren() {
    // Lazy: the renumbering runs only after something marked the order dirty.
    if (!isReorderChildDirty_) return;
    CCNode::sortAllChildren();
    if (children_ && children_->count() > 0) {
        // Each child sorts its own subtree first, so `updateAtlasIndex` walks children in z order.
        for (CCNode* child : children_->as<CCNode>()) child->sortAllChildren();
        int32_t index = 0;
        // The counter rises once per sprite, so it ends at the number of sprites in the tree.
        for (CCSprite* child : children_->as<CCSprite>()) updateAtlasIndex(child, &index);
    }
    isReorderChildDirty_ = false;
}

// ---------------------------------------------------------------- atlas order

void CCSpriteBatchNode::placeSprite(CCSprite* sprite, int32_t* curIndex) {
    int32_t oldIndex = int32_t(sprite->atlasIndex());
    sprite->setAtlasIndex(uint32_t(*curIndex));
    sprite->setOrderOfArrival(0);
    // Moves whatever sits at the new place to the sprite's old place. Example: slots A(0), B(1),
    // new order B then A. Placing B at 0 swaps slots 1 and 0 and gives A index 1. Placing A at 1
    // then finds it already there.
    if (oldIndex != *curIndex) swap(oldIndex, *curIndex);
    ++*curIndex;
}

void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int32_t* curIndex) {
    CCArray* children = sprite->children();
    uint32_t count = children ? children->count() : 0;
    if (count == 0) {
        placeSprite(sprite, curIndex);
        return;
    }

    bool needNewIndex = true;
    // Children are sorted by z, so a non-negative first child means no child is below zero.
    if (spriteAt(children, 0)->zOrder() >= 0) {
        // Every child is in front of the sprite.
        placeSprite(sprite, curIndex);
        needNewIndex = false;
    }
    for (CCSprite* child : children->as<CCSprite>()) {
        // The sprite takes its place just before its first child with z >= 0. Children -1 and 2
        // from k give: the child at k, the sprite at k+1, the second child's subtree from k+2.
        if (needNewIndex && child->zOrder() >= 0) {
            placeSprite(sprite, curIndex);
            needNewIndex = false;
        }
        updateAtlasIndex(child, curIndex);
    }
    // Every child is behind the sprite.
    if (needNewIndex) placeSprite(sprite, curIndex);
}

void CCSpriteBatchNode::swap(int32_t oldIndex, int32_t newIndex) {
    uint32_t count = descendants_->count();
    // Both indices must lie inside `descendants_` and inside the atlas, so neither array is read
    // out of range.
    bool inside = oldIndex >= 0 && newIndex >= 0 && uint32_t(oldIndex) < count && uint32_t(newIndex) < count &&
                  uint32_t(oldIndex) < textureAtlas_->totalQuads() && uint32_t(newIndex) < textureAtlas_->totalQuads();
    NSAssert(inside, "Invalid index. Out of bounds");
    if (!inside) return;

    NSObject** x = descendants_->data->objects;
    ccV3F_C4B_T2F_Quad* quads = textureAtlas_->quads();
    NSObject* tempItem = x[oldIndex];
    ccV3F_C4B_T2F_Quad tempQuad = quads[oldIndex];

    // Only the sprite moving to the old place is renumbered here; `placeSprite` sets the other
    // sprite's index itself.
    static_cast<CCSprite*>(x[newIndex])->setAtlasIndex(uint32_t(oldIndex));
    x[oldIndex] = x[newIndex];
    quads[oldIndex] = quads[newIndex];
    x[newIndex] = tempItem;
    quads[newIndex] = tempQuad;
}

void CCSpriteBatchNode::increaseAtlasCapacity() {
    // Grows by a third of capacity + 1: 29 becomes 40, and 0 becomes 1. The 64-bit sum keeps large
    // capacities from wrapping.
    uint64_t quantity = (uint64_t(textureAtlas_->capacity()) + 1) * 4 / 3;
    bool grown = quantity <= UINT32_MAX && textureAtlas_->resizeCapacity(uint32_t(quantity));
    // A failed resize is only asserted; the capacity stays as it was.
    NSAssert(grown, "XXX: CCSpriteBatchNode#increaseAtlasCapacity SHALL handle this assert");
}

// Numbers the tree in the same order as `updateAtlasIndex` but sets indices only, moving no quads
// or descendants. The batch takes no number. Example: S with children C1 (z -1) and C2 (z 1), from
// 0: C1 0, S 1, C2 2, returns 3.
uint32_t CCSpriteBatchNode::rebuildIndexInOrder(CCNode* node, uint32_t index) {
    CCArray* children = node->children();
    if (children)
        for (CCSprite* child : children->as<CCSprite>())
            if (child->zOrder() < 0) index = rebuildIndexInOrder(child, index);
    if (node != this) {
        static_cast<CCSprite*>(node)->setAtlasIndex(index);
        ++index;
    }
    if (children)
        for (CCSprite* child : children->as<CCSprite>())
            if (child->zOrder() >= 0) index = rebuildIndexInOrder(child, index);
    return index;
}

uint32_t CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->children();
    if (!children || children->count() == 0) return sprite->atlasIndex();
    // Follows the last child down to a leaf and answers that leaf's index.
    return highestAtlasIndexInChild(static_cast<CCSprite*>(children->lastObject()));
}

uint32_t CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->children();
    if (!children || children->count() == 0) return sprite->atlasIndex();
    // Follows the first child down to a leaf.
    return lowestAtlasIndexInChild(spriteAt(children, 0));
}

// The sprite must already be in its parent's children. Example: parent at 5, first child: z -1
// gives 5 (the parent is pushed up by the insert), and z 2 gives 6.
uint32_t CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->parent();
    CCArray* brothers = parent ? parent->children() : nullptr;
    uint32_t childIndex = brothers ? brothers->indexOfObject(sprite) : NSNotFound;
    NSAssert(childIndex != NSNotFound, "Invalid index. Out of bounds");
    // When the sprite is not found among its parent's children, the answer is the end of the
    // atlas.
    if (childIndex == NSNotFound) return descendants_->count();

    CCSprite* previous = childIndex > 0 ? spriteAt(brothers, childIndex - 1) : nullptr;
    if (parent == this) {
        if (childIndex == 0) return 0;
        return highestAtlasIndexInChild(previous) + 1;
    }

    auto* p = static_cast<CCSprite*>(parent);
    if (childIndex == 0) return z < 0 ? p->atlasIndex() : p->atlasIndex() + 1;
    // When the previous sibling has the same sign of z, the sprite goes just after that sibling's
    // subtree. When the signs differ, the sprite goes right after the parent.
    if ((previous->zOrder() < 0 && z < 0) || (previous->zOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(previous) + 1;
    return p->atlasIndex() + 1;
}

// ---------------------------------------------------------------- entering and leaving the atlas

void CCSpriteBatchNode::insertChild(CCSprite* sprite, uint32_t index) {
    // An index equal to the count appends.
    NSAssert(index <= descendants_->count(), "Invalid index. Out of bounds");
    if (index > descendants_->count()) return;

    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    // The atlas grows before the insert whenever it is full.
    if (textureAtlas_->totalQuads() == textureAtlas_->capacity()) increaseAtlasCapacity();

    textureAtlas_->insertQuad(&sprite->quad(), index);
    descendants_->insertObject(sprite, index);
    // Later sprites move up one, keeping each atlas index equal to its position.
    for (uint32_t i = index + 1; i < descendants_->count(); ++i) {
        CCSprite* later = spriteAt(descendants_, i);
        later->setAtlasIndex(later->atlasIndex() + 1);
    }

    if (CCArray* children = sprite->children())
        for (CCSprite* child : children->as<CCSprite>()) insertChild(child, atlasIndexForChild(child, child->zOrder()));
}

void CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    isReorderChildDirty_ = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (textureAtlas_->totalQuads() == textureAtlas_->capacity()) increaseAtlasCapacity();

    // The index is the count before the add, so position and atlas index agree.
    uint32_t index = descendants_->count();
    descendants_->addObject(sprite);
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(&sprite->quad(), index);

    if (CCArray* children = sprite->children())
        for (CCSprite* child : children->as<CCSprite>()) appendChild(child);
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    if (!sprite) return;
    textureAtlas_->removeQuadAtIndex(sprite->atlasIndex());
    uint32_t atlasIndex = sprite->atlasIndex();
    sprite->setBatchNode(nullptr);

    // The atlas index says where the sprite sits; look further only if it does not.
    uint32_t count = descendants_->count();
    // A sprite whose index is stale is searched for; if absent, only its quad is removed.
    uint32_t index = atlasIndex < count && spriteAt(descendants_, atlasIndex) == sprite
                         ? atlasIndex
                         : descendants_->indexOfObject(sprite);
    if (index != NSNotFound) {
        descendants_->removeObjectAtIndex(index);
        // Later sprites move down one to close the gap.
        for (uint32_t i = index; i < descendants_->count(); ++i) {
            CCSprite* later = spriteAt(descendants_, i);
            later->setAtlasIndex(later->atlasIndex() - 1);
        }
    }

    // Children are removed after the shift, so their own indices are already current.
    if (CCArray* children = sprite->children())
        for (CCSprite* child : children->as<CCSprite>()) removeSpriteFromAtlas(child);
}

// ---------------------------------------------------------------- quads without children

CCSpriteBatchNode* CCSpriteBatchNode::addQuadFromSprite(CCSprite* sprite, uint32_t index) {
    NSAssert(sprite != nullptr, "Argument must be non-nil");
    if (!sprite) return this;

    // Grows until the index fits and there is a free slot. The loop stops when a growth step adds
    // nothing.
    while (index >= textureAtlas_->capacity() || textureAtlas_->capacity() == textureAtlas_->totalQuads()) {
        uint32_t before = textureAtlas_->capacity();
        increaseAtlasCapacity();
        if (textureAtlas_->capacity() <= before) return this;  // out of memory: reported by the growth
    }
    // Clamped so the quads stay contiguous: an index past the end appends.
    index = std::min(index, textureAtlas_->totalQuads());
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(&sprite->quad(), index);
    sprite->setDirty(true);
    // The sprite joins neither the children nor `descendants_`. The forced dirty state makes this
    // call write the whole quad at once.
    sprite->updateTransform();
    return this;
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* sprite, uint32_t index, int tag) {
    NSAssert(sprite != nullptr, "Argument must be non-nil");
    if (!sprite) return this;

    // No quad is inserted and no other sprite is renumbered; the caller vouches for the quad at
    // `index`.
    sprite->setAtlasIndex(index);
    uint32_t i = 0;
    for (uint32_t n = descendants_->count(); i < n; ++i)
        if (spriteAt(descendants_, i)->atlasIndex() >= index) break;
    descendants_->insertObject(sprite, i);

    // The atlas index doubles as the z order.
    CCNode::addChild(sprite, int(index), tag);
    // Uses the node's sort, not this class's, so `updateAtlasIndex` does not move quads.
    CCNode::sortAllChildren();
    return this;
}

// ---------------------------------------------------------------- texture

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    // Without an atlas the texture is dropped, but the blend is still updated.
    if (textureAtlas_) textureAtlas_->setTexture(texture);
    updateBlendFunc();
}
