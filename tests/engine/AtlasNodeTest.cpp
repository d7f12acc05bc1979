// The atlas node base: refused initialisers, cell counts, colour and opacity
// arithmetic and the blend function chosen from the picture's alpha kind.
#include <gtest/gtest.h>

#include "CCAtlasNode.h"
#include "CCGLProgram.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "LabelTestSupport.h"

using labelfx::LabelDrawTest;
using labelfx::PngPicture;

namespace {
// 12 cells of 16 x 24 in one row, opaque white.
texfx::Bytes cellStrip() { return PngPicture(192, 24).fill(0, 0, 192, 24, {255, 255, 255, 255}).png(); }

// The same strip without an alpha channel: a straight-alpha texture.
texfx::Bytes opaqueStrip() {
    // Colour type RGB means three samples per pixel and no alpha channel, so the buffer holds 192
    // x 24 x 3 bytes, all set to 200. The alpha-kind test expects this picture to load as a
    // texture without premultiplied alpha.
    texfx::PngImage s;
    s.width = 192;
    s.height = 24;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.samples.assign(size_t(192) * 24 * 3, 200);
    return texfx::makePNG(s);
}
}  // namespace

// Each test gets the label drawing set-up, then attach(), then both strips written into the
// bundle, so any test can load "strip.png" or "opaque.png" by name.
class AtlasNode : public LabelDrawTest {
protected:
    void SetUp() override {
        LabelDrawTest::SetUp();
        attach();
        bundle.write("strip.png", cellStrip());
        bundle.write("opaque.png", opaqueStrip());
    }
};

// The plain initialiser must fail its precondition, and the text, spelling included, must match
// exactly. The node is released on both paths.
TEST_F(AtlasNode, PlainInitIsRefused) {
    auto* node = new CCAtlasNode();
    try {
        node->init();
        // Reached only if init() returned instead of throwing.
        ADD_FAILURE() << "init was accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "Not supported - Use initWtihTileFile instead");
    }
    node->release();
}

TEST_F(AtlasNode, BaseClassHasNoCellsToFill) {
    // Four items of 16 x 24 on the 192 x 24 strip. The base class has no quad layout of its own,
    // so updateAtlasValues must throw.
    CCAtlasNode* node = CCAtlasNode::atlasWithTileFile("strip.png", 16, 24, 4);
    ASSERT_NE(node, nullptr);
    try {
        node->updateAtlasValues();
        ADD_FAILURE() << "the base class filled its atlas";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "updateAtlasValue not overriden");
    }
}

TEST_F(AtlasNode, SetsUpFromThePicture) {
    // Cells of 16 x 12 on a 192 x 24 picture give 192 / 16 = 12 per row and 24 / 12 = 2 per
    // column. The item count 5 sets both quadsToDraw and the atlas capacity, and opacity and
    // colour start at 255 and white.
    CCAtlasNode* node = CCAtlasNode::atlasWithTileFile("strip.png", 16, 12, 5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->itemsPerRow(), 12u);
    EXPECT_EQ(node->itemsPerColumn(), 2u);
    EXPECT_EQ(node->quadsToDraw(), 5u);
    EXPECT_EQ(node->textureAtlas()->capacity(), 5u);
    EXPECT_EQ(node->opacity(), 255);
    EXPECT_EQ(node->color(), ccWHITE);
    ASSERT_NE(node->shaderProgram(), nullptr);
    // The node takes the shared position-texture-uniform-colour program from the cache rather than
    // a new one. It also stores the location of that program's u_color uniform, which must exist,
    // so it is 0 or more.
    EXPECT_EQ(node->shaderProgram(), CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor));
    EXPECT_EQ(node->uniformColor(), glGetUniformLocation(node->shaderProgram()->program_, "u_color"));
    EXPECT_GE(node->uniformColor(), 0);
}

TEST_F(AtlasNode, AlphaKindOfThePictureChoosesBlendAndColourScaling) {
    // The PNG with alpha loads premultiplied, so opacity scales RGB and the source blend factor is
    // GL_ONE. The RGB-only PNG loads straight, so opacity does not scale RGB and the source factor
    // is GL_SRC_ALPHA.
    CCAtlasNode* premultiplied = CCAtlasNode::atlasWithTileFile("strip.png", 16, 24, 1);
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_TRUE(premultiplied->texture()->hasPremultipliedAlpha());
    EXPECT_TRUE(premultiplied->doesOpacityModifyRGB());
    EXPECT_EQ(premultiplied->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));

    CCAtlasNode* straight = CCAtlasNode::atlasWithTileFile("opaque.png", 16, 24, 1);
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(straight->texture()->hasPremultipliedAlpha());
    EXPECT_FALSE(straight->doesOpacityModifyRGB());
    EXPECT_EQ(straight->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));

    // Changing the texture re-decides both.
    straight->setTexture(premultiplied->texture());
    // After the swap to the premultiplied texture, opacity scaling is switched back on.
    EXPECT_TRUE(straight->doesOpacityModifyRGB());
}

TEST_F(AtlasNode, ColourAndOpacityArithmetic) {
    CCAtlasNode* node = CCAtlasNode::atlasWithTileFile("strip.png", 16, 24, 1);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->doesOpacityModifyRGB());

    // With scaling on, every channel of white is multiplied by 128 / 255, so the shader gets 128,
    // 128, 128. The colour read back stays white.
    node->setOpacity(128);
    EXPECT_EQ(node->shaderColor(), ccc3(128, 128, 128));
    EXPECT_EQ(node->color(), ccWHITE);

    // Worked through at opacity 128: 255 becomes 128, 100 x 128 / 255 = 50.2 becomes 50, and 3 x
    // 128 / 255 = 1.5 becomes 1.
    node->setColor(ccc3(255, 100, 3));
    EXPECT_EQ(node->shaderColor(), ccc3(128, 50, 1));  // channel x 128 / 255, truncated
    EXPECT_EQ(node->color(), ccc3(255, 100, 3));

    // Without the scaling the shader gets the colour as set.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->shaderColor(), ccc3(255, 100, 3));
    EXPECT_EQ(node->color(), ccc3(255, 100, 3));
    // While scaling is off, a new opacity leaves the shader colour as it was.
    node->setOpacity(10);
    EXPECT_EQ(node->shaderColor(), ccc3(255, 100, 3));
}

TEST_F(AtlasNode, MissingPictureGivesNoNode) {
    // The failed load is expected to log, and that output goes into this capture. The factory
    // returns null rather than throwing.
    LogCapture log;
    EXPECT_EQ(CCAtlasNode::atlasWithTileFile("nothing-here.png", 16, 24, 1), nullptr);
}

// Cells the arithmetic cannot divide by are refused instead of dividing by zero.
struct BadCells {
    // Each case has a name used as the test's name, the cell size to try, and a fragment the
    // precondition text must contain.
    const char* name;
    uint32_t width, height;
    const char* text;
};
// gtest prints a parameter through PrintTo, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const BadCells& c, std::ostream* os) { *os << c.name; }

class AtlasNodeBadCells : public AtlasNode, public ::testing::WithParamInterface<BadCells> {};

TEST_P(AtlasNodeBadCells, AreRefused) {
    const BadCells& c = GetParam();
    auto* node = new CCAtlasNode();
    try {
        // Initialising directly with a bad cell size must throw a precondition failure whose text
        // contains the case's fragment.
        node->initWithTileFile("strip.png", c.width, c.height, 1);
        ADD_FAILURE() << "accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_NE(f.text.find(c.text), std::string::npos) << f.text;
    }
    node->release();

    // A handler that returns still gets no node.
    auto previous = ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    EXPECT_EQ(CCAtlasNode::atlasWithTileFile("strip.png", c.width, c.height, 1), nullptr);
    ns::setAssertionHandler(previous);
}

// In the third case a 200-pixel cell on the 192-pixel strip gives 192 / 200 = 0 items per row.
INSTANTIATE_TEST_SUITE_P(Cells, AtlasNodeBadCells,
                         ::testing::Values(BadCells{"ZeroWidth", 0, 24, "item width and height must be greater than 0"},
                                           BadCells{"ZeroHeight", 16, 0, "item width and height must be greater than 0"},
                                           BadCells{"WiderThanThePicture", 200, 24, "narrower than one item"}),
                         [](const auto& info) { return std::string(info.param.name); });
