// Schemes, hosts and header names fold the ASCII letters only: UTF-8 bytes
// are never changed or matched across case.
#include <gtest/gtest.h>

#include <string>

#include "net/AsciiCase.h"

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(AsciiCase::lower("HTTPS://Api.Example.ORG:443/Path?Q=A"), "https://api.example.org:443/path?q=a");
    EXPECT_EQ(AsciiCase::lower(""), "");
    // "Ä" in UTF-8 and a Latin-1 byte stay as they are.
    EXPECT_EQ(AsciiCase::lower("\xC3\x84Z\xC4"), "\xC3\x84z\xC4");

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Content-Type", "content-type", true},
        {"ETAG", "etag", true},
        {"", "", true},
        {"Content-Type", "Content-Typ", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
        {"\xC3\x84", "\xC3\xA4", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AsciiCase::equalIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
