// The picture helpers and the tinted view, checked by reading back the pixels
// of the pictures they draw: where the scaled picture lands, the rotated
// canvas, the stamped text (ASCII and not), and the tint's overlay blend.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "foundation/Log.h"
#include "foundation/NSObject.h"
#include "image/UIImage.h"
#include "ui/QFTintedImageView.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "ui/UIImageQFExtensions.h"

namespace {

// Signed ints rather than bytes, so the channel differences in near() can go negative without
// wrapping.
struct RGBA {
    int r, g, b, a;
};
constexpr RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kClear{0, 0, 0, 0};

std::string show(RGBA c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// A picture whose pixel (x, y) (top row first) is colour(x, y).
template <class F> UIImage* picture(uint32_t w, uint32_t h, F colour, float scale = 1.0f) {
    ::CGImage img;
    img.width = w;
    img.height = h;
    // Each pixel is four bytes in R, G, B, A order, with alpha last, and rows run from the top;
    // at() reads the bytes back in the same layout.
    img.alphaInfo = kCGImageAlphaLast;
    // The multiply is done in size_t, so a large width times height cannot overflow 32 bits.
    img.pixels.resize(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            RGBA c = colour(x, y);
            uint8_t* p = &img.pixels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        }
    // The scale lets a test build a high-density picture; the pixel buffer is moved into the
    // image.
    return UIImage::imageWithCGImage(std::move(img), scale);
}

// Four vertical stripes of equal width: red, green, blue, white.
UIImage* stripes(uint32_t w, uint32_t h) {
    // x * 4 / w maps a column to a stripe index; with w = 200, x = 49 gives 196 / 200 = 0 (red), x
    // = 50 gives 1 (green), and x = 199 gives 3 (white).
    return picture(w, h, [w](uint32_t x, uint32_t) {
        const RGBA order[] = {kRed, kGreen, kBlue, kWhite};
        return order[x * 4 / w];
    });
}

RGBA at(const UIImage* image, int x, int y) {
    const ::CGImage& img = image->CGImage();
    // Indexes the same row-major, four-bytes-per-pixel layout that picture() writes.
    const uint8_t* p = &img.pixels[(size_t(y) * img.width + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Every channel must be within the tolerance on its own; expectProbes allows 2 to cover rounding
// when a picture is resampled.
bool near(RGBA a, RGBA b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

struct Probe {
    int x, y;
    RGBA colour;
};

void expectProbes(const UIImage* image, const std::vector<Probe>& probes, const std::string& what) {
    for (const Probe& p : probes)
        EXPECT_TRUE(near(at(image, p.x, p.y), p.colour, 2))
            << what << " at (" << p.x << ", " << p.y << "): " << show(at(image, p.x, p.y)) << " wanted "
            << show(p.colour);
}


}  // namespace

// The fixture only provides a pool, so the pictures each test autoreleases are freed when that
// test ends.
class UIHelpersImage : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
};

// --- scaling

TEST_F(UIHelpersImage, ScalingPlacesThePictureOnACanvasOfTheTargetSize) {
    UIImage* wide = stripes(200, 100);  // stripes 50 wide
    // Worked numbers for the 200 x 100 source: proportional scaling takes min(100/200, 100/100) =
    // 0.5, giving 100 x 50 centred at y = 25, so the probes at rows 23 and 27 sit on either side
    // of the edge; the tall minimum size takes max(200/200, 200/100) = 2, so column 104 reads
    // source column (104 + 100) / 2 = 102, which is blue, and column 96 reads 98, which is green;
    // stretching to a width of 50 makes each stripe 12.5 wide.
    struct Case {
        const char* name;
        UIImage* (*op)(const UIImage*, CGSize);
        CGSize target;
        std::vector<Probe> probes;
    } cases[] = {
        // Drawn at (0, 25, 100, 50): stripes 25 wide, transparent above and below.
        {"proportionally", UIImageQF::imageByScalingProportionallyToSize, {100, 100},
         {{12, 50, kRed}, {37, 50, kGreen}, {62, 50, kBlue}, {87, 50, kWhite}, {50, 10, kClear}, {50, 23, kClear},
          {50, 27, kBlue}, {50, 72, kBlue}, {50, 76, kClear}, {50, 90, kClear}}},
        // Drawn at (-50, 0, 200, 100): the middle two stripes fill it.
        {"to minimum size", UIImageQF::imageByScalingProportionallyToMinimumSize, {100, 100},
         {{25, 0, kGreen}, {25, 99, kGreen}, {75, 0, kBlue}, {75, 99, kBlue}, {2, 50, kGreen}, {97, 50, kBlue}}},
        // Taller than wide: scaled by 2 to 400 x 200 at (-100, 0): the middle stripes again.
        {"to a tall minimum size", UIImageQF::imageByScalingProportionallyToMinimumSize, {200, 200},
         {{50, 100, kGreen}, {150, 100, kBlue}, {104, 0, kBlue}, {96, 199, kGreen}}},
        {"stretched", UIImageQF::imageByScalingToSize, {50, 200},
         {{6, 0, kRed}, {18, 100, kGreen}, {31, 150, kBlue}, {43, 199, kWhite}}},
        {"same size unscaled", UIImageQF::imageByScalingProportionallyToMinimumSize, {200, 100},
         {{0, 0, kRed}, {49, 99, kRed}, {50, 0, kGreen}, {100, 50, kBlue}, {199, 99, kWhite}}},
    };
    for (const Case& c : cases) {
        UIImage* scaled = c.op(wide, c.target);
        ASSERT_NE(scaled, nullptr) << c.name;
        // Whatever the scaling mode, the result canvas always has exactly the target size in
        // pixels.
        EXPECT_EQ(scaled->CGImage().width, uint32_t(c.target.width)) << c.name;
        EXPECT_EQ(scaled->CGImage().height, uint32_t(c.target.height)) << c.name;
        expectProbes(scaled, c.probes, c.name);
    }
    EXPECT_TRUE(near(at(wide, 0, 0), kRed, 0)) << "the source is unchanged";
}

TEST_F(UIHelpersImage, ScalingToNothingLogsAndAnswersNil) {
    UIImage* wide = stripes(200, 100);
    // A zero, a negative and a NaN dimension are each rejected by all three scalers.
    for (CGSize target : {CGSizeMake(0, 10), CGSizeMake(10, -1), CGSizeMake(NAN, 10)}) {
        LogCapture log;
        EXPECT_EQ(UIImageQF::imageByScalingToSize(wide, target), nullptr);
        EXPECT_EQ(UIImageQF::imageByScalingProportionallyToSize(wide, target), nullptr);
        EXPECT_EQ(UIImageQF::imageByScalingProportionallyToMinimumSize(wide, target), nullptr);
        int said = 0;
        // Exactly three matching lines means each refused call logged once.
        for (const std::string& l : log.lines) said += l == "could not scale image";
        EXPECT_EQ(said, 3) << target.width << " x " << target.height;
    }
    EXPECT_EQ(UIImageQF::imageByScalingToSize(nullptr, CGSizeMake(10, 10)), nullptr);
}

// --- crop

TEST_F(UIHelpersImage, CropTakesWholePixelsInsideThePicture) {
    UIImage* wide = stripes(200, 100);
    // Crop rectangles are in pixels: 49.5..50.5 by 0.2..1.2 widens outward to 49..51 by 0..2,
    // giving a 2 x 2 red-and-green result; 180..230 by 90..140 is clipped to the 200 x 100
    // picture, giving 20 x 10; a size of (-20, -5) at (60, 15) is normalised to (40, 10, 20, 5),
    // the same rectangle as the "inside" case.
    struct Case {
        const char* name;
        CGRect rect;
        uint32_t width, height;
        std::vector<Probe> probes;
    } cases[] = {
        {"inside", {{40, 10}, {20, 5}}, 20, 5, {{0, 0, kRed}, {9, 4, kRed}, {10, 0, kGreen}, {19, 4, kGreen}}},
        {"fractions widen outwards", {{49.5f, 0.2f}, {1, 1}}, 2, 2, {{0, 0, kRed}, {1, 1, kGreen}}},
        {"cut at the edge", {{180, 90}, {50, 50}}, 20, 10, {{0, 0, kWhite}, {19, 9, kWhite}}},
        {"negative size is the same rectangle", {{60, 15}, {-20, -5}}, 20, 5, {{0, 0, kRed}, {10, 0, kGreen}}},
    };
    for (const Case& c : cases) {
        UIImage* part = UIImageQF::imageAtRect(wide, c.rect);
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_EQ(part->CGImage().width, c.width) << c.name;
        EXPECT_EQ(part->CGImage().height, c.height) << c.name;
        expectProbes(part, c.probes, c.name);
    }
    // A rectangle wholly past the right or bottom edge, one of zero width, or one with a NaN
    // origin or infinite width each yields nil instead of a picture.
    for (CGRect outside : {CGRectMake(300, 0, 10, 10), CGRectMake(0, 100, 10, 10), CGRectMake(10, 10, 0, 5),
                           CGRectMake(NAN, 0, 10, 10), CGRectMake(0, 0, INFINITY, 10)})
        EXPECT_EQ(UIImageQF::imageAtRect(wide, outside), nullptr);
}

TEST_F(UIHelpersImage, CropWorksInPixelsOfAHighDensityPicture) {
    // The picture is 40 x 20 pixels at scale 2, so red covers pixel columns 0..19.
    UIImage* hd = picture(40, 20, [](uint32_t x, uint32_t) { return x < 20 ? kRed : kBlue; }, 2.0f);
    // The rectangle is read in pixels, not points: columns 15..24 give a result 10 wide, with red
    // at its column 4 (source column 19) and blue at its column 5 (source column 20), and the
    // result has scale 1.
    UIImage* part = UIImageQF::imageAtRect(hd, CGRectMake(15, 0, 10, 20));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->CGImage().width, 10u);
    EXPECT_EQ(part->scale(), 1.0f);
    expectProbes(part, {{4, 0, kRed}, {5, 19, kBlue}}, "hd crop");
}

// --- rotation

TEST_F(UIHelpersImage, RotationTurnsClockwiseOnACanvasOfTheTurnedSize) {
    // Left half red, right half blue.
    UIImage* halves = picture(100, 50, [](uint32_t x, uint32_t) { return x < 50 ? kRed : kBlue; });
    // Clockwise turning sends the red left half to the top at 90 degrees, to the bottom at -90
    // degrees and to the right at 180 degrees; a quarter turn swaps the canvas to 50 x 100.
    struct Case {
        const char* name;
        UIImage* image;
        uint32_t width, height;
        std::vector<Probe> probes;
    } cases[] = {
        {"90 degrees", UIImageQF::imageRotatedByDegrees(halves, 90), 50, 100, {{25, 10, kRed}, {25, 90, kBlue}}},
        {"-90 degrees", UIImageQF::imageRotatedByDegrees(halves, -90), 50, 100, {{25, 10, kBlue}, {25, 90, kRed}}},
        {"pi / 2 radians", UIImageQF::imageRotatedByRadians(halves, float(std::numbers::pi / 2)), 50, 100,
         {{25, 10, kRed}, {25, 90, kBlue}}},
        {"180 degrees", UIImageQF::imageRotatedByDegrees(halves, 180), 100, 50, {{10, 25, kBlue}, {90, 25, kRed}}},
        {"0 degrees", UIImageQF::imageRotatedByDegrees(halves, 0), 100, 50, {{0, 0, kRed}, {99, 49, kBlue}}},
        // 150 x sqrt(2) / 2 = 106.07 on each side; the corners stay empty.
        {"45 degrees", UIImageQF::imageRotatedByDegrees(halves, 45), 107, 107,
         {{53, 53, kBlue}, {40, 40, kRed}, {2, 2, kClear}, {104, 104, kClear}, {104, 2, kClear}}},
    };
    // Every rotation must produce a picture whose size is the bounding box of the turned source.
    for (const Case& c : cases) {
        ASSERT_NE(c.image, nullptr) << c.name;
        EXPECT_EQ(c.image->CGImage().width, c.width) << c.name;
        EXPECT_EQ(c.image->CGImage().height, c.height) << c.name;
        expectProbes(c.image, c.probes, c.name);
    }
}

// --- text stamp

namespace {
// Pixels where red ink lies on the black picture.
std::vector<CGPoint> redInk(const UIImage* image) {
    // Collects every pixel with red of at least 60 and no green or blue; any pixel that is not
    // opaque red-on-black fails the test.
    std::vector<CGPoint> ink;
    const ::CGImage& img = image->CGImage();
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            RGBA c = at(image, int(x), int(y));
            if (c.r >= 60 && c.g == 0 && c.b == 0) ink.push_back(CGPointMake(float(x), float(y)));
            EXPECT_TRUE(c.g == 0 && c.b == 0 && c.a == 255) << "only red on black at " << x << ", " << y;
            // Stops at the first bad pixel so that a wrong picture reports one failure instead of
            // thousands.
            if (c.g != 0 || c.b != 0 || c.a != 255) return ink;
        }
    return ink;
}
}  // namespace

TEST_F(UIHelpersImage, AddTextStampsRedTextDownToTheRightFromItsBaselineStart) {
    UIImage* black = picture(320, 480, [](uint32_t, uint32_t) { return RGBA{0, 0, 0, 255}; });
    // The start lies 390 above the bottom edge: row 480 - 390 = 90 from the top.
    const float startX = 60, startY = 480 - 390;
    // Covers plain ASCII, multibyte UTF-8 and bytes that are not valid UTF-8 (0xC3 followed by
    // '('); each must still draw some red ink and nothing else.
    for (const std::string& text : {std::string("Hello cookie"), std::string("Grüße ✓ 日本 Ω"),
                                   std::string("\xC3(bad)")}) {
        UIImage* stamped = UIImageQF::addText(black, text);
        ASSERT_NE(stamped, nullptr) << text;
        EXPECT_EQ(stamped->CGImage().width, 320u);
        EXPECT_EQ(stamped->CGImage().height, 480u);
        std::vector<CGPoint> ink = redInk(stamped);
        EXPECT_GT(ink.size(), 20u) << "no red ink for \"" << text << "\"";
        float furthest = 0;
        for (CGPoint p : ink) {
            // Rotates each ink pixel into baseline coordinates: along is the distance down-right
            // from the start, and up is the distance toward the top-right; for example, pixel (70,
            // 100) gives dx = dy = 10, so along = 14.1 and up = 0, a point on the baseline.
            const float along = ((p.x - startX) + (p.y - startY)) / std::sqrt(2.0f);  // down the baseline
            const float up = ((p.x - startX) - (p.y - startY)) / std::sqrt(2.0f);     // glyph height above it
            EXPECT_GE(along, -2.0f) << text << ": ink before the start at " << p.x << ", " << p.y;
            EXPECT_GE(up, -3.0f) << text << ": ink far below the baseline at " << p.x << ", " << p.y;
            EXPECT_LE(up, 9.0f) << text << ": ink far above the baseline at " << p.x << ", " << p.y;
            furthest = std::max(furthest, along);
        }
        // Ink reaching more than 15 along shows that the text runs down the diagonal and is not a
        // blob at the start.
        EXPECT_GT(furthest, 15.0f) << text << ": the line runs along the diagonal";
    }
}

TEST_F(UIHelpersImage, AddTextWithNothingToSayKeepsThePicture) {
    UIImage* black = picture(320, 480, [](uint32_t, uint32_t) { return RGBA{0, 0, 0, 255}; });
    UIImage* same = UIImageQF::addText(black, "");
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(redInk(same).empty());
    // Empty text returns a picture with byte-for-byte the same pixels, and a nil picture returns
    // nil.
    EXPECT_EQ(same->CGImage().pixels, black->CGImage().pixels);
    EXPECT_EQ(UIImageQF::addText(nullptr, "x"), nullptr);
}

// --- tinted view

namespace {
// The view drawn into a fresh picture of its size.
UIImage* render(UIView* view) {
    // Not opaque and at scale 1, so the result has one pixel per point with transparency kept,
    // which matches the probe coordinates.
    UIGraphicsBeginImageContextWithOptions(view->bounds().size, false, 1.0f);
    view->renderInContext(UIGraphicsGetCurrentContext());
    // The picture is taken before the context ends, because it is read from the current context.
    UIImage* out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return out;
}
}  // namespace

TEST_F(UIHelpersImage, TintedViewFillsThePictureShapeAndOverlaysItsShading) {
    // Columns: dark grey, light grey, half-transparent mid grey, transparent.
    UIImage* shading = picture(40, 10, [](uint32_t x, uint32_t) {
        // Dark grey 64 and light grey 191 are about 0.25 and 0.75, so they show the two branches
        // of the overlay formula; mid grey 128 is about 0.5, where 2sb reduces to b.
        if (x < 10) return RGBA{64, 64, 64, 255};
        if (x < 20) return RGBA{191, 191, 191, 255};
        if (x < 30) return RGBA{128, 128, 128, 128};
        return kClear;
    });
    QFTintedImageView* view = QFTintedImageView::viewWithImage(shading);
    // The view's frame takes its picture's size, and the view is not opaque because the picture
    // has transparent columns.
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 40, 10));
    EXPECT_FALSE(view->isOpaque());

    // The global render generation must increase when the tint changes.
    const uint64_t before = UIView::renderGeneration();
    view->setTintColor(UIColor::colorWithRed(1.0f, 0.25f, 0.75f, 1.0f));
    EXPECT_GT(UIView::renderGeneration(), before) << "a new tint asks for a redraw";

    UIImage* drawn = render(view);
    ASSERT_NE(drawn, nullptr);
    // Overlay over the tint b with shading s: b <= 0.5 ? 2sb : 1 - 2(1-s)(1-b).
    // Dark (0.25): (1, 0.125, 0.625); light (0.75): (1, 0.375, 0.875); mid grey
    // leaves the tint as it is, at the picture's alpha.
    expectProbes(drawn,
                 {{5, 5, {255, 32, 159, 255}},
                  {15, 5, {255, 96, 223, 255}},
                  {25, 5, {255, 64, 191, 128}},
                  {35, 5, kClear}},
                 "tinted");
}

TEST_F(UIHelpersImage, TintedViewWithoutTintDrawsThePictureAndWithoutPictureNothing) {
    UIImage* shading = picture(4, 4, [](uint32_t, uint32_t) { return RGBA{10, 200, 30, 255}; });
    QFTintedImageView* plain = QFTintedImageView::viewWithImage(shading);
    // With no tint set, the picture is drawn exactly as it is.
    expectProbes(render(plain), {{1, 1, {10, 200, 30, 255}}}, "untinted");

    QFTintedImageView* empty = QFTintedImageView::viewWithImage(nullptr);
    // Without a picture the frame is zero, so it is set by hand; the result stays clear even with
    // a tint.
    EXPECT_EQ(empty->frame(), CGRectZero);
    empty->setFrame(CGRectMake(0, 0, 4, 4));
    empty->setTintColor(UIColor::redColor());
    expectProbes(render(empty), {{1, 1, kClear}}, "no picture");

    // A new picture is used by the next drawing.
    empty->setImage(shading);
    // The red tint (1, 0, 0) overlaid with shading (10, 200, 30): red has b = 1, so 1 - 2(1 -
    // s)(0) = 1, while green and blue have b = 0, so 2s * 0 = 0; the result is pure opaque red.
    expectProbes(render(empty), {{1, 1, {255, 0, 0, 255}}}, "red overlaid with green-ish shading");
}
