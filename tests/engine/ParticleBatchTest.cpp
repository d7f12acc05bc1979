// The particle batch node: the layout of its children's blocks in the atlas
// through adds, equal-z inserts, reorders and removals; what it refuses; the
// pool's atlas slots staying a permutation while particles die; and the same
// pixels whether systems draw batched or by themselves.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CCLayer.h"
#include "CCScene.h"
#include "ParticleTestSupport.h"

using namespace particlefx;
using namespace spritefx;

namespace {

class ParticleBatchTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        // A fixed seed makes the random particle properties, and so the quads, repeat from run to
        // run.
        ccParticleRandom().seed(3);
        texture = textureOf(Picture(4, 4, kWhite));
    }

    // A full pool of long-lived particles whose red channel carries the tag.
    CCParticleSystemQuad* system(int tag, uint32_t pool) {
        // The particles are long-lived, and the 0.01 s update is expected to fill the pool
        // (checked by isFull), so every slot of the child's block holds a live particle.
        CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(pool);
        makePlain(s, 1e6f, 1000);
        s->setTag(tag);
        // The 0.001 added to tag * 20 / 255 keeps the conversion to a byte at exactly tag * 20,
        // which layout reads back from the atlas. Tags above 12 would not fit in a byte.
        float red = float(tag * 20) / 255.0f + 0.001f;
        s->setStartColor({red, 0, 0, 1});
        s->setEndColor({red, 0, 0, 1});
        s->setTexture(texture);
        s->update(0.01f);
        EXPECT_TRUE(s->isFull());
        return s;
    }

    // Holds a child's tag and the atlas slot where its block starts. The defaulted == and PrintTo
    // let EXPECT_EQ compare vectors of blocks and print them readably.
    struct Block {
        int tag;
        uint32_t start;
        bool operator==(const Block&) const = default;
    };
    friend void PrintTo(const Block& b, std::ostream* os) { *os << "{tag " << b.tag << " at " << b.start << "}"; }

    // The children in order with their first slot, after checking that each
    // block follows the previous one and holds that child's own quads.
    std::vector<Block> layout(CCParticleBatchNode* batch) {
        // Each block should start at the sum of totalParticles of the children before it, not at
        // their live counts. Each live particle's quad, at the child's start plus the particle's
        // atlasIndex, must carry that child's red byte, and the atlas total must equal the sum of
        // all pools.
        std::vector<Block> blocks;
        uint32_t expectedStart = 0;
        const ccV3F_C4B_T2F_Quad* quads = batch->textureAtlas()->quadsForReading();
        for (CCParticleSystem* child : batch->children()->as<CCParticleSystem>()) {
            EXPECT_EQ(child->atlasIndex(), expectedStart) << "tag " << child->tag();
            EXPECT_EQ(child->batchNode(), batch);
            for (uint32_t i = 0; i < child->particleCount(); ++i) {
                const sCCParticle& p = child->particles()[i];
                EXPECT_EQ(quads[child->atlasIndex() + p.atlasIndex].bl.colors.r, uint8_t(child->tag() * 20))
                    << "tag " << child->tag() << " particle " << i;
            }
            blocks.push_back({child->tag(), child->atlasIndex()});
            expectedStart += child->totalParticles();
        }
        EXPECT_EQ(batch->textureAtlas()->totalQuads(), expectedStart);
        return blocks;
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(ParticleBatchTest, BlocksFollowTheChildrenThroughEveryChange) {
    // The pools are 3, 5, 2 and 4. The atlas starts at 4 quads and grows to exactly the total it
    // needs: 10 after three adds and 14 with d. It never shrinks back when children leave.
    CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture, 4);
    CCParticleSystemQuad* a = system(1, 3);
    CCParticleSystemQuad* b = system(2, 5);
    CCParticleSystemQuad* c = system(3, 2);
    CCParticleSystemQuad* d = system(4, 4);
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<Block> layout;
        uint32_t capacity;
    };
    const Step steps[] = {
        {"add", [&] { batch->addChild(a, 0); batch->addChild(b, 0); batch->addChild(c, 1); },
         {{1, 0}, {2, 3}, {3, 8}}, 10},
        {"equal z goes after its equals", [&] { batch->addChild(d, 0); }, {{1, 0}, {2, 3}, {4, 8}, {3, 12}}, 14},
        {"reorder to the same z", [&] { batch->reorderChild(a, 0); }, {{1, 0}, {2, 3}, {4, 8}, {3, 12}}, 14},
        {"reorder behind a greater z", [&] { batch->reorderChild(a, 2); }, {{2, 0}, {4, 5}, {3, 9}, {1, 11}}, 14},
        {"reorder to the front", [&] { batch->reorderChild(c, -1); }, {{3, 0}, {2, 2}, {4, 7}, {1, 11}}, 14},
        {"remove the middle child", [&] { batch->removeChild(b, true); }, {{3, 0}, {4, 2}, {1, 6}}, 14},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        EXPECT_EQ(layout(batch), s.layout);
        EXPECT_EQ(batch->textureAtlas()->capacity(), s.capacity);
    }
    EXPECT_EQ(a->zOrder(), 2);
    EXPECT_EQ(c->zOrder(), -1);

    // The removed child draws by itself again, from fresh quads.
    EXPECT_EQ(b->batchNode(), nullptr);
    ASSERT_NE(b->quads(), nullptr);
    EXPECT_EQ(b->quads()[0].bl.colors.r, 0);
    EXPECT_FLOAT_EQ(b->quads()[4].tr.texCoords.u, 1);
    // The slots after the new end are empty again.
    const ccV3F_C4B_T2F_Quad& beyond = batch->textureAtlas()->quadsForReading()[10];
    EXPECT_EQ(beyond.bl.colors.r, 0);
}

// The first child of 300 fits the default 500 quads. The second brings the total to 550, and the
// capacity grows to exactly that.
TEST_F(ParticleBatchTest, ADefaultBatchHoldsFiveHundredQuadsAndGrowsToFit) {
    CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture);
    EXPECT_EQ(batch->textureAtlas()->capacity(), 500u);
    batch->addChild(system(1, 300));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 500u);
    batch->addChild(system(2, 250));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 550u);
    EXPECT_EQ(layout(batch), (std::vector<Block>{{1, 0}, {2, 300}}));
}

TEST_F(ParticleBatchTest, RefusedChildren) {
    CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture);
    CCParticleSystemQuad* first = system(1, 2);
    // Additive blending on the first child becomes the batch's blend function, and every later
    // child is checked against it.
    first->setBlendAdditive(true);
    batch->addChild(first);
    // The first child set the batch's blend function.
    EXPECT_EQ(batch->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE}));

    CCParticleSystemQuad* otherTexture = system(2, 2);
    otherTexture->setTexture(textureOf(Picture(4, 4, kRed)));
    otherTexture->setBlendAdditive(true);
    CCParticleSystemQuad* otherBlend = system(3, 2);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {"nothing", [&] { batch->addChild(nullptr, 0, 0); }, "Argument must be non-nil"},
        {"not a particle system", [&] { batch->addChild(CCNode::node()); },
         "CCParticleBatchNode only supports CCQuadParticleSystems as children"},
        {"another texture", [&] { batch->addChild(otherTexture); }, "CCParticleSystem is not using the same texture id"},
        {"another blend function", [&] { batch->addChild(otherBlend); },
         "Can't add a PaticleSystem that uses a differnt blending function"},
        {"twice", [&] { batch->addChild(first); }, "child already added. It can't be added again"},
        {"reorder a stranger", [&] { batch->reorderChild(otherBlend, 3); }, "Child doesn't belong to batch"},
        {"remove a stranger", [&] { batch->removeChild(otherBlend, true); },
         "CCParticleBatchNode doesn't contain the sprite. Can't remove it"},
    };
    // Each refused call must report its own text. The single layout check afterwards shows that
    // none of them added, moved or removed a block.
    for (const Case& c : cases) EXPECT_EQ(preconditionTextOrEmpty(c.call), c.text) << c.name;
    EXPECT_EQ(layout(batch), (std::vector<Block>{{1, 0}}));
}

TEST_F(ParticleBatchTest, AtlasSlotsStayAPermutationWhileParticlesDie) {
    for (uint32_t seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ccParticleRandom().seed(seed);
        // Pools of 12, 17 and 22 overflow the capacity of 10, and z values of 0, 1 and 0 order the
        // blocks as the first, third and second systems.
        CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture, 10);
        std::vector<CCParticleSystemQuad*> systems;
        for (int k = 0; k < 3; ++k) {
            CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(12 + 5 * k);
            makePlain(s, 30, 0.5f);
            s->setLifeVar(0.45f);
            s->setSpeed(40);
            s->setAngleVar(180);
            s->setStartSizeVar(3);
            s->setPosition({50.0f + 80 * k, 100});
            s->setTexture(texture);
            batch->addChild(s, k % 2);
            systems.push_back(s);
        }
        CCRandomStream steps(seed);
        for (int frame = 0; frame < 150; ++frame) {
            // A frame step lies between 0.005 s and 0.005 + 999 / 20000 = 0.05495 s. Lifetimes of
            // 0.5 +/- 0.45 s make particles die and get replaced during the 150 frames.
            float dt = 0.005f + float(steps.next() % 1000) / 20000.0f;
            for (CCParticleSystemQuad* s : systems) s->update(dt);

            const ccV3F_C4B_T2F_Quad* quads = batch->textureAtlas()->quadsForReading();
            for (CCParticleSystemQuad* s : systems) {
                std::set<uint32_t> slots;
                for (uint32_t i = 0; i < s->totalParticles(); ++i) slots.insert(s->particles()[i].atlasIndex);
                // A set as large as the pool whose largest member is total - 1 proves the
                // atlasIndex values are a permutation of 0 to total - 1, with no two particles
                // sharing a slot.
                ASSERT_EQ(slots.size(), s->totalParticles());
                ASSERT_EQ(*slots.rbegin(), s->totalParticles() - 1);

                // Live particles sit at their own slot; every other slot of the block is collapsed.
                std::set<uint32_t> live;
                for (uint32_t i = 0; i < s->particleCount(); ++i) {
                    const sCCParticle& p = s->particles()[i];
                    live.insert(p.atlasIndex);
                    const ccV3F_C4B_T2F_Quad& q = quads[s->atlasIndex() + p.atlasIndex];
                    // The quad width must match the particle's size, which shows that this slot
                    // holds that particle's own quad.
                    ASSERT_NEAR(q.tr.vertices.x - q.bl.vertices.x, p.size, 1e-3);
                }
                // Every slot without a live particle must have all four corners at zero, so it
                // draws nothing.
                for (uint32_t slot = 0; slot < s->totalParticles(); ++slot) {
                    if (live.count(slot)) continue;
                    const ccV3F_C4B_T2F_Quad& q = quads[s->atlasIndex() + slot];
                    for (const ccV3F_C4B_T2F* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
                        ASSERT_EQ(corner->vertices.x, 0) << "slot " << slot;
                        ASSERT_EQ(corner->vertices.y, 0) << "slot " << slot;
                    }
                }
            }
        }
    }
}

// The same systems drawn by themselves and through a batch, for every seed.
TEST_F(ParticleBatchTest, BatchedAndUnbatchedSystemsGiveTheSamePixels) {
    // Each call builds a fresh scene. The batch starts with room for only 8 quads and must grow
    // for the 120 particles, while the unbatched path puts the systems straight on a layer.
    auto render = [&](bool batched) {
        CCScene* scene = CCScene::node();
        CCNode* parent = nullptr;
        if (batched)
            parent = CCParticleBatchNode::batchNodeWithTexture(texture, 8);
        else
            parent = CCLayer::node();
        scene->addChild(parent);
        for (int k = 0; k < 3; ++k) {
            CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(40);
            makePlain(s, 200, 2);
            s->setLifeVar(1);
            s->setSpeed(30);
            s->setSpeedVar(20);
            s->setAngleVar(180);
            s->setStartSize(10);
            s->setStartSizeVar(4);
            s->setStartSpinVar(90);
            s->setStartColor({0.2f + 0.3f * k, 0.5f, 0.9f - 0.3f * k, 0.8f});
            s->setStartColorVar({0.2f, 0.2f, 0.2f, 0.2f});
            s->setPosition({70.0f + 90 * k, 150.0f + 40 * k});
            s->setTexture(texture);
            // z = 2 - k gives 2, 1 and 0, so children() lists them in reverse order of creation.
            parent->addChild(s, 2 - k);
        }
        drawFrame(scene);  // enters the scene; its first frame has no time
        for (CCNode* child : parent->children()->as<CCNode>()) {
            auto* s = static_cast<CCParticleSystem*>(child);
            // Unscheduling keeps the second drawFrame from advancing the systems on its own.
            // Reseeding by zOrder gives each system the same random stream in both renders,
            // whatever the order of iteration, so all motion comes from twelve steps of 0.05 s.
            s->unscheduleUpdate();
            ccParticleRandom().seed(uint32_t(100 + s->zOrder()));
            for (int i = 0; i < 12; ++i) s->update(0.05f);
        }
        drawFrame(scene);
        // The lambda's deduced return type is a vector, so this returns a copy of the frame, which
        // the next render overwrites.
        return pixels;
    };
    std::vector<uint8_t> alone = render(false);
    std::vector<uint8_t> batched = render(true);
    ASSERT_EQ(alone.size(), batched.size());
    size_t lit = 0, differing = 0;
    // Steps through RGBA pixels, ignoring alpha. The uint8_t channels are promoted to int before
    // subtracting, so std::abs sees negative differences, and a channel counts as differing only
    // beyond 8.
    for (size_t i = 0; i < alone.size(); i += 4) {
        if (alone[i] || alone[i + 1] || alone[i + 2]) ++lit;
        if (std::abs(alone[i] - batched[i]) > 8 || std::abs(alone[i + 1] - batched[i + 1]) > 8 ||
            std::abs(alone[i + 2] - batched[i + 2]) > 8)
            ++differing;
    }
    // Requiring more than 2000 lit pixels keeps a blank frame on both sides from passing.
    EXPECT_GT(lit, 2000u);
    EXPECT_EQ(differing, 0u);
}

TEST_F(ParticleBatchTest, RemovingAllChildrenTurnsThemStandalone) {
    CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture);
    CCParticleSystemQuad* a = system(1, 3);
    CCParticleSystemQuad* b = system(2, 4);
    batch->addChild(a);
    batch->addChild(b);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
    for (CCParticleSystemQuad* s : {a, b}) {
        EXPECT_EQ(s->batchNode(), nullptr);
        EXPECT_EQ(s->parent(), nullptr);
        EXPECT_NE(s->quads(), nullptr);
    }
}

TEST_F(ParticleBatchTest, AutoRemovedChildLeavesTheBatch) {
    CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture);
    CCParticleSystemQuad* a = system(1, 3);
    CCParticleSystemQuad* b = system(2, 4);
    batch->addChild(a);
    batch->addChild(b);
    a->stopSystem();
    a->setAutoRemoveOnFinish(true);
    // Stopping emission, turning on auto-removal and shortening every particle's life lets the
    // single 0.01 s update finish the system. It then leaves the batch, and b's block closes up to
    // slot 0.
    for (uint32_t i = 0; i < a->particleCount(); ++i) a->particles()[i].timeToLive = 0.001f;
    a->update(0.01f);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(layout(batch), (std::vector<Block>{{2, 0}}));
}

}  // namespace
