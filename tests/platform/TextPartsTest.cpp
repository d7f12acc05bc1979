// Splitting and replacing in the game's plain-text tables and replies: empty
// parts are kept, and an empty separator or pattern leaves the text alone
// instead of looping for ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TextParts.h"

using Parts = std::vector<std::string>;

TEST(TextParts, SplitKeepsEveryPart) {
    struct Case {
        std::string text, separator;
        Parts parts;
    };
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"name;;;x;;;;;;", ";;;", {"name", "x", "", ""}},
        {"no separator", ";;;", {"no separator"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextParts::split(c.text, c.separator), c.parts) << c.text;
    EXPECT_EQ(TextParts::split("user@mail.example", '@'), (Parts{"user", "mail.example"}));
}

TEST(TextParts, ReplaceAllDoesNotSearchTheReplacement) {
    EXPECT_EQ(TextParts::replaceAll("cookie.pvr.ccz", "pvr.ccz", "plist"), "cookie.plist");
    EXPECT_EQ(TextParts::replaceAll("a\tb\t", "\t", ""), "ab");
    EXPECT_EQ(TextParts::replaceAll("$app and $app", "$app", "$app$app"), "$app$app and $app$app");
    EXPECT_EQ(TextParts::replaceAll("abc", "", "x"), "abc");
}
