// Standalone sprites: initialisers, colour and opacity, texture coordinates of
// plain, flipped and rotated rects, frames shown and restored, preconditions,
// and real drawing read back from the GL buffer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CCAnimation.h"
#include "CCAnimationCache.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureAtlas.h"
#include "SpriteTestSupport.h"
#include "Support/CCArray.h"
#include "foundation/PlistValue.h"
#include "image/ImageDecoder.h"

using namespace spritefx;

// Adds nothing to SpriteGLTest; the plain tests and both parameterised suites below share this one
// fixture, and with it the GL drawing helpers such as drawFrame and at.
class SpriteTest : public SpriteGLTest {};

namespace {
// Returns the colour stored in one corner of a sprite's quad, so the expectations below can
// compare it with a single ccColor4B.
ccColor4B colourOf(const ccV3F_C4B_T2F& corner) { return corner.colors; }
// Compares texture coordinates within 1e-6 rather than exactly, because the expected values are
// float quotients such as 20 / 256.f.
bool sameTex(ccTex2F a, ccTex2F b) { return std::abs(a.u - b.u) < 1e-6f && std::abs(a.v - b.v) < 1e-6f; }
}  // namespace

// ---------------------------------------------------------------- state

TEST_F(SpriteTest, InitGivesAnEmptySpriteThatDrawsNothing) {
    // A sprite made with no texture must still be fully initialised: no rect, the straight-alpha
    // blend function, a centred anchor, full opacity and no atlas slot or batch node.
    CCSprite* s = CCSprite::node();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture(), nullptr);
    EXPECT_EQ(s->textureRect(), CGRectZero);
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_FALSE(s->doesOpacityModifyRGB());
    EXPECT_EQ(s->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_EQ(s->atlasIndex(), CCSpriteIndexNotInitialized);
    EXPECT_EQ(s->batchNode(), nullptr);
    EXPECT_EQ(s->opacity(), 255);
    // The description embeds the sprite's own address and prints the zero rect with two decimals;
    // tag and atlasIndex both read -1 when unset.
    EXPECT_EQ(s->description(), "<CCSprite = " + ns::hexAddress(s) +
                                    " | Rect = (0.00,0.00,0.00,0.00) | tag = -1 | atlasIndex = -1>");

    CCScene* scene = CCScene::node();
    s->setPosition({160, 240});
    scene->addChild(s);
    // Drawing the empty sprite must leave the pixel at its position black and raise no GL error,
    // since there is no texture and no size to draw.
    drawFrame(scene);
    EXPECT_COLOUR(at(160, 240), kBlack);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteTest, OpacityScalesTheColourOfPremultipliedTextures) {
    // A PNG loaded from file comes with premultiplied alpha, which selects the GL_ONE source blend
    // and turns opacityModifyRGB on.
    CCSprite* s = CCSprite::spriteWithFile(writePNG("q.png", quadrants(32)));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->texture()->hasPremultipliedAlpha());
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(s->doesOpacityModifyRGB());

    // Worked numbers: with opacity 128 each colour channel is scaled by 128/255, so 255 becomes
    // 128, 100 becomes 50 and 0 stays 0, and alpha is 128.
    s->setOpacity(128);
    s->setColor({255, 100, 0});
    for (const ccV3F_C4B_T2F* c : {&s->quad().tl, &s->quad().bl, &s->quad().tr, &s->quad().br})
        EXPECT_EQ(colourOf(*c), (ccColor4B{128, 50, 0, 128}));
    // The getter returns the colour as set, not the scaled values written into the quad.
    EXPECT_EQ(s->color(), (ccColor3B{255, 100, 0}));

    // Turning opacityModifyRGB off rewrites the quad at once with the unscaled colour, keeping
    // alpha at 128.
    s->setOpacityModifyRGB(false);
    EXPECT_EQ(colourOf(s->quad().tl), (ccColor4B{255, 100, 0, 128}));
    EXPECT_EQ(s->color(), (ccColor3B{255, 100, 0}));

    // Straight alpha: the colour is left alone by opacity.
    CCSprite* straight = CCSprite::spriteWithTexture(textureOf(Picture(4, 4, kWhite)));
    // A texture made from a Picture in memory has straight alpha, so the sprite keeps the
    // GL_SRC_ALPHA blend function.
    EXPECT_EQ(straight->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    straight->setColor({200, 100, 50});
    straight->setOpacity(10);
    EXPECT_EQ(colourOf(straight->quad().br), (ccColor4B{200, 100, 50, 10}));
}

TEST_F(SpriteTest, SettingTheTextureAgainKeepsItAndRestoresTheBlendFunction) {
    CCTexture2D* t = textureOf(Picture(4, 4));
    CCSprite* s = CCSprite::spriteWithTexture(t);
    // Remembers how many retains the texture holds after the sprite took it, so the next checks
    // can count changes.
    uint32_t held = t->retainCount();
    s->setBlendFunc({GL_ONE, GL_ONE});
    // Setting the very texture already held must not retain it a second time, and must still reset
    // a custom blend function to the one this texture calls for.
    s->setTexture(t);
    EXPECT_EQ(t->retainCount(), held);
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    // Clearing the texture gives back exactly the one retain the sprite held.
    s->setTexture(nullptr);
    EXPECT_EQ(t->retainCount(), held - 1);
}

namespace {
// One row of the texture-coordinate table: the content scale, the square texture size in texels,
// the rect in points, its rotated and flip flags, and the expected coordinate at each corner.
struct CoordsCase {
    const char* name;
    float scale;
    uint32_t texSize;
    CGRect rect;
    bool rotated, flipX, flipY;
    ccTex2F bl, br, tl, tr;
};
// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CoordsCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class SpriteTexCoords : public SpriteTest, public ::testing::WithParamInterface<CoordsCase> {};

TEST_P(SpriteTexCoords, MapTheRectOntoTheCorners) {
    const CoordsCase& k = GetParam();
    // The global content scale is set before the sprite is made, so the rect in points is turned
    // into pixels with it.
    ccContentScaleFactor = k.scale;
    // Starts from a zero rect so that the setTextureRect call below is the only rect applied.
    CCSprite* s = CCSprite::spriteWithTexture(textureOf(Picture(k.texSize, k.texSize)), CGRectZero);
    s->setFlipX(k.flipX);
    s->setFlipY(k.flipY);
    // Passing the rect's own size as the untrimmed size leaves no trim offset to move the corners.
    s->setTextureRect(k.rect, k.rotated, k.rect.size);
    const ccV3F_C4B_T2F_Quad& q = s->quad();
    EXPECT_TRUE(sameTex(q.bl.texCoords, k.bl)) << q.bl.texCoords.u << "," << q.bl.texCoords.v;
    EXPECT_TRUE(sameTex(q.br.texCoords, k.br)) << q.br.texCoords.u << "," << q.br.texCoords.v;
    EXPECT_TRUE(sameTex(q.tl.texCoords, k.tl)) << q.tl.texCoords.u << "," << q.tl.texCoords.v;
    EXPECT_TRUE(sameTex(q.tr.texCoords, k.tr)) << q.tr.texCoords.u << "," << q.tr.texCoords.v;
}

// Worked numbers for the scale-two cases: the rect (10, 30, 50, 20) in points is (20, 60, 100, 40)
// in pixels, so u runs from 20/256 to 120/256 and v from 60/256 down to 100/256, with v growing
// toward the bottom.
constexpr float L = 20 / 256.f, R = 120 / 256.f, T = 60 / 256.f, B = 100 / 256.f;
INSTANTIATE_TEST_SUITE_P(
    Rects, SpriteTexCoords,
    ::testing::Values(
        CoordsCase{"PointsToPixelsAtScaleTwo", 2, 256, CGRectMake(10, 30, 50, 20), false, false, false, {L, B}, {R, B},
                   {L, T}, {R, T}},
        CoordsCase{"FlipXSwapsLeftAndRight", 2, 256, CGRectMake(10, 30, 50, 20), false, true, false, {R, B}, {L, B},
                   {R, T}, {L, T}},
        CoordsCase{"FlipYSwapsTopAndBottom", 2, 256, CGRectMake(10, 30, 50, 20), false, false, true, {L, T}, {R, T},
                   {L, B}, {R, B}},
        CoordsCase{"RotatedRunsTheWidthDownTheTexture", 1, 32, CGRectMake(0, 0, 8, 4), true, false, false,
                   {0, 0}, {0, .25f}, {.125f, 0}, {.125f, .25f}},
        CoordsCase{"RotatedFlipXSwapsTopAndBottom", 1, 32, CGRectMake(0, 0, 8, 4), true, true, false, {0, .25f},
                   {0, 0}, {.125f, .25f}, {.125f, 0}},
        CoordsCase{"RotatedFlipYSwapsLeftAndRight", 1, 32, CGRectMake(0, 0, 8, 4), true, false, true, {.125f, 0},
                   {.125f, .25f}, {0, 0}, {0, .25f}}),
    [](const ::testing::TestParamInfo<CoordsCase>& info) { return std::string(info.param.name); });

// A 10 x 10 frame trimmed from a 20 x 20 original, centred 3 right and 2 down of the original's
// centre.
TEST_F(SpriteTest, FlippingATrimmedFrameMirrorsItsOffset) {
    CCTexture2D* t = textureOf(Picture(64, 64));
    CCSpriteFrame* f = CCSpriteFrame::frameWithTexture(t, CGRectMake(0, 0, 10, 10), false, CGPointMake(3, -2),
                                                       CGSizeMake(20, 20));
    CCSprite* s = CCSprite::spriteWithSpriteFrame(f);
    EXPECT_EQ(s->contentSize(), CGSizeMake(20, 20));
    // Worked numbers: x = (20 - 10) / 2 + 3 = 8 and y = (20 - 10) / 2 - 2 = 3, and the quad's
    // vertices start from this offset, so its top edge lies at 3 + 10 = 13.
    EXPECT_EQ(s->offsetPosition(), CGPointMake(8, 3));  // centre at (3, -2) from the untrimmed centre
    EXPECT_EQ(s->quad().bl.vertices.x, 8);
    EXPECT_EQ(s->quad().tr.vertices.y, 13);
    s->setFlipX(true);
    // Flipping X negates the horizontal offset: 5 - 3 = 2, while y stays at 3.
    EXPECT_EQ(s->offsetPosition(), CGPointMake(2, 3));  // centre at (-3, -2)
    s->setFlipY(true);
    // Flipping Y then negates the vertical offset too: 5 + 2 = 7.
    EXPECT_EQ(s->offsetPosition(), CGPointMake(2, 7));
}

TEST_F(SpriteTest, TheDisplayedFrameRestoresWhatWasShown) {
    // The frame's original size of 24 x 20 is in pixels, so at scale 2 the sprite's content size
    // becomes 12 x 10 points.
    ccContentScaleFactor = 2.0f;
    CCTexture2D* t = textureOf(Picture(64, 64));
    CCSpriteFrame* f = CCSpriteFrame::frameWithTexture(t, CGRectMake(8, 4, 16, 12), true, CGPointMake(2, -4),
                                                       CGSizeMake(24, 20));
    CCSprite* s = CCSprite::spriteWithSpriteFrame(f);
    EXPECT_TRUE(s->isFrameDisplayed(f));
    // displayedFrame builds a frame from the sprite's current texture, rect, rotation and offset,
    // and isFrameDisplayed must accept it.
    CCSpriteFrame* shown = s->displayedFrame();
    EXPECT_TRUE(s->isFrameDisplayed(shown));

    CCSprite* other = CCSprite::spriteWithTexture(t);
    EXPECT_FALSE(other->isFrameDisplayed(f));
    // Showing the rebuilt frame on another sprite must reproduce rect, rotation, offset and size
    // exactly.
    other->setDisplayFrame(shown);
    EXPECT_EQ(other->textureRect(), s->textureRect());
    EXPECT_EQ(other->textureRectRotated(), s->textureRectRotated());
    EXPECT_EQ(other->offsetPosition(), s->offsetPosition());
    EXPECT_EQ(other->contentSize(), s->contentSize());
    EXPECT_EQ(other->contentSize(), CGSizeMake(12, 10));

    CCSpriteFrame* elsewhere = CCSpriteFrame::frameWithTexture(textureOf(Picture(64, 64)), f->rectInPixels(), true,
                                                               CGPointZero, CGSizeMake(24, 20));
    // isFrameDisplayed compares the texture as well as the rect, so an equal rect on another
    // texture does not count.
    EXPECT_FALSE(s->isFrameDisplayed(elsewhere));  // same rect, another texture
    s->setDisplayFrame(elsewhere);
    EXPECT_EQ(s->texture(), elsewhere->texture());
}

TEST_F(SpriteTest, FramesOfAnimationsByName) {
    CCTexture2D* t = textureOf(Picture(64, 64));
    CCArray* frames = CCArray::array();
    frames->addObject(CCSpriteFrame::frameWithTexture(t, CGRectMake(0, 0, 8, 8)));
    frames->addObject(CCSpriteFrame::frameWithTexture(t, CGRectMake(8, 0, 8, 8)));
    CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::animationWithFrames(frames, 0.1f), "walk");
    CCSprite* s = CCSprite::spriteWithTexture(t);
    // Frame indices are zero-based, so index 1 of "walk" shows the second frame's rect at x = 8.
    s->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_EQ(s->textureRect(), CGRectMake(8, 0, 8, 8));

    struct Case {
        const char* name;
        uint32_t index;
        const char* text;
    };
    // An empty name, an unknown animation and index 2 of a two-frame animation each fail with
    // their own message.
    for (const Case& c : {Case{"", 0, "CCSprite#setDisplayFrameWithAnimationName. animationName must not be nil"},
                          Case{"run", 0, "CCSprite#setDisplayFrameWithAnimationName: Frame not found"},
                          Case{"walk", 2, "CCSprite#setDisplayFrame. Invalid frame"}}) {
        try {
            s->setDisplayFrameWithAnimationName(c.name, c.index);
            // Reached only when the call returned normally; a precondition is expected to throw
            // ns::PreconditionFailure carrying its message in text.
            ADD_FAILURE() << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
        }
    }
    // Each refused call must leave the sprite showing the frame set before the loop.
    EXPECT_EQ(s->textureRect(), CGRectMake(8, 0, 8, 8));
}

TEST_F(SpriteTest, MadeFromFilesPicturesAndFrameNames) {
    std::string png = writePNG("pic.png", Picture(6, 10, kRed));
    CCSprite* whole = CCSprite::spriteWithFile(png);
    ASSERT_NE(whole, nullptr);
    // A whole-file sprite takes the picture's size, 6 x 10, as its content size.
    EXPECT_EQ(whole->contentSize(), CGSizeMake(6, 10));
    CCSprite* part = CCSprite::spriteWithFile(png, CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(part->textureRect(), CGRectMake(1, 2, 3, 4));
    // Loading the same path again must give back the same texture object rather than a second
    // copy.
    EXPECT_EQ(part->texture(), whole->texture());

    CGImage image;
    image.width = 4;
    image.height = 2;
    image.alphaInfo = kCGImageAlphaLast;
    // Four bytes per pixel with alpha last, all set to 255, for a 4 x 2 picture.
    image.pixels.assign(4 * 2 * 4, 255);
    CCSprite* fromImage = CCSprite::spriteWithCGImage(&image, "image-key");
    ASSERT_NE(fromImage, nullptr);
    EXPECT_EQ(fromImage->contentSize(), CGSizeMake(4, 2));
    // The texture made from the picture is stored in the shared texture cache under the key passed
    // in.
    EXPECT_EQ(fromImage->texture(), CCTextureCache::sharedTextureCache()->textureForKey("image-key"));

    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::frameWithTexture(whole->texture(), CGRectMake(0, 0, 2, 2)), "corner");
    CCSprite* named = CCSprite::spriteWithSpriteFrameName("corner");
    EXPECT_EQ(named->textureRect(), CGRectMake(0, 0, 2, 2));
    auto* byInit = new CCSprite();
    // The init path must find the same named frame as the convenience constructor; release
    // balances the new above.
    EXPECT_TRUE(byInit->initWithSpriteFrameName("corner"));
    byInit->release();

    LogCapture log;
    // A name that is valid but points at no file yields nullptr rather than throwing, unlike the
    // empty file name in the next test.
    EXPECT_EQ(CCSprite::spriteWithFile(pathOf("missing.png")), nullptr);
    EXPECT_EQ(CCSprite::spriteWithFile(pathOf("missing.png"), CGRectMake(0, 0, 1, 1)), nullptr);
}

TEST_F(SpriteTest, PreconditionsOfStandaloneAndBatchedSprites) {
    CCTexture2D* t = textureOf(Picture(8, 8));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(t);
    CCSprite* batched = CCSprite::spriteWithTexture(t);
    // Adding the sprite to a batch node gives it a quad in the node's atlas, which the checks
    // after the loop count.
    batch->addChild(batched);
    CCSprite* plain = CCSprite::spriteWithTexture(t);
    // An uninitialised sprite, used only to call initWithSpriteFrameName with an empty name.
    CCSprite* blank = ns_autorelease(new CCSprite());

    struct Case {
        const char* what;
        std::function<void()> call;
        std::string text;
    };
    // Each entry pairs one call with the exact precondition message it must throw; the messages
    // are compared character for character.
    const Case cases[] = {
        {"nil texture", [&] { CCSprite::spriteWithTexture(nullptr); }, "Invalid texture for sprite"},
        {"empty file name", [&] { CCSprite::spriteWithFile(""); }, "Invalid filename for sprite"},
        {"nil frame", [&] { CCSprite::spriteWithSpriteFrame(nullptr); }, "Invalid spriteFrame for sprite"},
        {"unknown frame name", [&] { CCSprite::spriteWithSpriteFrameName("nope"); }, "Invalid spriteFrameName: nope"},
        {"empty frame name", [&] { blank->initWithSpriteFrameName(""); }, "Invalid spriteFrameName for sprite"},
        {"nil picture", [&] { CCSprite::spriteWithCGImage(nullptr, "k"); }, "Invalid CGImageRef for sprite"},
        {"texture of a batched sprite", [&] { batched->setTexture(t); },
         "CCSprite: setTexture doesn't work when the sprite is rendered using a CCSpriteBatchNode"},
        {"blend of a batched sprite", [&] { batched->updateBlendFunc(); },
         "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteBatchNode"},
        {"draw of a batched sprite", [&] { batched->draw(); },
         "If CCSprite is being rendered by CCSpriteBatchNode, CCSprite#draw SHOULD NOT be called"},
        {"relative anchor of a batched sprite", [&] { batched->setIsRelativeAnchorPoint(false); },
         "relativeTransformAnchor is invalid in CCSprite"},
        {"transform of a standalone sprite", [&] { plain->updateTransform(); },
         "updateTransform is only valid when CCSprite is being renderd using an CCSpriteBatchNode"},
        {"nil child", [&] { plain->addChild(nullptr, 0, 0); }, "Argument must be non-nil"},
        {"reorder of a stranger", [&] { plain->reorderChild(CCSprite::spriteWithTexture(t), 1); },
         "Child doesn't belong to Sprite"},
        {"reorder of nil", [&] { plain->reorderChild(nullptr, 1); }, "Child must be non-nil"},
        {"plain node under a batched sprite", [&] { batched->addChild(CCNode::node()); },
         "CCSprite only supports CCSprites as children when using CCSpriteBatchNode"},
        {"other texture under a batched sprite",
         [&] { batched->addChild(CCSprite::spriteWithTexture(textureOf(Picture(8, 8)))); },
         "CCSprite is not using the same texture id"},
        {"nil display frame", [&] { plain->setDisplayFrame(static_cast<CCSpriteFrame*>(nullptr)); },
         "CCSprite#setDisplayFrame. Invalid frame"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no precondition failure: " << c.what;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text) << c.what;
        }
    }
    // Refused children left no quad behind.
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 1u);
    // No child was ever accepted, so the batched sprite never created its children array.
    EXPECT_EQ(batched->children(), nullptr);
    // The relative-anchor precondition applies only to batched sprites, so a standalone sprite may
    // switch it off.
    plain->setIsRelativeAnchorPoint(false);  // fine when standalone
    EXPECT_FALSE(plain->isRelativeAnchorPoint());
}

// ---------------------------------------------------------------- drawing

namespace {
// One drawing case: the director's content scale, a change to apply to the sprite before drawing,
// and the colour expected at each quadrant's centre on screen.
struct DrawCase {
    const char* name;
    float scale;
    std::function<void(CCSprite*)> setup;
    RGBA topLeft, topRight, bottomLeft, bottomRight;
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class SpriteDraw : public SpriteTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(SpriteDraw, QuadrantsLandWhereTheyShould) {
    const DrawCase& k = GetParam();
    // The global scale is reset to 1 and the director's scale set from the case, then the view is
    // laid out again.
    ccContentScaleFactor = 1;
    director->setContentScaleFactor(k.scale);
    view->layoutIfNeeded();
    // quadrants(32) is red at top left, green at top right, blue at bottom left and white at
    // bottom right, as the Plain case shows.
    CCSprite* s = CCSprite::spriteWithFile(writePNG("quadrants.png", quadrants(32)));
    ASSERT_NE(s, nullptr);
    s->setPosition({160, 240});
    k.setup(s);
    CCScene* scene = CCScene::node();
    scene->addChild(s);
    drawFrame(scene, k.scale);

    // q is the distance from the centre to each quadrant's centre: 8 for a 32-point-wide sprite, 2
    // for the 8-point rect in the last case.
    float q = s->contentSize().width / 4;  // quadrant centres, before any scaling of the node
    EXPECT_COLOUR(at(160 - q, 240 + q), k.topLeft);
    EXPECT_COLOUR(at(160 + q, 240 + q), k.topRight);
    EXPECT_COLOUR(at(160 - q, 240 - q), k.bottomLeft);
    EXPECT_COLOUR(at(160 + q, 240 - q), k.bottomRight);
    // The sprite reaches only 2q to each side of its centre, so points 3q away must show the black
    // background.
    EXPECT_COLOUR(at(160 - 3 * q, 240), kBlack);
    EXPECT_COLOUR(at(160 + 3 * q, 240), kBlack);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Opacity 128 on a premultiplied texture scales each channel of 255 to 128, which makes white a
// mid grey.
const RGBA kHalfRed{128, 0, 0}, kHalfGreen{0, 128, 0}, kHalfBlue{0, 0, 128}, kGrey{128, 128, 128};
INSTANTIATE_TEST_SUITE_P(
    Sprites, SpriteDraw,
    ::testing::Values(
        DrawCase{"Plain", 1, [](CCSprite*) {}, kRed, kGreen, kBlue, kWhite},
        DrawCase{"FlipX", 1, [](CCSprite* s) { s->setFlipX(true); }, kGreen, kRed, kWhite, kBlue},
        DrawCase{"FlipY", 1, [](CCSprite* s) { s->setFlipY(true); }, kBlue, kWhite, kRed, kGreen},
        DrawCase{"RotatedClockwise", 1, [](CCSprite* s) { s->setRotation(90); }, kBlue, kRed, kWhite, kGreen},
        DrawCase{"HalfOpacity", 1, [](CCSprite* s) { s->setOpacity(128); }, kHalfRed, kHalfGreen, kHalfBlue, kGrey},
        DrawCase{"TintedRed", 1, [](CCSprite* s) { s->setColor({255, 0, 0}); }, kRed, kBlack, kBlack, kRed},
        DrawCase{"OneQuadrantAsTheRect", 1, [](CCSprite* s) { s->setTextureRect(CGRectMake(16, 0, 16, 16)); },
                 kGreen, kGreen, kGreen, kGreen},
        DrawCase{"RetinaScreen", 2, [](CCSprite*) {}, kRed, kGreen, kBlue, kWhite},
        DrawCase{"RetinaFlipYOfTheLeftHalf", 2,
                 [](CCSprite* s) {
                     // In the 16-point-wide content at scale 2 this rect is the left half; it is 8
                     // wide and 16 high, so q is 2 and the samples fall one in each half.
                     s->setTextureRect(CGRectMake(0, 0, 8, 16));  // points: red over blue
                     s->setFlipY(true);
                 },
                 kBlue, kBlue, kRed, kRed}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteTest, ARotatedTrimmedFrameFromASheetIsDrawnUpright) {
    // The 8 x 4 picture lies turned in the texture at (8, 4), 4 texels wide and 8 high:
    // its bottom-left quarter is red, bottom-right green, top-left blue, top-right white.
    Picture texture(32, 32);
    // The four colour blocks are each 2 x 4 texels, together filling the 4 x 8 region that holds
    // the turned picture.
    texture.fillRect(8, 4, 2, 4, kRed);
    texture.fillRect(10, 4, 2, 4, kBlue);
    texture.fillRect(8, 8, 2, 4, kGreen);
    texture.fillRect(10, 8, 2, 4, kWhite);
    writePNG("sheet.png", texture);
    // The frame rect is given in its upright size 8 x 4; offset and sourceSize trim it: x = (16 -
    // 8) / 2 + 2 = 6 and y = (12 - 4) / 2 - 1 = 3.
    PlistValue::Dict frame{{"frame", "{{8,4},{8,4}}"}, {"offset", "{2,-1}"}, {"sourceSize", "{16,12}"}, {"rotated", true}};
    PlistValue sheet(PlistValue::Dict{
        {"frames", PlistValue(PlistValue::Dict{{"turned", PlistValue(frame)}})},
        {"metadata", PlistValue(PlistValue::Dict{{"format", 2}, {"textureFileName", "sheet.png"}})}});
    // The sheet is written as a binary plist; its metadata names sheet.png, which
    // addSpriteFramesWithFile loads as the texture for the frame "turned".
    ASSERT_TRUE(sheet.writeFile(pathOf("sheet.plist"), PlistValue::Format::Binary));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(pathOf("sheet.plist"));

    struct Case {
        bool flipX;
        float left;  // of the trimmed quad on screen
        RGBA bottomLeft, bottomRight, topLeft, topRight;
    };
    // Content 16 x 12 scaled by 4 about its centre (160, 240): the untrimmed box
    // starts at (128, 216); the trimmed quad sits 6 (flipped: 2) and 3 units in.
    for (const Case& c : {Case{false, 152, kRed, kGreen, kBlue, kWhite}, Case{true, 136, kGreen, kRed, kWhite, kBlue}}) {
        CCSprite* s = CCSprite::spriteWithSpriteFrameName("turned");
        ASSERT_NE(s, nullptr);
        // The "rotated" key of the frame sets the sprite's rotated flag.
        EXPECT_TRUE(s->textureRectRotated());
        s->setFlipX(c.flipX);
        s->setScale(4);
        s->setPosition({160, 240});
        CCScene* scene = CCScene::node();
        scene->addChild(s);
        drawFrame(scene);
        // Tags any failed expectation with the case, since both cases share the same checks.
        SCOPED_TRACE(c.flipX ? "flipped" : "plain");
        // The quad is 32 wide and 16 high, so x + 8 and x + 24 fall in its left and right halves,
        // and y 232 and 240 in its lower and upper halves.
        EXPECT_COLOUR(at(c.left + 8, 232), c.bottomLeft);
        EXPECT_COLOUR(at(c.left + 24, 232), c.bottomRight);
        EXPECT_COLOUR(at(c.left + 8, 240), c.topLeft);
        EXPECT_COLOUR(at(c.left + 24, 240), c.topRight);
        // These four points lie just outside the quad on each side and must stay black.
        EXPECT_COLOUR(at(c.left - 4, 236), kBlack);
        EXPECT_COLOUR(at(c.left + 36, 236), kBlack);
        EXPECT_COLOUR(at(c.left + 16, 226), kBlack);
        EXPECT_COLOUR(at(c.left + 16, 246), kBlack);
    }
}
