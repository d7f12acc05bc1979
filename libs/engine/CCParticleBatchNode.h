#pragma once
// Draws many quad particle systems on one texture and one blend function with a
// single call. Its children (quad particle systems only) keep z order in the
// children array; child k owns the atlas slots from its atlas index for its
// pool size, and the blocks follow each other in children order without gaps.
// The children write their particles straight into the atlas; a dead particle's
// quad is collapsed rather than removed, so blocks never move during updates.
#include <cstdint>
#include <string>

#include "CCQuadBatchNode.h"

class CCParticleSystem;
class CCTexture2D;

inline constexpr uint32_t kCCParticleDefaultCapacity = 500;

class CCParticleBatchNode : public CCQuadBatchNode {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCParticleBatchNode* batchNodeWithTexture(CCTexture2D* texture);
    static CCParticleBatchNode* batchNodeWithTexture(CCTexture2D* texture, uint32_t capacity);
    static CCParticleBatchNode* batchNodeWithFile(const std::string& file);
    static CCParticleBatchNode* batchNodeWithFile(const std::string& file, uint32_t capacity);

    CCParticleBatchNode() : CCQuadBatchNode({CC_BLEND_SRC, CC_BLEND_DST}) {}
    bool initWithTexture(CCTexture2D* texture, uint32_t capacity);
    bool initWithFile(const std::string& file, uint32_t capacity);

    // --- children
    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    // Inserts the child after every child of equal z; answers its index.
    uint32_t addChildHelper(CCParticleSystem* child, int z, int tag);
    void reorderChild(CCNode* child, int z) override;
    void getCurrentIndex(uint32_t* oldIndex, uint32_t* newIndex, CCNode* child, int z);
    // The first index whose child has a greater z, or the count.
    uint32_t searchNewPositionInChildrenForZ(int z);
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(uint32_t index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The children array is kept in order as children come and go.
    void sortAllChildren() override;

    // --- atlas blocks
    // Makes room for the child's block at that slot; false when the atlas cannot grow.
    bool insertChild(CCParticleSystem* child, uint32_t index);
    void updateAllAtlasIndexes();
    void increaseAtlasCapacityTo(uint32_t quantity);
    // Collapses the quad in that atlas slot to a point, so that it draws nothing.
    void disableParticle(uint32_t particleIndex);

    // --- drawing (children are never visited one by one)
    void visit() override;

    // --- CCTextureProtocol
    void setTexture(CCTexture2D* texture) override;

protected:
    ~CCParticleBatchNode() override;
};
