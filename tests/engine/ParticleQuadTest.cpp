// The quad particle system: its index pattern, the corners and colours it
// writes for a particle, texture coordinates, and its own draw on real GL with
// and without vertex-array objects, also right after turning visible.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CCScene.h"
#include "CCSpriteFrame.h"
#include "ParticleTestSupport.h"

using namespace particlefx;
using namespace spritefx;

namespace {

// Adds the helpers these tests share to the sprite GL fixture. Its teardown drops any GL extension
// override a test installed, so hidden vertex-array objects do not carry over into later tests.
class ParticleQuadTest : public SpriteGLTest {
protected:
    void TearDown() override {
        CCConfiguration::setGLExtensionsOverride(std::nullopt);
        SpriteGLTest::TearDown();
    }

    // A quad system of `pool` at rest on a texture of one colour: every particle
    // it emits sits at the node's origin as a square of `size` points. A first
    // update of 0.01 s fills the pool.
    CCParticleSystemQuad* still(uint32_t pool, CGPoint at, RGBA colour, float size = 20) {
        CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(pool);
        // Rate 1000 makes one interval 0.001 s, so the 0.01 s first update covers several
        // intervals, more than the pools of one to four used here. A life of 100 keeps every
        // particle alive for the rest of a test.
        makePlain(s, 1000, 100);
        s->setStartSize(size);
        s->setPosition(at);
        s->setTexture(textureOf(Picture(4, 4, colour)));
        return s;
    }

    // Reports the GL extension list without the vertex-array-object name and drops the shared
    // configuration. Systems made afterwards then draw by setting attributes per draw, so call it
    // before making them.
    void hideVertexArrays() {
        std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const std::string vao = "GL_OES_vertex_array_object";
        if (size_t at = all.find(vao); at != std::string::npos) all.erase(at, vao.size());
        CCConfiguration::setGLExtensionsOverride(all);
        CCConfiguration::purgeSharedConfiguration();
    }

    // A zeroed particle with only size, rotation and colour set. Its own position stays zero, so
    // the point passed to updateQuadWithParticle alone decides where the quad lands.
    static sCCParticle particle(float size, float rotation, ccColor4F colour = {1, 1, 1, 1}) {
        sCCParticle p{};
        p.size = size;
        p.rotation = rotation;
        p.color = colour;
        return p;
    }

    static void expectCorner(const ccV3F_C4B_T2F& v, CGPoint expected, const char* name) {
        EXPECT_NEAR(v.vertices.x, expected.x, 1e-4) << name;
        EXPECT_NEAR(v.vertices.y, expected.y, 1e-4) << name;
        EXPECT_EQ(v.vertices.z, 0) << name;
    }
};

TEST_F(ParticleQuadTest, IndicesMakeTwoTrianglesPerQuad) {
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(3);
    // Quad n uses vertices 4n to 4n+3 as the triangles (4n, 4n+1, 4n+2) and (4n+3, 4n+2, 4n+1), so
    // three quads give 18 indices.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<uint16_t>(s->indices(), s->indices() + 18), expected);

    // The largest pool still reaches its last vertex with 16 bits.
    CCParticleSystemQuad* big = CCParticleSystemQuad::particleWithTotalParticles(kCCParticleSystemMaxParticles);
    // Quad n starts at index 6n. The expected last vertex, 65535, is the largest 16-bit value,
    // which puts the cap at 65536 / 4 = 16384 quads.
    const uint16_t* last = big->indices() + (kCCParticleSystemMaxParticles - 1) * 6;
    EXPECT_EQ(std::vector<uint16_t>(last, last + 6), (std::vector<uint16_t>{65532, 65533, 65534, 65535, 65534, 65533}));
}

TEST_F(ParticleQuadTest, CornersTurnClockwiseByTheParticleRotation) {
    // With size 2 each corner sits one point from the centre on each axis. At 90 degrees the
    // bottom-left offset (-1, -1) becomes (-1, +1), a clockwise quarter turn, and 180 degrees
    // swaps opposite corners.
    struct Case {
        float rotation;
        CGPoint bl, br, tl, tr;
    };
    // A particle of size 2 drawn at (10, 20).
    const Case cases[] = {
        {0, {9, 19}, {11, 19}, {9, 21}, {11, 21}},
        {90, {9, 21}, {9, 19}, {11, 21}, {11, 19}},
        {180, {11, 21}, {9, 21}, {11, 19}, {9, 19}},
        {-90, {11, 19}, {11, 21}, {9, 19}, {9, 21}},
    };
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(1);
    for (const Case& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        sCCParticle p = particle(2, c.rotation);
        // Each case overwrites the single quad of a one-particle pool, so the cases do not depend
        // on one another.
        s->updateQuadWithParticle(&p, {10, 20});
        const ccV3F_C4B_T2F_Quad& q = s->quads()[0];
        expectCorner(q.bl, c.bl, "bl");
        expectCorner(q.br, c.br, "br");
        expectCorner(q.tl, c.tl, "tl");
        expectCorner(q.tr, c.tr, "tr");
    }
}

TEST_F(ParticleQuadTest, ColoursAreClampedBeforeTheyBecomeBytes) {
    struct Case {
        ccColor4F colour;
        ccColor4B bytes;
    };
    // Each byte is the clamped value times 255 with the fraction dropped: 0.5 gives 127, 0.999
    // gives 254 and 0.25 gives 63. NaN becomes 0, and the infinities clamp to their ends.
    const Case cases[] = {
        {{0.5f, 1, 0, 0.999f}, {127, 255, 0, 254}},
        // Colours drift past their ends as particles age.
        {{1.7f, -0.3f, 2e9f, -1e30f}, {255, 0, 255, 0}},
        {{NAN, INFINITY, -INFINITY, 0.25f}, {0, 255, 0, 63}},
    };
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(1);
    for (const Case& c : cases) {
        sCCParticle p = particle(2, 0, c.colour);
        s->updateQuadWithParticle(&p, {0, 0});
        const ccV3F_C4B_T2F_Quad& q = s->quads()[0];
        for (const ccV3F_C4B_T2F* corner : {&q.bl, &q.br, &q.tl, &q.tr}) EXPECT_EQ(corner->colors, c.bytes);
    }
}

TEST_F(ParticleQuadTest, TextureRectangleBecomesTheCoordinatesOfEveryQuad) {
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(2);
    CCTexture2D* texture = textureOf(Picture(16, 8, kRed));
    // On a 16 by 8 texture the rectangle (4, 2, 8, 4) spans u from 4/16 = 0.25 to 12/16 = 0.75. v
    // counts from the top, so the rectangle's top at y 2 is 0.25 and its bottom at y 6 is 0.75.
    s->setTexture(texture, CGRectMake(4, 2, 8, 4));
    for (int i = 0; i < 2; ++i) {
        const ccV3F_C4B_T2F_Quad& q = s->quads()[i];
        EXPECT_FLOAT_EQ(q.bl.texCoords.u, 0.25f);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.75f);
        EXPECT_FLOAT_EQ(q.tr.texCoords.u, 0.75f);
        EXPECT_FLOAT_EQ(q.tr.texCoords.v, 0.25f);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.25f);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.75f);
    }
    EXPECT_EQ(s->texture(), texture);

    // The whole texture by default.
    s->setTexture(texture);
    EXPECT_FLOAT_EQ(s->quads()[1].br.texCoords.u, 1);
    EXPECT_FLOAT_EQ(s->quads()[1].br.texCoords.v, 1);
    EXPECT_FLOAT_EQ(s->quads()[1].tl.texCoords.u, 0);
}

TEST_F(ParticleQuadTest, SpriteFramesGiveOnlyTheirTexture) {
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(1);
    CCTexture2D* texture = textureOf(Picture(8, 8, kRed));
    // Had the 4 by 4 frame been applied to the 8 by 8 texture, br would sit at u 0.5. A u of 1
    // shows the coordinates still cover the whole texture.
    s->setDisplayFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 4, 4)));
    EXPECT_EQ(s->texture(), texture);
    EXPECT_FLOAT_EQ(s->quads()[0].br.texCoords.u, 1);  // the frame's rectangle is not applied

    // A frame with offset (1, 0) is refused before anything changes, so the texture stays the red
    // one set above.
    CCSpriteFrame* offset =
        CCSpriteFrame::frameWithTexture(textureOf(Picture(8, 8, kBlue)), CGRectMake(0, 0, 4, 4), false, {1, 0},
                                        CGSizeMake(4, 4));
    EXPECT_EQ(preconditionTextOrEmpty([&] { s->setDisplayFrame(offset); }),
              "QuadParticle only supports SpriteFrames with no offsets");
    EXPECT_EQ(s->texture(), texture);
}

class ParticleQuadDraw : public ParticleQuadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParticleQuadDraw, LiveParticlesAreDrawnInOneCall) {
    const bool vertexArrays = GetParam();
    // Hidden before the systems are made, because each system's use of vertex-array objects is
    // checked just after it is created.
    if (!vertexArrays) hideVertexArrays();

    CCScene* scene = CCScene::node();
    // Red's 20-point square covers x 50 to 70 and y 90 to 110, so (69, 109) is inside and (72,
    // 100) is outside. Green's 30-point squares span 145 to 175, so (174, 114) is inside and (110,
    // 100) lies between the two systems.
    CCParticleSystemQuad* red = still(1, {60, 100}, kRed);
    CCParticleSystemQuad* green = still(3, {160, 100}, kGreen, 30);
    EXPECT_EQ(red->usesVertexArrayObject(), vertexArrays);
    scene->addChild(red);
    scene->addChild(green);
    red->update(0.01f);
    green->update(0.01f);
    drawFrame(scene);
    EXPECT_EQ(red->particleCount(), 1u);
    EXPECT_EQ(green->particleCount(), 3u);
    EXPECT_COLOUR(at(60, 100), kRed);
    EXPECT_COLOUR(at(69, 109), kRed);
    EXPECT_COLOUR(at(72, 100), kBlack);
    EXPECT_COLOUR(at(160, 100), kGreen);
    EXPECT_COLOUR(at(174, 114), kGreen);
    EXPECT_COLOUR(at(110, 100), kBlack);

    // A particle that dies leaves nothing behind: only the live quads are drawn.
    red->particles()[0].timeToLive = 0.001f;
    // Stopping emission keeps a newborn from taking the dying particle's place in the update that
    // runs with the next frame.
    red->stopSystem();
    drawFrame(scene);
    EXPECT_EQ(red->particleCount(), 0u);
    EXPECT_COLOUR(at(60, 100), kBlack);
    EXPECT_COLOUR(at(160, 100), kGreen);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(VertexArrays, ParticleQuadDraw, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithVertexArrayObject" : "AttributesPerDraw");
                         });

TEST_F(ParticleQuadTest, TurningVisibleBetweenUpdateAndDrawShowsTheParticles) {
    CCScene* scene = CCScene::node();
    CCParticleSystemQuad* s = still(4, {100, 100}, kRed);
    scene->addChild(s);
    drawFrame(scene);
    s->unscheduleUpdate();  // only the update below
    EXPECT_COLOUR(at(100, 100), kBlack);

    s->setVisible(false);
    s->update(0.01f);  // born while hidden
    ASSERT_EQ(s->particleCount(), 4u);
    s->setVisible(true);
    // The first draw after turning visible must pass every precondition and show the quads written
    // while the system was hidden.
    EXPECT_EQ(preconditionTextOrEmpty([&] { drawFrame(scene); }), "");
    EXPECT_COLOUR(at(100, 100), kRed);
}

TEST_F(ParticleQuadTest, DrawingABatchedSystemByItselfIsRefused) {
    CCTexture2D* texture = textureOf(Picture(4, 4, kRed));
    CCParticleBatchNode* batch = CCParticleBatchNode::batchNodeWithTexture(texture);
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(2);
    s->setTexture(texture);
    batch->addChild(s);
    // Inside a batch node the system keeps no quads or indices of its own, and drawing it directly
    // fails a precondition.
    EXPECT_EQ(s->quads(), nullptr);
    EXPECT_EQ(s->indices(), nullptr);
    EXPECT_EQ(preconditionTextOrEmpty([&] { s->draw(); }), "draw should not be called when added to a particleBatchNode");
}

}  // namespace
