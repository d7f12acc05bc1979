// The character-map label: which cell each character samples, the quads'
// places, growing the atlas, and drawn pixels at content scale 1 and 2 from a
// hand-made map of 12 coloured cells starting at '.'.
#include <gtest/gtest.h>

#include "CCLabelAtlas.h"
#include "CCGLProgram.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "LabelTestSupport.h"

using labelfx::LabelDrawTest;
using labelfx::PngPicture;

namespace {
// Cell colours: '.' blue, '0' red, '9' green, the others grey.
labelfx::RGBA cellColour(int cell) {
    if (cell == 0) return {0, 0, 255, 255};
    if (cell == 2) return {255, 0, 0, 255};
    if (cell == 11) return {0, 255, 0, 255};
    return {100, 100, 100, 255};
}

// 12 cells of 16 x 24 points at `scale` pixels per point; the last pixel row
// stays clear so that a sample clamped to the edge draws nothing.
texfx::Bytes charMap(uint32_t scale) {
    PngPicture p(192 * scale, 24 * scale);
    for (int cell = 0; cell < 12; ++cell) p.fill(cell * 16 * scale, 0, 16 * scale, 24 * scale - 1, cellColour(cell));
    return p.png();
}

const ccV3F_C4B_T2F_Quad& quadAt(CCLabelAtlas* label, uint32_t i) {
    return label->textureAtlas()->quadsForReading()[i];
}
}  // namespace

class LabelAtlas : public LabelDrawTest {
protected:
    void SetUp() override {
        LabelDrawTest::SetUp();
        bundle.write("digits.png", charMap(1));
        bundle.write("digits-hd.png", charMap(2));
        bundle.write("plain.png", charMap(1));  // no "-hd" form
    }
};

struct CellCase {
    const char* name;
    const char* text;
    int cell;
};
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class LabelAtlasCells : public LabelAtlas, public ::testing::WithParamInterface<std::tuple<CellCase, float>> {};

TEST_P(LabelAtlasCells, CharacterPicksItsCell) {
    const auto& [c, scale] = GetParam();
    attach(scale);
    CCLabelAtlas* label = CCLabelAtlas::labelWithString(c.text, "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    CCTexture2D* texture = label->texture();
    ASSERT_EQ(texture->pixelsWide(), uint32_t(192 * scale));  // the "-hd" picture at scale 2

    // Cells of 16 x 24 points are 16k x 24k pixels of the picture.
    const float W = float(texture->pixelsWide()), H = float(texture->pixelsHigh());
    const int column = c.cell % 12, row = c.cell / 12;
    const ccV3F_C4B_T2F_Quad& q = quadAt(label, 0);
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, column * 16 * scale / W);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, (column + 1) * 16 * scale / W);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, row * 24 * scale / H);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, (row + 1) * 24 * scale / H);
    // Positions stay in points.
    EXPECT_FLOAT_EQ(q.tr.vertices.x, 16);
    EXPECT_FLOAT_EQ(q.tr.vertices.y, 24);
    EXPECT_EQ(label->contentSize(), CGSizeMake(16, 24));
}

INSTANTIATE_TEST_SUITE_P(
    Map, LabelAtlasCells,
    ::testing::Combine(::testing::Values(CellCase{"Dot", ".", 0}, CellCase{"Zero", "0", 2}, CellCase{"Nine", "9", 11},
                                         // below the start character the difference wraps around 256
                                         CellCase{"Minus", "-", 255}, CellCase{"Blank", " ", 242}),
                       ::testing::Values(1.0f, 2.0f)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 2.0f ? "AtScale2" : "AtScale1");
    });

TEST_F(LabelAtlas, LaysCharactersSideBySide) {
    attach();
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("00.0", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeMake(64, 24));
    EXPECT_EQ(label->quadsToDraw(), 4u);
    EXPECT_EQ(label->string(), "00.0");
    for (uint32_t i = 0; i < 4; ++i) {
        const ccV3F_C4B_T2F_Quad& q = quadAt(label, i);
        EXPECT_FLOAT_EQ(q.bl.vertices.x, 16.0f * i);
        EXPECT_FLOAT_EQ(q.br.vertices.x, 16.0f * i + 16);
        EXPECT_FLOAT_EQ(q.bl.vertices.y, 0);
        EXPECT_FLOAT_EQ(q.tl.vertices.y, 24);
        EXPECT_EQ(q.tl.colors, (ccColor4B{255, 255, 255, 255}));
    }
    EXPECT_FLOAT_EQ(quadAt(label, 2).bl.texCoords.u, 0.0f);  // the '.'
}

TEST_F(LabelAtlas, LongerTextGrowsTheAtlasShorterKeepsIt) {
    attach();
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("12", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textureAtlas()->capacity(), 2u);

    label->setString("1234");
    EXPECT_EQ(label->textureAtlas()->capacity(), 4u);
    EXPECT_EQ(label->quadsToDraw(), 4u);
    EXPECT_EQ(label->contentSize(), CGSizeMake(64, 24));

    label->setString("1");
    EXPECT_EQ(label->textureAtlas()->capacity(), 4u);
    EXPECT_EQ(label->quadsToDraw(), 1u);
    EXPECT_EQ(label->contentSize(), CGSizeMake(16, 24));

    label->setString("");
    EXPECT_EQ(label->quadsToDraw(), 0u);
    EXPECT_EQ(label->contentSize(), CGSizeMake(0, 24));
}

TEST_F(LabelAtlas, EmptyTextMakesAnEmptyLabel) {
    attach();
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("", "digits.png", 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->quadsToDraw(), 0u);
    label->setString("90");
    EXPECT_EQ(label->quadsToDraw(), 2u);
}

TEST_F(LabelAtlas, MissingMapGivesNoLabel) {
    attach();
    LogCapture log;
    EXPECT_EQ(CCLabelAtlas::labelWithString("1", "none.png", 16, 24, '.'), nullptr);
}

// Pixels: "0.9" at (100, 100) shows red, blue and green cells side by side,
// whatever picture the label's texture came from.
struct PixelCase {
    const char* name;
    float scale;
    const char* file;
    bool loadedAtScale1First;  // the texture cached at scale 1 is still used at `scale`
    float pixelsPerTexel;      // on screen
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class LabelAtlasPixels : public LabelAtlas, public ::testing::WithParamInterface<PixelCase> {
protected:
    void attachCase() {
        const PixelCase& c = GetParam();
        if (c.loadedAtScale1First) {
            attach(1.0f);
            ASSERT_NE(CCTextureCache::sharedTextureCache()->addImage(c.file), nullptr);
        }
        attach(c.scale);
    }
};

TEST_P(LabelAtlasPixels, CellsLandSideBySide) {
    const PixelCase& c = GetParam();
    const float s = c.scale;
    attachCase();
    CCScene* scene = CCScene::node();
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("0.9", c.file, 16, 24, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->itemsPerRow(), 12u);
    label->setPosition(CGPointMake(100, 100));
    scene->addChild(label);
    drawFrame(scene);

    // A magnified picture blends a pixel of the neighbouring cell into each edge.
    const float tolerance = c.pixelsPerTexel > 1 ? 2.0f : 1.0f;
    struct Expect {
        ccColor3B colour;
        float x;
    } cells[] = {{ccRED, 100}, {ccBLUE, 116}, {ccGREEN, 132}};
    for (const auto& e : cells) {
        CGRect got = extentOf(e.colour);
        EXPECT_NEAR(got.origin.x, e.x * s, tolerance);
        EXPECT_NEAR(got.size.width, 16 * s, tolerance);
        EXPECT_NEAR(got.origin.y, 100 * s + c.pixelsPerTexel, tolerance);  // the clear bottom row
        EXPECT_NEAR(got.size.height, 24 * s - c.pixelsPerTexel, tolerance);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(LabelAtlasPixels, OpacityReachesTheShaderAsOneUniform) {
    const float s = GetParam().scale;
    attachCase();
    CCScene* scene = CCScene::node();
    CCLabelAtlas* label = CCLabelAtlas::labelWithString("0", GetParam().file, 16, 24, '.');
    ASSERT_NE(label, nullptr);
    label->setPosition(CGPointMake(10, 10));
    label->setOpacity(128);
    scene->addChild(label);
    drawFrame(scene);

    GLfloat sent[4] = {};
    glGetUniformfv(label->shaderProgram()->program_, label->uniformColor(), sent);
    for (float v : sent) EXPECT_NEAR(v, 128.0f / 255.0f, 1e-6);
    // Premultiplied red at half opacity over black.
    EXPECT_GT(countWhere(CGRectMake(10 * s, 12 * s, 16 * s, 20 * s), ccc3(128, 0, 0)), int(16 * 20 * s * s * 0.9));
    // Tinting rewrote no quad.
    EXPECT_EQ(quadAt(label, 0).tl.colors, (ccColor4B{255, 255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Scale, LabelAtlasPixels,
                         ::testing::Values(PixelCase{"Scale1", 1.0f, "digits.png", false, 1},
                                           PixelCase{"Scale2", 2.0f, "digits.png", false, 1},
                                           PixelCase{"Scale2WithoutHdPicture", 2.0f, "plain.png", false, 2},
                                           PixelCase{"Scale2CachedFromScale1", 2.0f, "digits.png", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });
