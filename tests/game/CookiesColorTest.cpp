// The dough colour value: the channel rule over a colour table entry (with and
// without the baking shift), and the accessors of the colour object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "ui/CookiesColor.h"

namespace {

// Channels go in as any PlistValue kind, so cases can mix doubles, integers and strings under the
// three channel keys.
PlistValue entry(PlistValue red, PlistValue green, PlistValue blue) {
    PlistValue e;
    e.set("redChannel", std::move(red));
    e.set("greenChannel", std::move(green));
    e.set("blueChannel", std::move(blue));
    return e;
}

// Comparing text makes a failing case print its channels as numbers.
std::string show(ccColor3B c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

struct ColourCase {
    const char* name;
    PlistValue entry;
    ccColor3B temperature;
    ccColor3B expected;
};

}  // namespace

TEST(CookiesColorRule, ChannelsAreTheLowByteOfTheTruncatedSum) {
    const float inf = std::numeric_limits<float>::infinity();
    // Traced: 250 + 10 = 260 keeps its low byte 4; -1.0 truncates to -1, low byte 255; -300 + 50 =
    // -250 gives 6; the string "12.7" reads 12 and "abc" 0; infinity, NaN and 1e30 + 7 fit no
    // integer and give 0.
    const ColourCase cases[] = {
        {"fractions truncate", entry(200.9, 100.5, 0.2), {0, 0, 0}, {200, 100, 0}},
        {"temperature added before truncating", entry(200.9, 100.5, 0.2), {10, 20, 30}, {210, 120, 30}},
        {"sum past 255 wraps", entry(250.0, 255.0, 255.99), {10, 1, 0}, {4, 0, 255}},
        {"negative values truncate toward zero", entry(-0.9, -1.0, -257.5), {0, 0, 0}, {0, 255, 255}},
        {"negative entry plus temperature", entry(-20.0, -300.0, -1.5), {30, 50, 1}, {10, 6, 0}},
        {"integers and numeric strings", entry(300, "12.7", "abc"), {0, 0, 0}, {44, 12, 0}},
        {"no integer holds it: 0", entry(double(inf), std::nan(""), 1e30), {0, 0, 7}, {0, 0, 0}},
        {"missing keys read 0", PlistValue(), {1, 2, 3}, {1, 2, 3}},
        {"not a dictionary", PlistValue("red"), {0, 0, 0}, {0, 0, 0}},
    };
    for (const ColourCase& c : cases) {
        EXPECT_EQ(show(CookiesColor::colorForEntry(c.entry, c.temperature)), show(c.expected)) << c.name;
    }
}

// -16777215 is ...FF000001 in two's complement, so its low byte is 1; 9.3e18 is past the largest
// 64-bit integer, about 9.22e18, so it falls under the 0 rule.
TEST(CookiesColorRule, LowByteOfLargeButHoldableValues) {
    EXPECT_EQ(CookiesColor::lowByteOf(1099511627776.0f), 0);        // 2^40
    EXPECT_EQ(CookiesColor::lowByteOf(-1099511627776.0f), 0);
    EXPECT_EQ(CookiesColor::lowByteOf(16777217.0f), 0);             // rounds to 2^24 as a float
    EXPECT_EQ(CookiesColor::lowByteOf(16777215.0f), 255);           // 2^24 - 1
    EXPECT_EQ(CookiesColor::lowByteOf(-16777215.0f), 1);
    EXPECT_EQ(CookiesColor::lowByteOf(9.3e18f), 0) << "beyond a 64-bit integer";
    EXPECT_EQ(CookiesColor::lowByteOf(-9.3e18f), 0);
}

TEST(CookiesColorObject, StartsBlackWithDoughZeroAndKeepsTheIdItWasGiven) {
    // The pool gives any autoreleased objects made here a scope that ends with the test.
    NSAutoreleasePool pool;
    auto* fresh = new CookiesColor();
    ASSERT_TRUE(fresh->init());
    EXPECT_EQ(show(fresh->color()), show({0, 0, 0}));
    EXPECT_EQ(fresh->doughId(), 0);

    // An id the catalogue cannot answer (no game, or no such entry): black, or the temperature alone.
    fresh->setColorWithDoughId(9999);
    // The id is kept even when the catalogue has no entry for it; the colour is then the
    // temperature alone, black when none is given.
    EXPECT_EQ(fresh->doughId(), 9999);
    EXPECT_EQ(show(fresh->color()), show({0, 0, 0}));
    fresh->setColorWithDoughId(-4, ccColor3B{5, 6, 7});
    EXPECT_EQ(fresh->doughId(), -4);
    EXPECT_EQ(show(fresh->color()), show({5, 6, 7}));
    fresh->release();

    auto* withTemperature = new CookiesColor();
    // initWithDoughId takes the temperature as well and follows the same rule for an unknown id.
    ASSERT_TRUE(withTemperature->initWithDoughId(12345, ccColor3B{9, 8, 7}));
    EXPECT_EQ(withTemperature->doughId(), 12345);
    EXPECT_EQ(show(withTemperature->color()), show({9, 8, 7}));
    withTemperature->release();
}
