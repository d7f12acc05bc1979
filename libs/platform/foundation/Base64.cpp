/*
 * Encodes bytes three at a time into four characters, padding a short final group with '=' and
 * optionally breaking the output into lines.
 */
#include "foundation/Base64.h"

namespace ns {

std::string base64Encode(const uint8_t* bytes, size_t length, size_t lineLength) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Approximate room: four characters per started group plus two per line break. For example, 10
    // bytes give 16 characters.
    out.reserve((length + 2) / 3 * 4 + (lineLength ? length / lineLength * 2 : 0));
    size_t column = 0;
    auto put = [&](char c) {
        // The break is written before the next character, so the output never ends with CRLF. With
        // lineLength 4, three input bytes give exactly 4 characters and no break.
        if (lineLength && column == lineLength) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    for (size_t i = 0; i < length; i += 3) {
        // Packs up to three bytes into 24 bits, leaving missing bytes zero. A single byte
        // therefore yields two characters followed by "==".
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (i + 1 < length) n |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < length) n |= bytes[i + 2];
        put(kAlphabet[(n >> 18) & 63]);
        put(kAlphabet[(n >> 12) & 63]);
        put(i + 1 < length ? kAlphabet[(n >> 6) & 63] : '=');
        put(i + 2 < length ? kAlphabet[n & 63] : '=');
    }
    return out;
}

}  // namespace ns
