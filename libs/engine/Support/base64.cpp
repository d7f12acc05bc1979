/*
 * Decodes base64 through a table built at compile time. Bytes outside the alphabet are skipped,
 * decoding stops at the first '=', and every four characters give three bytes. base64Decode writes
 * into the caller's buffer and returns 1 when leftover characters cannot form whole bytes: any
 * leftover without padding, or a single character before padding. base64DecodeAlloc sizes a buffer
 * for the decode, and frees it and returns 0 on such an error.
 */
#include "Support/base64.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "foundation/Log.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 0xFF lies outside the digit range 0 to 63, so it cannot clash with a real value.
constexpr uint8_t kInvalid = 0xFF;

// Built at compile time: nothing is shared or rebuilt between threads.
constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<uint8_t, 256> kDecode = makeDecodeTable();
}  // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength) {
    unsigned int written = 0;
    unsigned int charsInGroup = 0;
    uint32_t accumulator = 0;
    bool sawPadding = false;

    for (unsigned int i = 0; in && i < inLength; ++i) {
        unsigned char c = in[i];
        if (c == '=') {
            sawPadding = true;
            break;
        }
        uint8_t value = kDecode[c];
        // Whitespace, line breaks and any other stray byte are skipped without error.
        if (value == kInvalid) continue;
        // The accumulator holds at most 24 bits before each full group empties it.
        accumulator = (accumulator << 6) | value;
        if (++charsInGroup == 4) {
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            out[written++] = static_cast<unsigned char>(accumulator >> 8);
            out[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            charsInGroup = 0;
        }
    }

    int result = 0;
    if (sawPadding) {
        switch (charsInGroup) {
            // Example: three characters and then '=' give 18 bits. Shifting right by 10 and by 2
            // yields two bytes and drops the 2 leftover bits.
            case 3:  // 18 bits: two whole bytes
                out[written++] = static_cast<unsigned char>(accumulator >> 10);
                out[written++] = static_cast<unsigned char>(accumulator >> 2);
                break;
            case 2:  // 12 bits: one whole byte
                out[written++] = static_cast<unsigned char>(accumulator >> 4);
                break;
            case 1:
                NSLog("base64Decode: encoding incomplete: at least 2 bits missing");
                result = 1;
                break;
            default:
                break;
        }
    } else if (charsInGroup > 0) {
        // Example: two trailing characters without '=' report 12 bits truncated and write no byte
        // for them; the bytes written before still count.
        NSLog("base64 encoding incomplete: at least %d bits truncated", int(4 - charsInGroup) * 6);
        result = 1;
    }
    if (outLength) *outLength = written;
    return result;
}

int base64DecodeAlloc(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    // Whole groups give 3 bytes per 4 characters and a partial group fewer, so
    // this bound holds whatever is skipped; +1 keeps the allocation non-empty.
    size_t capacity = size_t(inLength) * 3 / 4 + 1;
    *out = static_cast<unsigned char*>(std::malloc(capacity));
    if (!*out) return 0;
    unsigned int length = 0;
    // Only a result above 0 is a failure, so padding after two or three characters is accepted.
    if (base64Decode(in, inLength, *out, &length) > 0) {
        NSLog("Base64Utils: error decoding");
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(length);
}
