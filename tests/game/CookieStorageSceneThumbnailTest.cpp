// A cookie box picture made to fit its button: the drawn part of the cookie's
// picture, wherever it stands and whatever its proportions, ends up centred
// in the button's picture at three quarters of its width, proportions kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "scenes/CookieThumbnail.h"

namespace {

CGImage transparent(int w, int h) {
    CGImage image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.alphaInfo = kCGImageAlphaLast;
    image.pixels.assign(size_t(w) * h * 4, 0);
    return image;
}

void paint(CGImage& image, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
            p[0] = 120, p[1] = 70, p[2] = 30, p[3] = 255;
        }
}

struct Bounds {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < 0: nothing drawn
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Bounds drawn(const CGImage& image) {
    Bounds b{int(image.width), int(image.height), -1, -1};
    for (int y = 0; y < int(image.height); ++y)
        for (int x = 0; x < int(image.width); ++x)
            if (image.pixels[(size_t(y) * image.width + x) * 4 + 3] > 0) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(CookieThumbnail, TheDrawnPartIsCentredAtThreeQuartersOfTheButtonWidth) {
    struct Case {
        const char* name;
        int pictureW, pictureH;       // the picture the cookie was drawn in
        int x, y, w, h;               // where the cookie lies in it
        int buttonW, buttonH;         // the button's picture
        int wantW, wantH;             // the cookie's size in the result
    };
    const Case cases[] = {
        {"window-sized frosting picture, phone", 320, 480, 100, 150, 120, 120, 100, 130, 75, 75},
        {"cookie in a corner, tablet", 768, 1024, 0, 0, 200, 200, 180, 240, 135, 135},
        {"picture smaller than the button", 40, 40, 5, 10, 20, 20, 100, 130, 75, 75},
        {"wide cookie keeps its proportions", 300, 300, 0, 100, 200, 100, 100, 130, 75, 38},
        {"tall cookie keeps its proportions", 300, 300, 100, 0, 100, 200, 100, 130, 38, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGImage picture = transparent(c.pictureW, c.pictureH);
        paint(picture, c.x, c.y, c.w, c.h);
        CGImage out = CookieThumbnail::fit(picture, c.buttonW, c.buttonH);
        ASSERT_EQ(int(out.width), c.buttonW);
        ASSERT_EQ(int(out.height), c.buttonH);
        ASSERT_TRUE(out.isComplete());
        Bounds b = drawn(out);
        ASSERT_GE(b.right, 0) << "the cookie was lost";
        EXPECT_NEAR(b.width(), c.wantW, 1);
        EXPECT_NEAR(b.height(), c.wantH, 1);
        EXPECT_NEAR(b.left + b.width() / 2.0, c.buttonW / 2.0, 1.0) << "not centred across";
        EXPECT_NEAR(b.top + b.height() / 2.0, c.buttonH / 2.0, 1.0) << "not centred up and down";
        // Inside, the cookie keeps its colour.
        const uint8_t* mid = &out.pixels[(size_t(b.top + b.height() / 2) * out.width + b.left + b.width() / 2) * 4];
        EXPECT_EQ(mid[0], 120);
        EXPECT_EQ(mid[3], 255);
    }
}

TEST(CookieThumbnail, NothingDrawnOrNoPictureGivesATransparentPicture) {
    CGImage empty = CookieThumbnail::fit(transparent(50, 50), 100, 130);
    ASSERT_TRUE(empty.isComplete());
    EXPECT_LT(drawn(empty).right, 0);
    CGImage broken = CookieThumbnail::fit(CGImage{}, 100, 130);
    ASSERT_TRUE(broken.isComplete());
    EXPECT_LT(drawn(broken).right, 0);
}

}  // namespace
