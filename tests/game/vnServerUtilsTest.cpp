// The conventions every platform client shares: reply codes, digests, Base64
// and the escaping of query values.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "Support/base64.h"
#include "services/vnServerUtils.h"

namespace {

TEST(vnServerUtilsTest, ReplyCodesFollowTheTableFirstMatchWinning) {
    struct Case {
        std::optional<std::string> reply;
        int code;
    };
    // No reply, or status=ok;;; anywhere, gives 0 whatever errors appear. Codes 2 to 6 and 11 to
    // 13 come back as themselves. Error 1, any other number, a lower-case prefix and other text
    // all give 1. When two errors appear, the one that comes first in the table wins.
    const Case cases[] = {
        {std::nullopt, 0},
        {"status=ok;;;", 0},
        {"status=ok;;;\nconfig=1;;;", 0},
        {"name=x;;;status=ok;;;", 0},
        {"status=ok;;;Error::0000003", 0},  // the status is tested before any error
        {"Error::0000003\nstatus=ok;;;", 0},
        {"status=ok", 1},  // without ";;;" it is no success
        {"", 1},
        {"<html>Bad Gateway</html>", 1},
        {"Error::0000001", 1},
        {"Error::0000002", 2},
        {"Error::0000003", 3},
        {"Error::0000004", 4},
        {"Error::0000005", 5},
        {"Error::0000006", 6},
        {"Error::0000007", 1},
        {"Error::0000010", 1},
        {"Error::0000011", 11},
        {"Error::0000012", 12},
        {"Error::0000013", 13},
        {"Error::0000014", 1},
        {"Error::0000099", 1},
        {"Error::0000013 Error::0000002", 2},  // table order, not text order
        {"error::0000002", 1},
    };
    for (const Case& c : cases) {
        // The quotes set an empty reply apart from a missing one in the trace.
        SCOPED_TRACE(c.reply ? "\"" + *c.reply + "\"" : std::string("nil"));
        EXPECT_EQ(vnServerUtils::varnelPlatformGetErrorCode(c.reply), c.code);
    }
}

TEST(vnServerUtilsTest, TheReplyIsLoggedBeforeItIsRated) {
    LogCapture log;
    vnServerUtils::varnelPlatformGetErrorCode(std::string("Error::0000005"));
    vnServerUtils::varnelPlatformGetErrorCode(std::nullopt);
    EXPECT_TRUE(log.has("vnServerUtils: Response handle: Error::0000005"));
    // A missing reply is logged as (null).
    EXPECT_TRUE(log.has("vnServerUtils: Response handle: (null)"));
}

TEST(vnServerUtilsTest, OnlyTheBeginningOfALongReplyIsLoggedAndItIsStillRatedWhole) {
    LogCapture log;
    // 300000 x characters plus the 12 of status=ok;;; make 300012 bytes, the size the excerpt
    // reports. The status at the very end still rates 0.
    const std::string reply = std::string(300000, 'x') + "status=ok;;;";
    EXPECT_EQ(vnServerUtils::varnelPlatformGetErrorCode(reply), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    // Only one line is logged, and it stays short.
    EXPECT_LT(log.lines[0].size(), 400u);
    EXPECT_NE(log.lines[0].find("... (300012 bytes)"), std::string::npos) << log.lines[0];
}

TEST(vnServerUtilsTest, ALogExcerptIsTheWholeShortTextElseWholeCharactersAndTheSize) {
    struct Case {
        std::string text;
        size_t limit;
        std::string excerpt;
    };
    // The limit counts bytes. The text is cut back to the last whole UTF-8 character that fits,
    // then "... (N bytes)" with the total size is added. With limit 2, "a" plus a two-byte
    // character keeps only a, and limit 4 on two three-byte characters keeps one. Text within the
    // limit comes back whole, with no suffix.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc... (4 bytes)"},
        {"a\xC3\xA9" "b", 2, "a... (4 bytes)"},  // never half of the two bytes of an e-acute
        {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC... (6 bytes)"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vnServerUtils::excerptForLog(c.text, c.limit), c.excerpt);
    }
}

TEST(vnServerUtilsTest, MD5DigestsAreLowerCaseHexOfTheBytes) {
    struct Case {
        std::string text;
        std::string hex;
    };
    const Case known[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    // Each text is digested both as a string and as its bytes, and both must give the same
    // lower-case hex.
    for (const Case& c : known) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vnServerUtils::convertMD5WithString(c.text), c.hex);
        EXPECT_EQ(vnServerUtils::convertMD5WithData(std::vector<uint8_t>(c.text.begin(), c.text.end())), c.hex);
    }

    // Every UTF-8 byte of a non-ASCII text is digested, and so are zero bytes.
    EXPECT_EQ(vnServerUtils::convertMD5WithString("caf\xC3\xA9"),
              vnServerUtils::convertMD5WithData(std::vector<uint8_t>{'c', 'a', 'f', 0xC3, 0xA9}));
    // Dropping the last byte changes the digest, so no byte is lost in the conversion.
    EXPECT_NE(vnServerUtils::convertMD5WithString("caf\xC3\xA9"), vnServerUtils::convertMD5WithString("caf\xC3"));
    // Two zero bytes give a different digest from no bytes, so data does not stop at a zero byte.
    EXPECT_NE(vnServerUtils::convertMD5WithData(std::vector<uint8_t>{0, 0}), vnServerUtils::convertMD5WithString(""));
}

TEST(vnServerUtilsTest, AnArrayIsDigestedJoinedWithNothingBetween) {
    EXPECT_EQ(vnServerUtils::convertMD5WithArray({"a", "bc"}), vnServerUtils::convertMD5WithString("abc"));
    EXPECT_EQ(vnServerUtils::convertMD5WithArray({"ab", "", "c"}), vnServerUtils::convertMD5WithString("abc"));
    // An empty array gives the digest of the empty text.
    EXPECT_EQ(vnServerUtils::convertMD5WithArray({}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(vnServerUtilsTest, ComparingADigestIsExact) {
    const std::vector<uint8_t> abc{'a', 'b', 'c'};
    struct Case {
        std::string hex;
        bool matches;
    };
    // Only the exact lower-case 32-digit digest matches. Upper case, one digit short, a trailing
    // space and empty text all fail, for both string and data.
    const Case cases[] = {
        {"900150983cd24fb0d6963f7d28e17f72", true},
        {"900150983CD24FB0D6963F7D28E17F72", false},
        {"900150983cd24fb0d6963f7d28e17f7", false},
        {"900150983cd24fb0d6963f7d28e17f72 ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(vnServerUtils::compareMD5StringWithString(c.hex, "abc"), c.matches);
        EXPECT_EQ(vnServerUtils::compareMD5StringWithData(c.hex, abc), c.matches);
    }
}

TEST(vnServerUtilsTest, Base64IsStandardWithPaddingAndNothingForNoBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<std::string> text;
    };
    // No bytes gives no text at all, not an empty string. One byte pads with ==, two bytes with =,
    // and three bytes need no padding.
    const Case cases[] = {
        {{}, std::nullopt},
        {{'M'}, "TQ=="},
        {{'M', 'a'}, "TWE="},
        {{'M', 'a', 'n'}, "TWFu"},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
        {{0xFB, 0xFF}, "+/8="},  // the standard alphabet, not the URL one
        {{0x00}, "AA=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("nil"));
        EXPECT_EQ(vnServerUtils::encodeBase64WithData(c.bytes), c.text);
    }
}

TEST(vnServerUtilsTest, LongBase64HasNoLineBreaksAndDecodesBack) {
    std::vector<uint8_t> bytes(301);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    std::optional<std::string> text = vnServerUtils::encodeBase64WithData(bytes);
    ASSERT_TRUE(text);
    // 301 bytes are 100 full groups of three plus one leftover byte. That leftover is padded into
    // a 101st group, and 101 × 4 = 404 characters.
    EXPECT_EQ(text->size(), 404u);
    EXPECT_EQ(text->find('\n'), std::string::npos);

    // Decoded output is always shorter than its Base64 text, so a buffer of the text's length is
    // enough.
    std::vector<unsigned char> back(text->size());
    unsigned int length = 0;
    ASSERT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(text->data()), text->size(), back.data(), &length),
              0);
    back.resize(length);
    EXPECT_EQ(back, bytes);
}

TEST(vnServerUtilsTest, QueryValuesAreEscapedSoTheyCannotChangeTheFields) {
    struct Case {
        std::string value;
        std::string escaped;
    };
    // Letters, digits and - _ . ~ pass unchanged. Every other byte, including each byte of a UTF-8
    // character, becomes % followed by two upper-case hex digits.
    const Case cases[] = {
        {"com.example.app", "com.example.app"},
        {"A-Z_0.9~", "A-Z_0.9~"},
        {"a&b@c.d", "a%26b%40c.d"},
        {"a b@c.d", "a%20b%40c.d"},
        {"x=y?z#w", "x%3Dy%3Fz%23w"},
        {"1+1", "1%2B1"},
        {"100%", "100%25"},
        {"line\nbreak", "line%0Abreak"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vnServerUtils::escapeQueryValue(c.value), c.escaped);
    }
}

}  // namespace
