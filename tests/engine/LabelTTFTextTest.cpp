// The text layer under the system-font label: font names mapped to installed
// faces (and unknown names refused), measuring, and where coverage lands in
// the drawn bitmap for each alignment and line-break mode.
#include <gtest/gtest.h>

#include <string>

#include "foundation/NSObject.h"
#include "text/TextRenderer.h"
#include "text/UIFont.h"

namespace {
// Coverage bounding box: columns [x0, x1) and rows [y0, y1); empty when nothing is drawn.
struct Ink {
    uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    uint64_t total = 0;
    bool empty() const { return total == 0; }
};

Ink inkOf(const UITextBitmap& b) {
    Ink ink;
    ink.x0 = b.width;
    ink.y0 = b.height;
    for (uint32_t y = 0; y < b.height; ++y)
        for (uint32_t x = 0; x < b.width; ++x)
            if (uint8_t v = b.at(x, y); v > 0) {
                ink.total += v;
                ink.x0 = std::min(ink.x0, x);
                ink.x1 = std::max(ink.x1, x + 1);
                ink.y0 = std::min(ink.y0, y);
                ink.y1 = std::max(ink.y1, y + 1);
            }
    if (ink.empty()) ink = Ink{};
    return ink;
}

UITextBitmap draw(const std::string& text, const UIFont* font, CGSize box, int32_t alignment,
                  int32_t mode = UILineBreakModeWordWrap) {
    UITextBitmap b;
    EXPECT_TRUE(UIStringDrawInRect(text, font, box, alignment, mode, &b));
    return b;
}
}  // namespace

class TextLayer : public ::testing::Test {
protected:
    void TearDown() override { pool.drain(); }
    NSAutoreleasePool pool;
};

TEST_F(TextLayer, FontNamesOfTheGameMapToInstalledFaces) {
    for (const char* name : {"Marker Felt", "Helvetica", "Helvetica35-Thin", "Helvetica-Bold", "Arial"}) {
        UIFont* font = UIFont::fontWithName(name, 20);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_TRUE(UIFont::isFamilyInstalled(font->face().family)) << name;
        EXPECT_EQ(font->fontName(), name);
        EXPECT_EQ(font->pointSize(), 20);
    }
    // Installed families may be named directly.
    UIFont* serif = UIFont::fontWithName("DejaVu Serif", 12);
    ASSERT_NE(serif, nullptr);
    EXPECT_EQ(serif->face().family, "DejaVu Serif");
}

TEST_F(TextLayer, UnknownNamesAndEmptySizesGiveNoFont) {
    // No fallback to a look-alike: the caller must learn the font is missing.
    for (const char* name : {"Comic Sans MS", "helvetica35-thin-x", ""}) EXPECT_EQ(UIFont::fontWithName(name, 20), nullptr) << name;
    EXPECT_EQ(UIFont::fontWithName("Helvetica", 0), nullptr);
    EXPECT_EQ(UIFont::fontWithName("Helvetica", -3), nullptr);
}

TEST_F(TextLayer, WeightsOfTheMappedNamesDiffer) {
    // The same text laid down with less ink in the thin face and more in the bold one.
    auto inkFor = [](const char* name) {
        UIFont* font = UIFont::fontWithName(name, 32);
        return inkOf(draw("Cookie", font, CGSizeMake(200, 50), UITextAlignmentLeft)).total;
    };
    const uint64_t thin = inkFor("Helvetica35-Thin"), regular = inkFor("Helvetica"), bold = inkFor("Helvetica-Bold");
    EXPECT_LT(thin, regular);
    EXPECT_LT(regular, bold);
}

TEST_F(TextLayer, MeasuresInWholePixels) {
    UIFont* small = UIFont::fontWithName("Helvetica", 20);
    UIFont* large = UIFont::fontWithName("Helvetica", 40);
    CGSize a = UIStringSizeWithFont("Bake me", small);
    CGSize b = UIStringSizeWithFont("Bake me", large);
    EXPECT_GT(a.width, 40);
    EXPECT_GE(a.height, 20);
    EXPECT_EQ(a.width, float(int(a.width)));
    EXPECT_NEAR(b.width, 2 * a.width, 2);
    EXPECT_NEAR(b.height, 2 * a.height, 2);

    // An explicit line break starts a second line; nothing wraps otherwise.
    CGSize two = UIStringSizeWithFont("Bake\nme", small);
    EXPECT_NEAR(two.height, 2 * a.height, 2);
    EXPECT_LT(two.width, a.width);

    EXPECT_EQ(UIStringSizeWithFont("", small), CGSizeZero);
    EXPECT_EQ(UIStringSizeWithFont("x", nullptr), CGSizeZero);
}

TEST_F(TextLayer, TextMeasuredFitsTheBoxItWasMeasuredFor) {
    UIFont* font = UIFont::fontWithName("Marker Felt", 24);
    CGSize size = UIStringSizeWithFont("Let's bake!", font);
    UITextBitmap b = draw("Let's bake!", font, size, UITextAlignmentCenter);
    EXPECT_EQ(b.width, uint32_t(size.width));
    EXPECT_EQ(b.height, uint32_t(size.height));
    Ink ink = inkOf(b);
    ASSERT_FALSE(ink.empty());
    // One line: the ink starts near the left edge and stays in the upper part's line.
    EXPECT_LT(ink.x0, 4u);
    EXPECT_GT(ink.x1, b.width - 4);
}

struct AlignCase {
    const char* name;
    int32_t alignment;
    float expectedCentre;  // fraction of the box width where the ink's middle lies
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class TextLayerAlignment : public TextLayer, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextLayerAlignment, PlacesTheLineInTheBox) {
    const AlignCase& c = GetParam();
    UIFont* font = UIFont::fontWithName("Helvetica", 20);
    const CGSize box = CGSizeMake(300, 40);
    const float textWidth = UIStringSizeWithFont("mix", font).width;
    Ink ink = inkOf(draw("mix", font, box, c.alignment));
    ASSERT_FALSE(ink.empty());
    const float middle = (ink.x0 + ink.x1) / 2.0f;
    const float expected = c.expectedCentre < 0.5f   ? textWidth / 2
                           : c.expectedCentre > 0.5f ? box.width - textWidth / 2
                                                     : box.width / 2;
    EXPECT_NEAR(middle, expected, 4) << "ink from " << ink.x0 << " to " << ink.x1;
    EXPECT_LT(ink.y1, 30u);  // from the top of the box
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextLayerAlignment,
                         ::testing::Values(AlignCase{"Left", UITextAlignmentLeft, 0.0f},
                                           AlignCase{"Centre", UITextAlignmentCenter, 0.5f},
                                           AlignCase{"Right", UITextAlignmentRight, 1.0f},
                                           AlignCase{"UnknownIsLeft", 7, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BreakCase {
    const char* name;
    int32_t mode;
    int lines;  // lines of ink expected
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class TextLayerLineBreaks : public TextLayer, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(TextLayerLineBreaks, BreakOrCutLongText) {
    const BreakCase& c = GetParam();
    UIFont* font = UIFont::fontWithName("Helvetica", 20);
    const float lineHeight = UIStringSizeWithFont("x", font).height;
    const std::string text = "stir the dough clockwise to mix it well";
    const CGSize box = CGSizeMake(150, lineHeight * 4);
    Ink ink = inkOf(draw(text, font, box, UITextAlignmentLeft, c.mode));
    ASSERT_FALSE(ink.empty());
    const float linesOfInk = ink.y1 / lineHeight;
    EXPECT_GT(linesOfInk, c.lines - 1) << "ink down to row " << ink.y1;
    EXPECT_LE(linesOfInk, c.lines + 0.05f) << "ink down to row " << ink.y1;
    EXPECT_LE(ink.x1, 150u);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextLayerLineBreaks,
                         ::testing::Values(BreakCase{"WordWrap", UILineBreakModeWordWrap, 3},
                                           BreakCase{"CharacterWrap", UILineBreakModeCharacterWrap, 3},
                                           BreakCase{"Clip", UILineBreakModeClip, 1},
                                           BreakCase{"TailTruncation", UILineBreakModeTailTruncation, 1},
                                           BreakCase{"MiddleTruncation", UILineBreakModeMiddleTruncation, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextLayer, RefusesWhatCannotBeDrawn) {
    UIFont* font = UIFont::fontWithName("Helvetica", 20);
    UITextBitmap b;
    EXPECT_FALSE(UIStringDrawInRect("x", nullptr, CGSizeMake(10, 10), 0, 0, &b));
    EXPECT_FALSE(UIStringDrawInRect("x", font, CGSizeMake(0.5f, 10), 0, 0, &b));
    EXPECT_FALSE(UIStringDrawInRect("x", font, CGSizeMake(10, -1), 0, 0, &b));
    EXPECT_EQ(b.width, 0u);
    // An empty text is a clear bitmap, not a failure.
    ASSERT_TRUE(UIStringDrawInRect("", font, CGSizeMake(10, 10), 0, 0, &b));
    EXPECT_TRUE(inkOf(b).empty());
    // Bytes that are not UTF-8 still draw what is readable.
    ASSERT_TRUE(UIStringDrawInRect(std::string("ok\xff\xfe"), font, CGSizeMake(100, 30), 0, 0, &b));
    EXPECT_FALSE(inkOf(b).empty());
}
