// The system-font label: texture and content sizes at content scale 1 and 2,
// a new texture for every text, the empty label for an unknown font (with one
// log line), and where the drawn text lands in the frame.
#include <gtest/gtest.h>

#include "CCLabelTTF.h"
#include "CCTexture2D.h"
#include "LabelTestSupport.h"
#include "text/UIFont.h"

using labelfx::LabelDrawTest;

namespace {
// Returns the smallest power of two that is at least v, by doubling from 1; for example 100 gives
// 128, 30 gives 32, and both 0 and 1 give 1.
uint32_t nextPOT(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}
}  // namespace

class LabelTTF : public LabelDrawTest {};
// Runs each TEST_P below once per content scale; the instantiation at the end of the file supplies
// 1 and 2.
class LabelTTFScaled : public LabelDrawTest, public ::testing::WithParamInterface<float> {};

TEST_F(LabelTTF, PlainInitIsRefused) {
    attach();
    auto* label = new CCLabelTTF();
    // Plain init must throw PreconditionFailure; if it returns instead, ADD_FAILURE records that
    // and the test carries on to release the label.
    try {
        label->init();
        ADD_FAILURE() << "init was accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "CCLabelTTF: Init not supported. Use initWithString");
    }
    label->release();
}

// The texture's text path: an LA88 texture of power-of-two sides, white
// everywhere, with the coverage as alpha from the top-left corner.
TEST_F(LabelTTF, TextTextureIsWhiteWithCoverageAsAlpha) {
    attach();
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(CCTextTexture::initWithString(texture, "Hi", CGSizeMake(100.7f, 30.2f), kCCTextAlignmentLeft,
                                              "Helvetica", 20));
    // The requested size 100.7 x 30.2 is truncated to 100 x 30 and rounded up to powers of two,
    // 128 x 32, while the content size keeps the fractional values.
    EXPECT_EQ(texture->pixelsWide(), 128u);
    EXPECT_EQ(texture->pixelsHigh(), 32u);
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(100.7f, 30.2f));
    EXPECT_EQ(texture->pixelFormat(), kCCTexture2DPixelFormat_LA88);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());

    // Four bytes per texel, so texel (x, y) starts at (y * 128 + x) * 4; bytes 0 to 2 are colour
    // and byte 3 is alpha.
    std::vector<uint8_t> texels = texfx::readTexels(texture->name(), 128, 32);
    int covered = 0, outside = 0, grey = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const uint8_t* t = &texels[(size_t(y) * 128 + x) * 4];
            // Counted before the alpha check, so even fully transparent texels must be white.
            if (t[0] != 255 || t[1] != 255 || t[2] != 255) ++grey;
            if (t[3] == 0) continue;
            // Only texels with some alpha are sorted: those in the top-left 30 x 30 square count
            // as covered, all others count as outside.
            if (x < 30 && y < 30) ++covered;
            else ++outside;
        }
    EXPECT_EQ(grey, 0);
    EXPECT_GT(covered, 50);  // "Hi" at the left, from the top
    EXPECT_EQ(outside, 0);
    texture->release();
}

TEST_F(LabelTTF, TextTextureNeedsAFont) {
    attach();
    auto* texture = new CCTexture2D();
    try {
        // Casting nullptr selects the UIFont overload, which throws for a missing font; the name
        // overload below returns false for an unknown name instead.
        CCTextTexture::initWithString(texture, "x", CGSizeMake(10, 10), 0, 0, static_cast<const UIFont*>(nullptr));
        ADD_FAILURE() << "accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "Invalid font");
    }
    EXPECT_FALSE(CCTextTexture::initWithString(texture, "x", "No Such Font", 12));
    texture->release();
}

TEST_P(LabelTTFScaled, TextOfItsOwnSizeIsRenderedAtPixelResolution) {
    const float s = GetParam();
    attach(s);
    CCLabelTTF* label = CCLabelTTF::labelWithString("Cookie", "Marker Felt", 20);
    ASSERT_NE(label, nullptr);
    CCTexture2D* texture = label->texture();
    ASSERT_NE(texture, nullptr);

    // Measured in the font at 20 x scale: the texture holds the text in pixels.
    const CGSize measured = UIStringSizeWithFont("Cookie", UIFont::fontWithName("Marker Felt", 20 * s));
    EXPECT_EQ(texture->contentSizeInPixels(), measured);
    EXPECT_EQ(texture->pixelsWide(), nextPOT(uint32_t(measured.width)));
    EXPECT_EQ(texture->pixelsHigh(), nextPOT(uint32_t(measured.height)));
    EXPECT_EQ(texture->pixelFormat(), kCCTexture2DPixelFormat_LA88);
    EXPECT_EQ(texture->resolutionType(), s == 2 ? kCCResolutioniPhoneRetinaDisplay : kCCResolutioniPhone);

    // ... and the label is that size in points.
    EXPECT_EQ(label->contentSize(), CGSizeMake(measured.width / s, measured.height / s));
    EXPECT_EQ(label->textureRect(), CGRectMake(0, 0, measured.width / s, measured.height / s));
    EXPECT_EQ(label->string(), "Cookie");
    EXPECT_EQ(label->fontSize(), 20);
}

TEST_P(LabelTTFScaled, BoxGivesExactlyItsSize) {
    const float s = GetParam();
    attach(s);
    CCLabelTTF* label = CCLabelTTF::labelWithString("choose dough", CGSizeMake(200, 50), kCCTextAlignmentCenter,
                                                    "Helvetica35-Thin", 24);
    ASSERT_NE(label, nullptr);
    CCTexture2D* texture = label->texture();
    ASSERT_NE(texture, nullptr);
    // At scale 2 the 200 x 50 box becomes 400 x 100 pixels in a 512 x 128 texture; at scale 1 it
    // is 200 x 50 pixels in a 256 x 64 texture.
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(200 * s, 50 * s));
    EXPECT_EQ(texture->pixelsWide(), nextPOT(uint32_t(200 * s)));
    EXPECT_EQ(texture->pixelsHigh(), nextPOT(uint32_t(50 * s)));
    EXPECT_EQ(label->contentSize(), CGSizeMake(200, 50));
    EXPECT_EQ(label->dimensions(), CGSizeMake(200, 50));
    EXPECT_EQ(label->alignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(label->lineBreakMode(), kCCLineBreakModeWordWrap);
}

TEST_F(LabelTTF, EverySetStringMakesANewTexture) {
    attach();
    CCLabelTTF* label = CCLabelTTF::labelWithString("12", "Helvetica", 18);
    ASSERT_NE(label, nullptr);
    // The extra retain keeps the old texture alive after the label drops it, so its retain count
    // can still be read.
    CCTexture2D* first = ns_retain(label->texture());
    ASSERT_NE(first, nullptr);
    // The text is unchanged, yet the label must still replace its texture.
    label->setString("12");
    EXPECT_NE(label->texture(), first);
    // Once the label has let go, only the test's own retain remains, and the release below frees
    // the texture.
    EXPECT_EQ(first->retainCount(), 1u);  // the label let go of the old one
    first->release();

    const float narrow = label->contentSize().width;
    label->setString("1234");
    EXPECT_GT(label->contentSize().width, narrow);
}

TEST_F(LabelTTF, UnknownFontGivesTheEmptyLabelAndOneLogLine) {
    attach();
    LogCapture log;
    // An unknown font still gives a label object, but one without a texture and with zero size.
    CCLabelTTF* label = CCLabelTTF::labelWithString("Play", "Chalkduster-Fancy", 20);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->texture(), nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeZero);
    EXPECT_EQ(label->textureRect(), CGRectZero);
    ASSERT_EQ(log.lines.size(), 1u);
    // The single log line must name the font in double quotes.
    EXPECT_NE(log.lines[0].find("\"Chalkduster-Fancy\""), std::string::npos) << log.lines[0];

    // Further texts stay empty without more lines, and the label still draws (nothing).
    label->setString("Again");
    EXPECT_EQ(label->texture(), nullptr);
    // The count stays at one, so setting new text on the fontless label adds no further line.
    EXPECT_EQ(log.lines.size(), 1u);
    CCScene* scene = CCScene::node();
    scene->addChild(label);
    drawFrame(scene);
    // Nothing brighter than the black threshold reaches the frame.
    EXPECT_EQ(extentOfAnything(), CGRectZero);
}

TEST_F(LabelTTF, EmptyTextIsAnEmptyLabelWithoutComplaint) {
    attach();
    LogCapture log;
    CCLabelTTF* label = CCLabelTTF::labelWithString("", "Helvetica", 20);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeZero);
    EXPECT_TRUE(log.lines.empty());
    // A box keeps its size even without text.
    CCLabelTTF* boxed = CCLabelTTF::labelWithString("", CGSizeMake(100, 30), kCCTextAlignmentLeft, "Helvetica", 20);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->contentSize(), CGSizeMake(100, 30));
}

TEST_F(LabelTTF, DescribesItsFontSize) {
    attach();
    CCLabelTTF* label = CCLabelTTF::labelWithString("x", "Helvetica", 17.25f);
    ASSERT_NE(label, nullptr);
    const std::string d = label->description();
    // rfind starting at position 0 can only match at the start, so this checks that the
    // description begins with this prefix.
    EXPECT_EQ(d.rfind("<CCLabelTTF = ", 0), 0u) << d;
    // The description shows the font size to one decimal place, so 17.25 appears as 17.2.
    EXPECT_NE(d.find(" | FontSize = 17.2>"), std::string::npos) << d;
}

// Pixels: the text's ink lies inside the label's box on screen, and fills a good part of it.
TEST_P(LabelTTFScaled, InkLiesWhereTheLabelIs) {
    const float s = GetParam();
    attach(s);
    CCScene* scene = CCScene::node();
    CCLabelTTF* label = CCLabelTTF::labelWithString("Cookie", "Helvetica-Bold", 24);
    ASSERT_NE(label, nullptr);
    label->setPosition(CGPointMake(160, 240));
    label->setColor(ccRED);
    scene->addChild(label);
    drawFrame(scene);

    const CGSize size = label->contentSize();
    // The expected box assumes the label's centre sits at its position, then scales it to pixels
    // by s; for example, an 80 x 28 label at scale 2 covers 160 x 56 pixels starting at (280,
    // 452).
    const CGRect box = CGRectMake((160 - size.width / 2) * s, (240 - size.height / 2) * s, size.width * s, size.height * s);
    const CGRect ink = extentOfAnything();
    ASSERT_GT(ink.size.width, 0);
    // One pixel of slack on each side allows for antialiased edges.
    EXPECT_GE(ink.origin.x, box.origin.x - 1);
    EXPECT_GE(ink.origin.y, box.origin.y - 1);
    EXPECT_LE(ink.origin.x + ink.size.width, box.origin.x + box.size.width + 1);
    EXPECT_LE(ink.origin.y + ink.size.height, box.origin.y + box.size.height + 1);
    // The ink must also fill most of the box, at least 80% of its width and half its height, so
    // the text cannot end up drawn tiny in one corner.
    EXPECT_GT(ink.size.width, box.size.width * 0.8f);
    EXPECT_GT(ink.size.height, box.size.height * 0.5f);
    // Only the label's colour (and its antialiased edges) is drawn.
    const CGRect notRed = extentWhere([](ccColor3B p) { return p.g > 24 || p.b > 24; });
    EXPECT_EQ(notRed, CGRectZero);
}

TEST_P(LabelTTFScaled, BoxAlignsTheTextInside) {
    const float s = GetParam();
    attach(s);
    CCScene* scene = CCScene::node();
    CCLabelTTF* left = CCLabelTTF::labelWithString("mix", CGSizeMake(200, 40), kCCTextAlignmentLeft, "Helvetica", 20);
    CCLabelTTF* right = CCLabelTTF::labelWithString("mix", CGSizeMake(200, 40), kCCTextAlignmentRight, "Helvetica", 20);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // With anchor zero the position is the box's corner, so both boxes span x from 50 to 250
    // points.
    left->setAnchorPoint(CGPointZero);
    left->setPosition(CGPointMake(50, 300));
    left->setColor(ccGREEN);
    right->setAnchorPoint(CGPointZero);
    right->setPosition(CGPointMake(50, 100));
    right->setColor(ccBLUE);
    scene->addChild(left);
    scene->addChild(right);
    drawFrame(scene);

    const CGRect green = extentWhere([](ccColor3B p) { return p.g > 64; });
    const CGRect blue = extentWhere([](ccColor3B p) { return p.b > 64; });
    ASSERT_GT(green.size.width, 0);
    ASSERT_GT(blue.size.width, 0);
    // Left: ink from the box's left edge; right: ink up to its right edge; both from the box's top.
    EXPECT_NEAR(green.origin.x, 50 * s, 3 * s);
    EXPECT_NEAR(blue.origin.x + blue.size.width, 250 * s, 3 * s);
    // 340 is 300 + 40, the top edge of the green label's box; this line and the next keep the text
    // against the top and inside the box.
    EXPECT_NEAR(green.origin.y + green.size.height, 340 * s, 8 * s);
    EXPECT_GE(green.origin.y, 300 * s);
    // Both labels draw the same word in the same font, so their ink widths must agree to within 2
    // pixels.
    EXPECT_NEAR(blue.size.width, green.size.width, 2);
}

// The name generator gives each instance a readable Scale1 or Scale2 suffix.
INSTANTIATE_TEST_SUITE_P(Scale, LabelTTFScaled, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 2.0f ? "Scale2" : "Scale1"; });
