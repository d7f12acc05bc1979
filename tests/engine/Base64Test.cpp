/*
 * Tests the engine's base64 decoder against a reference encoder written here. Two entry points are
 * covered: base64Decode, which fills a caller's buffer, sets a length and returns 0 or 1, and
 * base64DecodeAlloc, which returns the decoded length and a buffer the caller frees with
 * std::free. Decoding is checked for padding, skipped whitespace, early stops at "=" and truncated
 * input with its log text. Round trips then cover every length up to 199, on four threads at once,
 * and one text of 16 Mi characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Support/base64.h"
#include "TextureTestSupport.h"


namespace {
// Reference encoder. Each 3 bytes form a 24-bit value split into four 6-bit indices into the
// standard alphabet. A trailing single byte gives two characters and "==", and two trailing bytes
// give three characters and "=". For example, "Man" is 0x4D616E, which splits into 19, 22, 5 and
// 46, giving "TWFu".
std::string encode(const std::vector<uint8_t>& bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    size_t i = 0;
    // Writing the test as i + 2 < size, rather than subtracting from size, keeps it from wrapping
    // around when fewer than three bytes are left.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        s += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    if (bytes.size() - i == 1) s += {a[bytes[i] >> 2], a[(bytes[i] & 3) << 4], '=', '='};
    if (bytes.size() - i == 2) {
        uint32_t v = (bytes[i] << 8) | bytes[i + 1];
        s += {a[v >> 10], a[(v >> 4) & 63], a[(v << 2) & 63], '='};
    }
    return s;
}

// The decoder takes unsigned bytes; this views the string's characters as such without copying
// them.
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

TEST(Base64, DecodesTextWithPaddingSkippedCharactersAndStopsAtThePad) {
    struct Case { std::string in; std::string out; } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFu\nTWE=", "ManMa"},
        {" T W\tF u\r\n", "Man"},
        {"TWE=TWFu", "Ma"},  // everything after the first "=" is ignored
        {"", ""},
        {"====", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The buffer is one byte longer than the input, which is more than any decode needs. The
        // length starts at 99, so a decoder that never writes it is caught.
        std::vector<unsigned char> out(c.in.size() + 1);
        unsigned int length = 99;
        EXPECT_EQ(base64Decode(u(c.in), unsigned(c.in.size()), out.data(), &length), 0);
        EXPECT_EQ(std::string(out.begin(), out.begin() + length), c.out);

        unsigned char* allocated = nullptr;
        // The allocating variant returns the decoded length and hands the buffer to the caller,
        // who frees it here.
        EXPECT_EQ(base64DecodeAlloc(u(c.in), unsigned(c.in.size()), &allocated), int(c.out.size()));
        EXPECT_EQ(std::string(allocated, allocated + c.out.size()), c.out);
        std::free(allocated);
    }
}

TEST(Base64, IncompleteInputReportsTheMissingBits) {
    // bytesBefore is the length base64Decode reports although it fails. For "TWFuT", the full
    // group "TWFu" gives 3 bytes before the lone T.
    struct Case { std::string in; unsigned bytesBefore; const char* log; } cases[] = {
        {"TWF", 0, "base64 encoding incomplete: at least 6 bits truncated"},
        {"TWFuT", 3, "base64 encoding incomplete: at least 18 bits truncated"},
        {"T=", 0, "base64Decode: encoding incomplete: at least 2 bits missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        LogCapture log;
        std::vector<unsigned char> out(8);
        unsigned int length = 99;
        EXPECT_EQ(base64Decode(u(c.in), unsigned(c.in.size()), out.data(), &length), 1);
        EXPECT_EQ(length, c.bytesBefore);
        EXPECT_TRUE(log.contains(c.log));

        // The pointer starts as a non-null sentinel, which shows that the failed call sets it to
        // null itself.
        unsigned char* allocated = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(base64DecodeAlloc(u(c.in), unsigned(c.in.size()), &allocated), 0);
        EXPECT_EQ(allocated, nullptr);
        EXPECT_TRUE(log.contains("Base64Utils: error decoding"));
    }
}

// Every length mod 3 and sizes where a single-precision buffer size would drift;
// the decoder runs on several threads at once since its tables are shared.
TEST(Base64, RoundTripsAnyLengthOnSeveralThreadsAtOnce) {
    // Each worker checks the lengths from `from` up to but not including `to`. The byte pattern
    // depends on the length, and any mismatch clears the worker's own flag, so no two threads
    // write the same value.
    auto roundTrip = [](size_t from, size_t to, bool* ok) {
        for (size_t n = from; n < to; ++n) {
            std::vector<uint8_t> bytes(n);
            for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 31 + n);
            std::string text = encode(bytes);
            unsigned char* out = nullptr;
            int length = base64DecodeAlloc(u(text), unsigned(text.size()), &out);
            if (length != int(n) || (n && !std::equal(bytes.begin(), bytes.end(), out))) *ok = false;
            std::free(out);
        }
    };
    bool ok[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    // Four threads cover lengths 0 to 199, so every remainder mod 3 comes up many times.
    for (int t = 0; t < 4; ++t) threads.emplace_back(roundTrip, size_t(t * 50), size_t(t * 50 + 50), &ok[t]);
    for (auto& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);

    bool large = true;
    // 12582912 bytes encode to 4 / 3 of that, 16777216 = 2^24 characters. That is the size beyond
    // which a float can no longer hold every integer.
    roundTrip(12582912, 12582914, &large);  // 16 Mi characters of text
    EXPECT_TRUE(large);
}
