// The bitmap-font label on a hand-made font of solid blocks: parsing and
// refusing .fnt files, the configuration cache, glyph placement with kerning
// and line breaks, wrapping, alignment, colour, and drawn pixels at content
// scale 1 and 2.
#include <gtest/gtest.h>

#include <string>

#include "CCLabelBMFont.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "LabelTestSupport.h"

using labelfx::LabelDrawTest;
using labelfx::PngPicture;

namespace {
// Glyphs (pixels of a 64 x 32 picture; line height 16):
//   'A' red 8 x 10, offsets (1, 2), advance 10
//   'V' green 8 x 10, offsets (1, 2), advance 10
//   'W' blue 10 x 12, offsets (0, 4), advance 10 (edges exactly on the pen)
//   'B' white 8 x 10, offsets (0, 2), advance 10
//   ' ' clear 10 x 1, advance 10
// Kerning: A then V -2 (listed again as -7: the first stays), 0xFFFF then B +3.
const char* kFont =
    "info face=\"Blocks\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=16 base=12 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"blocks.png\"\n"
    "chars count=5\n"
    "char id=65   x=0     y=0     width=8     height=10    xoffset=1     yoffset=2     xadvance=10    page=0  chnl=15\n"
    "char id=86   x=8     y=0     width=8     height=10    xoffset=1     yoffset=2     xadvance=10    page=0  chnl=15\n"
    "char id=87   x=16    y=0     width=10    height=12    xoffset=0     yoffset=4     xadvance=10    page=0  chnl=15\n"
    "char id=66   x=26    y=0     width=8     height=10    xoffset=0     yoffset=2     xadvance=10    page=0  chnl=15\n"
    "char id=32   x=40    y=20    width=10    height=1     xoffset=0     yoffset=0     xadvance=10    page=0  chnl=15\n"
    "kernings count=3\n"
    "kerning first=65  second=86  amount=-2\n"
    "kerning first=65535  second=66  amount=3\n"
    "kerning first=65  second=86  amount=-7\n";

texfx::Bytes blocksPicture() {
    return PngPicture(64, 32)
        .fill(0, 0, 8, 10, {255, 0, 0, 255})
        .fill(8, 0, 8, 10, {0, 255, 0, 255})
        .fill(16, 0, 10, 12, {0, 0, 255, 255})
        .fill(26, 0, 8, 10, {255, 255, 255, 255})
        .png();
}

// The font text with one line replaced (by its prefix) or, when absent, added.
std::string fontWith(const std::string& prefix, const std::string& line) {
    std::string text = kFont;
    size_t at = text.find(prefix);
    if (at == std::string::npos) return text + line + "\n";
    size_t end = text.find('\n', at);
    return text.substr(0, at) + line + text.substr(end);
}

std::string fontWithout(const std::string& prefix) {
    std::string text = kFont;
    size_t at = text.find(prefix);
    size_t end = text.find('\n', at);
    return text.substr(0, at) + text.substr(end + 1);
}

CCSprite* glyph(CCLabelBMFont* label, int tag) { return static_cast<CCSprite*>(label->getChildByTag(tag)); }

// The glyph's pen position in pixels: its centre x minus half its width and offset, at content scale s.
float xOf(CCLabelBMFont* label, int tag) { return glyph(label, tag)->position().x; }
}  // namespace

class LabelBMFont : public LabelDrawTest {
protected:
    void SetUp() override {
        LabelDrawTest::SetUp();
        bundle.write("blocks.png", blocksPicture());
        bundle.writeText("blocks.fnt", kFont);
    }
    CCLabelBMFont* make(const std::string& text, float width = -1, int32_t alignment = 0) {
        CCLabelBMFont* label = CCLabelBMFont::labelWithString(text, "blocks.fnt", width, alignment);
        EXPECT_NE(label, nullptr);
        return label;
    }
};

class LabelBMFontScaled : public LabelBMFont, public ::testing::WithParamInterface<float> {};

// ---------------------------------------------------------------- parsing

TEST_F(LabelBMFont, ReadsGlyphsLineHeightPictureAndKerning) {
    attach();
    std::filesystem::create_directories(bundle.dir() / "fonts");
    bundle.writeText("fonts/blocks.fnt", kFont);
    CCBMFontConfiguration* conf = ccLoadFNTConfiguration("fonts/blocks.fnt");
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->commonHeight(), 16u);
    EXPECT_EQ(conf->atlasName(), "fonts/blocks.png");  // beside the .fnt file
    const ccBMFontDef& w = conf->fontDef('W');
    EXPECT_EQ(w.charID, 87u);
    EXPECT_EQ(w.rect, CGRectMake(16, 0, 10, 12));
    EXPECT_EQ(w.xOffset, 0);
    EXPECT_EQ(w.yOffset, 4);
    EXPECT_EQ(w.xAdvance, 10);
    EXPECT_EQ(conf->fontDef('Z').xAdvance, 0);  // no char line: all zero
    // The info line is not read.
    EXPECT_EQ(conf->padding().left, 0);
    EXPECT_EQ(conf->padding().top, 0);

    EXPECT_EQ(conf->kerningCount(), 2u);
    EXPECT_EQ(conf->kerningAmount('A', 'V'), -2);  // the pair listed twice keeps its first amount
    EXPECT_EQ(conf->kerningAmount(0xFFFF, 'B'), 3);  // a first character above 0x7FFF does not overflow the key
    EXPECT_EQ(conf->kerningAmount('V', 'A'), 0);

    const std::string d = conf->description();
    EXPECT_EQ(d.rfind("<CCBMFontConfiguration = ", 0), 0u) << d;
    EXPECT_NE(d.find(" | Kernings:2 | Image = fonts/blocks.png>"), std::string::npos) << d;
}

TEST_F(LabelBMFont, InfoLineGivesPaddingWhenAsked) {
    attach();
    CCBMFontConfiguration* conf = ccLoadFNTConfiguration("blocks.fnt");
    ASSERT_NE(conf, nullptr);
    const std::string info = std::string(kFont).substr(0, std::string(kFont).find('\n'));
    ASSERT_TRUE(conf->parseInfoArguments(info));
    EXPECT_EQ(conf->padding().top, 1);
    EXPECT_EQ(conf->padding().right, 2);
    EXPECT_EQ(conf->padding().bottom, 3);
    EXPECT_EQ(conf->padding().left, 4);
}

struct BadFont {
    const char* name;
    std::string text;  // empty: no file at all
    const char* failure;
};
void PrintTo(const BadFont& c, std::ostream* os) { *os << c.name; }

class LabelBMFontRefused : public LabelBMFont, public ::testing::WithParamInterface<BadFont> {};

TEST_P(LabelBMFontRefused, WithTheFaultsText) {
    const BadFont& c = GetParam();
    attach();
    if (!c.text.empty()) bundle.writeText("bad.fnt", c.text);
    try {
        CCLabelBMFont::labelWithString("AV", "bad.fnt");
        ADD_FAILURE() << "accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text.rfind(c.failure, 0), 0u) << f.text;
    }
    CCLabelBMFont::purgeCachedData();

    // With a handler that returns, the label is refused as a whole.
    std::vector<std::string> texts;
    auto previous =
        ns::setAssertionHandler([&](const char*, const char*, int, const std::string& t) { texts.push_back(t); });
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("AV", "bad.fnt");
    ns::setAssertionHandler(previous);
    EXPECT_EQ(label, nullptr);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Error creating config for LabelBMFont");
}

INSTANTIATE_TEST_SUITE_P(
    Files, LabelBMFontRefused,
    ::testing::Values(
        BadFont{"CharIdTooLarge", fontWith("char id=32", "char id=2048 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1"),
                "BitmpaFontAtlas: CharID bigger than supported"},
        BadFont{"CharIdNegative", fontWith("char id=32", "char id=-5 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1"),
                "BitmpaFontAtlas: CharID bigger than supported"},
        BadFont{"TwoPages", fontWith("common", "common lineHeight=16 base=12 scaleW=64 scaleH=32 pages=2 packed=0"),
                "CCBitfontAtlas: only supports 1 page"},
        BadFont{"SecondPage", fontWith("page id", "page id=1 file=\"blocks.png\""),
                "XXX: LabelBMFont only supports 1 page"},
        BadFont{"PageTooLarge", fontWith("common", "common lineHeight=16 base=12 scaleW=999999 scaleH=32 pages=1"),
                "CCLabelBMFont: page can't be larger than supported"},
        BadFont{"NoPage", fontWithout("page id"), "LabelBMFont file could not be found"},
        BadFont{"PageWithoutQuotes", fontWith("page id", "page id=0 file=blocks.png"), "LabelBMFont file could not be found"},
        BadFont{"LettersForANumber", fontWith("char id=32", "char id=32 x=zero y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1"),
                "engine: Error parsing FNTfile: "},
        BadFont{"ShortCharLine", fontWith("char id=32", "char id=32 x=0 y=0"), "engine: Error parsing FNTfile: "},
        BadFont{"NegativeGlyphSize", fontWith("char id=32", "char id=32 x=0 y=0 width=-4 height=1 xoffset=0 yoffset=0 xadvance=1"),
                "engine: Error parsing FNTfile: "},
        BadFont{"ShortKerningLine", fontWith("kerning first=65535", "kerning first=65 second="),
                "engine: Error parsing FNTfile: "},
        BadFont{"MissingFile", "", "engine: Error parsing FNTfile: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelBMFont, ConfigurationsAreSharedUntilPurged) {
    attach();
    CCLabelBMFont* first = make("A");
    CCLabelBMFont* second = make("V");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->configuration(), second->configuration());

    // After a purge the file is read again; the labels keep what they had.
    CCLabelBMFont::purgeCachedData();
    bundle.writeText("blocks.fnt", fontWith("common", "common lineHeight=20 base=12 scaleW=64 scaleH=32 pages=1"));
    CCLabelBMFont* third = make("A");
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->configuration(), first->configuration());
    EXPECT_EQ(third->contentSize().height, 20);
    first->setString("AA");
    EXPECT_EQ(first->contentSize().height, 16);
}

TEST_F(LabelBMFont, MissingPictureLeavesATexturelessLabel) {
    attach();
    bundle.writeText("lost.fnt", fontWith("page id", "page id=0 file=\"lost.png\""));
    LogCapture log;
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("AV", "lost.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->texture(), nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeMake(18, 16));
    CCScene* scene = CCScene::node();
    scene->addChild(label);
    drawFrame(scene);
    EXPECT_EQ(extentOfAnything(), CGRectZero);
}

// ---------------------------------------------------------------- layout

TEST_P(LabelBMFontScaled, PlacesGlyphsFromPenOffsetsAndKerning) {
    const float k = GetParam();
    attach(k);
    CCLabelBMFont* plain = make("AA");
    CCLabelBMFont* kerned = make("AV");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(kerned, nullptr);

    // A: pen 0 + offset 1 + half width 4; y: line height 16 - offset 2 - half height 5.
    EXPECT_FLOAT_EQ(xOf(plain, 0), 5 / k);
    EXPECT_FLOAT_EQ(glyph(plain, 0)->position().y, 9 / k);
    EXPECT_EQ(glyph(plain, 0)->textureRect(), CGRectMake(0, 0, 8 / k, 10 / k));
    EXPECT_FLOAT_EQ(xOf(plain, 1), 15 / k);
    EXPECT_EQ(plain->contentSize(), CGSizeMake(20 / k, 16 / k));

    // V after A is pulled 2 pixels left, and the pen ends 2 pixels earlier.
    EXPECT_FLOAT_EQ(xOf(kerned, 1), 13 / k);
    EXPECT_EQ(kerned->contentSize(), CGSizeMake(18 / k, 16 / k));
}

TEST_P(LabelBMFontScaled, FirstGlyphIsKernedAgainstFFFF) {
    const float k = GetParam();
    attach(k);
    CCLabelBMFont* label = make("B");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(xOf(label, 0), (0 + 4 + 3) / k);
    EXPECT_EQ(label->contentSize(), CGSizeMake(13 / k, 16 / k));
}

TEST_F(LabelBMFont, LineBreaksStackLinesFromTheTop) {
    attach();
    CCLabelBMFont* label = make("AV\nAV");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeMake(18, 32));
    EXPECT_FLOAT_EQ(glyph(label, 0)->position().y, 16 + 9);  // first line on top
    EXPECT_FLOAT_EQ(glyph(label, 3)->position().y, 9);
    EXPECT_FLOAT_EQ(xOf(label, 3), 5);  // back at the left
    EXPECT_EQ(label->getChildByTag(2), nullptr);  // a line break has no sprite

    // A break as the last character adds no line.
    label->setString("AV\n");
    EXPECT_EQ(label->contentSize(), CGSizeMake(18, 16));

    // Kerning reaches across a break.
    label->setString("A\nV");
    EXPECT_FLOAT_EQ(xOf(label, 2), 1 + 4 - 2);
}

TEST_F(LabelBMFont, ShorterTextHidesTheRestAndLongerReusesThem) {
    attach();
    CCLabelBMFont* label = make("AAAAA");
    ASSERT_NE(label, nullptr);
    CCSprite* third = glyph(label, 2);
    label->setString("AV");
    EXPECT_EQ(label->children()->count(), 5u);
    for (int tag = 2; tag <= 4; ++tag) EXPECT_FALSE(glyph(label, tag)->visible()) << tag;
    EXPECT_TRUE(glyph(label, 1)->visible());
    EXPECT_EQ(label->contentSize(), CGSizeMake(18, 16));

    label->setString("AVAV");
    EXPECT_EQ(glyph(label, 2), third);
    EXPECT_TRUE(third->visible());
    EXPECT_FALSE(glyph(label, 4)->visible());

    // An empty text lays out nothing and keeps the size.
    label->setString("");
    EXPECT_EQ(label->contentSize(), CGSizeMake(36, 16));
    EXPECT_FALSE(glyph(label, 0)->visible());
}

TEST_F(LabelBMFont, CharacterWithoutAGlyphTakesNoRoom) {
    attach();
    CCLabelBMFont* label = make("AZV");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(glyph(label, 1)->textureRect(), CGRectZero);
    EXPECT_FLOAT_EQ(xOf(label, 2), 10 + 1 + 4);  // not kerned: Z stands between
}

TEST_F(LabelBMFont, CharacterOutsideTheTableIsAPrecondition) {
    attach();
    CCLabelBMFont* label = make("A");
    ASSERT_NE(label, nullptr);
    try {
        label->setString("A\xe2\x82\xac");  // the euro sign, U+20AC
        ADD_FAILURE() << "accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "LabelBMFont: character outside bounds");
    }
    // A handler that returns gets the other characters laid out.
    auto previous = ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    label->setString("A\xe2\x82\xac" "A");
    ns::setAssertionHandler(previous);
    EXPECT_TRUE(glyph(label, 2)->visible());
    EXPECT_EQ(label->getChildByTag(1), nullptr);
}

// ---------------------------------------------------------------- wrapping and alignment

struct WrapCase {
    const char* name;
    std::string text;
    float width;
    std::string laidOut;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class LabelBMFontWrap : public LabelBMFont, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LabelBMFontWrap, InsertsLineBreaksBeforeOverflowingWords) {
    const WrapCase& c = GetParam();
    attach();
    CCLabelBMFont* label = make(c.text, c.width);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), c.laidOut);
    EXPECT_EQ(label->initialString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LabelBMFontWrap,
    ::testing::Values(
        // Words of 40 points and blanks of 10 in 100 points: the third word moves down,
        // and the blank before it is trimmed away.
        WrapCase{"ThirdWordMovesDown", "WWWW WWWW WWWW", 100, "WWWW WWWW\nWWWW"},
        WrapCase{"FitsUnchanged", "WWWW WWWW", 100, "WWWW WWWW"},
        WrapCase{"NoWidthNoWrapping", "WWWW WWWW WWWW", -1, "WWWW WWWW WWWW"},
        WrapCase{"ExistingBreaksStay", "W\n\nW", 100, "W\n\nW"},
        WrapCase{"TrailingBreakStays", "WW\n", 100, "WW\n"},
        WrapCase{"EveryWordItsLine", "WWW WWW WWW", 35, "WWW\nWWW\nWWW"},
        // A word wider than the width is not split: each of its letters that
        // still ends past the width puts one more break in front of it.
        WrapCase{"LongWordStaysWhole", "WW WWWW", 25, "WW\n\n\nWWWW"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelBMFont, WrappedBreaksLayOutAsLines) {
    attach();
    CCLabelBMFont* label = make("W\n\nW", 100);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize().height, 48);
    EXPECT_TRUE(glyph(label, 3)->visible());
    EXPECT_FLOAT_EQ(glyph(label, 3)->position().y, 16 - 4 - 6);

    // Changing the width lays the caller's text out again.
    CCLabelBMFont* words = make("WWWW WWWW WWWW", 100);
    words->setWidth(200);
    EXPECT_EQ(words->string(), "WWWW WWWW WWWW");
    words->setWidth(45);
    EXPECT_EQ(words->string(), "WWWW\nWWWW\nWWWW");
}

TEST_F(LabelBMFont, AlignmentShiftsShorterLines) {
    attach();
    // Ten letters (100 points) over six (60 points).
    const std::string text = "WWWWWWWWWW\nWWWWWW";
    CCLabelBMFont* centred = make(text, -1, kCCTextAlignmentCenter);
    CCLabelBMFont* right = make(text, -1, kCCTextAlignmentRight);
    ASSERT_NE(centred, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_FLOAT_EQ(xOf(centred, 0), 5);  // the widest line stays
    EXPECT_FLOAT_EQ(xOf(centred, 11), 5 + 20);
    EXPECT_FLOAT_EQ(xOf(centred, 16), 55 + 20);
    EXPECT_FLOAT_EQ(xOf(right, 11), 5 + 40);

    // A new anchor point lays the characters out again, left-aligned.
    centred->setAnchorPoint(CGPointMake(0, 0));
    EXPECT_FLOAT_EQ(xOf(centred, 11), 5);
    centred->setAlignment(kCCTextAlignmentRight);
    EXPECT_FLOAT_EQ(xOf(centred, 11), 45);
    EXPECT_EQ(centred->alignment(), kCCTextAlignmentRight);
}

// ---------------------------------------------------------------- colour and protocol

TEST_F(LabelBMFont, ColourAndOpacityReachEveryGlyph) {
    attach();
    CCLabelBMFont* label = make("AVA");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->doesOpacityModifyRGB());  // the picture is premultiplied
    label->setColor(ccc3(10, 20, 30));
    label->setOpacity(200);
    for (int tag = 0; tag < 3; ++tag) {
        EXPECT_EQ(glyph(label, tag)->color(), ccc3(10, 20, 30));
        EXPECT_EQ(glyph(label, tag)->opacity(), 200);
    }
    // Glyphs made later take them too.
    label->setString("AVAVA");
    EXPECT_EQ(glyph(label, 4)->color(), ccc3(10, 20, 30));
    EXPECT_EQ(glyph(label, 4)->opacity(), 200);
    EXPECT_EQ(label->color(), ccc3(10, 20, 30));
    EXPECT_EQ(label->opacity(), 200);

    label->setOpacityModifyRGB(false);
    EXPECT_FALSE(glyph(label, 0)->doesOpacityModifyRGB());
}

TEST_F(LabelBMFont, TakesCStrings) {
    attach();
    CCLabelBMFont* label = make("A");
    ASSERT_NE(label, nullptr);
    CCLabelProtocol* asLabel = label;
    ASSERT_TRUE(asLabel->respondsToSetCString());
    asLabel->setCString("VV");
    EXPECT_EQ(asLabel->string(), "VV");
}

// ---------------------------------------------------------------- pixels

TEST_P(LabelBMFontScaled, KerningAndWrappingShowOnScreen) {
    const float k = GetParam();
    attach(k);
    CCScene* scene = CCScene::node();
    CCLabelBMFont* kerned = make("AV");
    CCLabelBMFont* wrapped = make("WWWW WWWW WWWW", 100 / k);  // 100 pixels
    ASSERT_NE(kerned, nullptr);
    ASSERT_NE(wrapped, nullptr);
    kerned->setAnchorPoint(CGPointZero);
    kerned->setPosition(CGPointMake(100, 100));
    wrapped->setAnchorPoint(CGPointZero);
    wrapped->setPosition(CGPointMake(100, 200));
    scene->addChild(kerned);
    scene->addChild(wrapped);
    drawFrame(scene);

    // In pixels of the screen: the font's pixels are screen pixels at any scale.
    const float x0 = 100 * k, y0 = 100 * k;
    const CGRect red = extentOf(ccRED), green = extentOf(ccGREEN);
    EXPECT_EQ(red, CGRectMake(x0 + 1, y0 + 4, 8, 10));
    EXPECT_EQ(green, CGRectMake(x0 + 10 + 1 - 2, y0 + 4, 8, 10));

    // Two lines of blue: the third word under the first.
    const float wy = 200 * k;
    const CGRect blue = extentOf(ccBLUE);
    EXPECT_EQ(blue, CGRectMake(x0, wy, 90, 16 + 12));
    EXPECT_EQ(countWhere(CGRectMake(x0, wy, 40, 12), ccBLUE), 40 * 12);
    EXPECT_EQ(countWhere(CGRectMake(x0 + 50, wy, 40, 12), ccBLUE), 0);
    EXPECT_EQ(countWhere(CGRectMake(x0 + 50, wy + 16, 40, 12), ccBLUE), 40 * 12);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Scale, LabelBMFontScaled, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 2.0f ? "Scale2" : "Scale1"; });
