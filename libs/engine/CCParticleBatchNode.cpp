/*
 * Batches particle systems that share one texture and one blend function into a single quad atlas.
 * Each added child is placed in the children array by z order, and it gets a block of atlas slots
 * sized to its pool, directly after the block of the child before it. Insertion, reordering and
 * removal move quads in the atlas and then call updateAllAtlasIndexes, so that the blocks stay
 * packed in children order. A child draws through the batch only after setBatchNode(this), which
 * happens once its block is reserved, and removal or destruction detaches it again.
 */
#include "CCParticleBatchNode.h"

#include "CCGLProgram.h"
#include "CCParticleSystem.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "Support/CCArray.h"
#include "Support/ccTextureName.h"
#include "actions/CCAction.h"

namespace {
// Unchecked index and cast: callers keep i below the count, and addChild admits only particle
// systems.
inline CCParticleSystem* systemAt(const CCArray* array, uint32_t i) {
    return static_cast<CCParticleSystem*>(array->data->objects[i]);
}
}  // namespace

CCParticleBatchNode* CCParticleBatchNode::batchNodeWithTexture(CCTexture2D* texture) {
    return batchNodeWithTexture(texture, kCCParticleDefaultCapacity);
}

CCParticleBatchNode* CCParticleBatchNode::batchNodeWithTexture(CCTexture2D* texture, uint32_t capacity) {
    return cc_make<CCParticleBatchNode>([&](CCParticleBatchNode* b) { return b->initWithTexture(texture, capacity); });
}

CCParticleBatchNode* CCParticleBatchNode::batchNodeWithFile(const std::string& file) {
    return batchNodeWithFile(file, kCCParticleDefaultCapacity);
}

CCParticleBatchNode* CCParticleBatchNode::batchNodeWithFile(const std::string& file, uint32_t capacity) {
    return cc_make<CCParticleBatchNode>([&](CCParticleBatchNode* b) { return b->initWithFile(file, capacity); });
}

bool CCParticleBatchNode::initWithTexture(CCTexture2D* texture, uint32_t capacity) {
    if (!CCNode::init()) return false;
    if (!initAtlas(texture, capacity)) return false;

    // The base init may already have created the array; it is allocated with the batch capacity
    // only when absent.
    if (!children_) {
        children_ = new CCArray();
        children_->initWithCapacity(capacity);
    }
    // The blend is set to the default here and then taken over from the first child added.
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleBatchNode::initWithFile(const std::string& file, uint32_t capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return initWithTexture(texture, capacity);
}

// Only children still pointing at this batch are detached, so a system already moved to another
// batch is left alone.
CCParticleBatchNode::~CCParticleBatchNode() {
    // Children held elsewhere outlive the batch: they go on drawing by themselves.
    if (children_)
        for (CCParticleSystem* child : children_->as<CCParticleSystem>())
            if (child->batchNode() == this) child->setBatchNode(nullptr);
}

// ---------------------------------------------------------------- children

void CCParticleBatchNode::addChild(CCNode* child, int z, int tag) {
    // The checks run in this order: non-null, a particle system, the same texture name, then the
    // same blend. Each failed check returns without touching the children or the atlas.
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return;
    auto* system = dynamic_cast<CCParticleSystem*>(child);
    NSAssert(system != nullptr, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    if (!system) return;
    bool sameTexture = nameOf(system->texture()) == nameOf(texture());
    NSAssert(sameTexture, "CCParticleSystem is not using the same texture id");
    if (!sameTexture) return;

    // The first child sets the blend function that every other child must share.
    if (!children_ || children_->count() == 0) blendFunc_ = system->blendFunc();
    bool sameBlend = blendFunc_ == system->blendFunc();
    NSAssert(sameBlend, "Can't add a PaticleSystem that uses a differnt blending function");
    if (!sameBlend) return;

    // NSNotFound means a null child or a child that already has a parent.
    uint32_t pos = addChildHelper(system, z, tag);
    if (pos == NSNotFound) return;

    uint32_t atlasIndex = 0;
    if (pos != 0) {
        CCParticleSystem* previous = systemAt(children_, pos - 1);
        // The block starts where the previous child's block ends. Example: A at 0 with 100
        // particles and B at 100 with 50 give a child inserted at position 2 atlas index 150.
        atlasIndex = previous->atlasIndex() + previous->totalParticles();
    }
    if (!insertChild(system, atlasIndex)) {
        // No room for its block: it does not stay.
        CCNode::removeChild(system, true);
        // insertChild has already set an atlas index on the refused child, so the indexes are
        // recomputed from the children that remain.
        updateAllAtlasIndexes();
        return;
    }
    // This is set last, so the system writes into the atlas only once its slots exist.
    system->setBatchNode(this);
}

uint32_t CCParticleBatchNode::addChildHelper(CCParticleSystem* child, int z, int tag) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return NSNotFound;
    NSAssert(child->parent() == nullptr, "child already added. It can't be added again");
    if (child->parent()) return NSNotFound;

    if (!children_) childrenAlloc();
    // The position is found before the base append, so the count does not yet include the child.
    // Example: z orders [0, 1, 3] and z = 1 give 2; the child is appended at 3 and then moved to
    // 2.
    uint32_t pos = searchNewPositionInChildrenForZ(z);
    // The node's own insertion appends (and starts the child when the batch runs);
    // the child then moves to its place among equal and greater z.
    CCNode::addChild(child, z, tag);
    uint32_t at = children_->indexOfObject(child);
    if (at != NSNotFound && at != pos) {
        // The retain keeps the child alive while it is briefly out of the array.
        child->retain();
        children_->removeObjectAtIndex(at);
        children_->insertObject(child, pos);
        child->release();
    }
    return pos;
}

uint32_t CCParticleBatchNode::searchNewPositionInChildrenForZ(int z) {
    uint32_t count = children_ ? children_->count() : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (systemAt(children_, i)->zOrder() > z) return i;
    return count;
}

void CCParticleBatchNode::getCurrentIndex(uint32_t* oldIndex, uint32_t* newIndex, CCNode* child, int z) {
    bool foundCurrent = false, foundNew = false;
    int minusOne = 0;
    uint32_t count = children_ ? children_->count() : 0;
    *oldIndex = 0;
    *newIndex = 0;
    // The child's old z is still in place during the scan, so the first greater z may be the
    // child's own, which then yields oldIndex == newIndex.
    for (uint32_t i = 0; i < count; ++i) {
        CCNode* node = systemAt(children_, i);
        if (node->zOrder() > z && !foundNew) {
            *newIndex = i;
            foundNew = true;
            if (foundCurrent) break;
        }
        if (node == child) {
            *oldIndex = i;
            foundCurrent = true;
            // The child leaves before it is inserted again.
            if (!foundNew) minusOne = -1;
            if (foundNew) break;
        }
    }
    if (!foundNew) *newIndex = count;
    *newIndex = uint32_t(int64_t(*newIndex) + minusOne);
}

void CCParticleBatchNode::reorderChild(CCNode* child, int z) {
    NSAssert(child != nullptr, "Child must be non-nil");
    if (!child) return;
    bool mine = children_ && children_->containsObject(child);
    NSAssert(mine, "Child doesn't belong to batch");
    if (!mine) return;
    // An unchanged z returns before any array or atlas work.
    if (z == child->zOrder()) return;

    if (children_->count() > 1) {
        uint32_t oldIndex = 0, newIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, z);
        if (oldIndex != newIndex) {
            auto* system = static_cast<CCParticleSystem*>(child);
            system->retain();
            children_->removeObjectAtIndex(oldIndex);
            children_->insertObject(system, newIndex);
            system->release();

            // The old start is read before the indexes are recomputed; the block of totalParticles
            // quads then moves to the new start.
            uint32_t oldAtlasIndex = system->atlasIndex();
            updateAllAtlasIndexes();
            textureAtlas_->moveQuadsFromIndex(oldAtlasIndex, system->totalParticles(), system->atlasIndex());
            system->updateWithNoTime();
        }
    }
    // The z order is stored only after the move, because getCurrentIndex compares against the
    // children's current z orders.
    child->setZOrder(z);
}

void CCParticleBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (!child) return;
    bool mine = children_ && children_->containsObject(child);
    NSAssert(mine, "CCParticleBatchNode doesn't contain the sprite. Can't remove it");
    if (!mine) return;

    auto* system = static_cast<CCParticleSystem*>(child);
    // The batch may hold the only reference.
    system->retain();
    CCNode::removeChild(child, cleanup);
    uint32_t amount = system->totalParticles();
    // The later blocks shift down over the removed block, and the slots vacated at the top are
    // then filled with empty quads. Example: A(0, 100), B(100, 50), C(150, 30); removing B moves C
    // to 100, total quads become 130, and slots 130 to 179 are emptied.
    textureAtlas_->removeQuadsAtIndex(system->atlasIndex(), amount);
    textureAtlas_->fillWithEmptyQuadsFromIndex(textureAtlas_->totalQuads(), amount);
    system->setBatchNode(nullptr);
    updateAllAtlasIndexes();
    system->release();
}

void CCParticleBatchNode::removeChildAtIndex(uint32_t index, bool cleanup) {
    NSAssert(children_ && index < children_->count(), "Invalid index. Out of bounds");
    // An index out of range returns without removing anything.
    if (!children_ || index >= children_->count()) return;
    removeChild(systemAt(children_, index), cleanup);
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Children are detached before the base removal, which may release them.
    if (children_)
        for (CCParticleSystem* child : children_->as<CCParticleSystem>()) child->setBatchNode(nullptr);
    CCNode::removeAllChildrenWithCleanup(cleanup);
    textureAtlas_->removeAllQuads();
}

// Insertion and reordering already keep children in z order with their atlas blocks, so the dirty
// flag is cleared without sorting.
void CCParticleBatchNode::sortAllChildren() { isReorderChildDirty_ = false; }

// ---------------------------------------------------------------- atlas blocks

bool CCParticleBatchNode::insertChild(CCParticleSystem* child, uint32_t index) {
    // The index is set before the capacity check, so a refusal leaves it set on the child;
    // addChild recomputes the indexes afterwards.
    child->setAtlasIndex(index);
    uint32_t amount = child->totalParticles();
    // The sum is taken in 64 bits so that it cannot wrap; a request above UINT32_MAX is clamped
    // and then fails the capacity check.
    uint64_t needed = uint64_t(textureAtlas_->totalQuads()) + amount;
    if (needed > textureAtlas_->capacity()) {
        increaseAtlasCapacityTo(needed > UINT32_MAX ? UINT32_MAX : uint32_t(needed));
        if (textureAtlas_->capacity() < needed) return false;
        // This clears the top amount slots of the enlarged capacity.
        textureAtlas_->fillWithEmptyQuadsFromIndex(textureAtlas_->capacity() - amount, amount);
    }
    // Room for the block: what lies from the index on moves up.
    if (index < textureAtlas_->totalQuads()) textureAtlas_->moveQuadsFromIndex(index, index + amount);
    textureAtlas_->increaseTotalQuadsWith(amount);
    updateAllAtlasIndexes();
    return true;
}

void CCParticleBatchNode::updateAllAtlasIndexes() {
    if (!children_) return;
    uint32_t index = 0;
    // A running sum of pool sizes: sizes 100, 50 and 30 give indexes 0, 100 and 150.
    for (CCParticleSystem* child : children_->as<CCParticleSystem>()) {
        child->setAtlasIndex(index);
        index += child->totalParticles();
    }
}

void CCParticleBatchNode::increaseAtlasCapacityTo(uint32_t quantity) {
    // A failed resize is only asserted; insertChild checks the capacity afterwards itself.
    bool grown = textureAtlas_->resizeCapacity(quantity);
    NSAssert(grown, "XXX: CCParticleBatchNode #increaseAtlasCapacity SHALL handle this assert");
}

void CCParticleBatchNode::disableParticle(uint32_t particleIndex) {
    // The slot is checked against capacity, not against the quad count, so any allocated slot can
    // be collapsed.
    if (particleIndex >= textureAtlas_->capacity()) return;
    ccV3F_C4B_T2F_Quad* quad = textureAtlas_->quads() + particleIndex;
    for (ccV3F_C4B_T2F* corner : {&quad->tl, &quad->bl, &quad->tr, &quad->br}) {
        corner->vertices.x = 0;
        corner->vertices.y = 0;
    }
}

// ---------------------------------------------------------------- drawing

void CCParticleBatchNode::visit() {
    // An invisible batch draws none of its children.
    if (!visible_) return;
    visitAtlas();
}

// ---------------------------------------------------------------- texture

void CCParticleBatchNode::setTexture(CCTexture2D* texture) {
    if (textureAtlas_) textureAtlas_->setTexture(texture);
    // The default premultiplied blend becomes straight alpha for a texture without premultiplied
    // alpha; a blend set by the first child is kept.
    if (texture && !texture->hasPremultipliedAlpha() && blendFunc_.src == CC_BLEND_SRC &&
        blendFunc_.dst == CC_BLEND_DST)
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}
