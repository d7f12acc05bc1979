// Points written as "{x, y}" and read back; text of any other form reads as the zero point.
#include <gtest/gtest.h>

#include "foundation/CGGeometryStrings.h"

TEST(GeometryStrings, PointsRoundTripThroughTheirText) {
    struct Case {
        CGPoint point;
        const char* text;
    };
    const Case cases[] = {
        {{160, 240}, "{160, 240}"},
        {{12.5f, -3}, "{12.5, -3}"},
        {{0, 0}, "{0, 0}"},
        {{1024.25f, 0.125f}, "{1024.25, 0.125}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NSStringFromCGPoint(c.point), c.text);
        EXPECT_EQ(CGPointFromString(c.text), c.point) << c.text;
    }
}

TEST(GeometryStrings, TextOfAnotherFormIsTheZeroPoint) {
    for (const char* text : {"", "160, 240", "{160 240}", "{160, }", "{x, 2}", "{1, 2", "(1, 2)"})
        EXPECT_EQ(CGPointFromString(text), CGPointZero) << text;
    EXPECT_EQ(CGPointFromString(" {3,4} "), CGPointMake(3, 4)) << "blanks around the numbers";
}
