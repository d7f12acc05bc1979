/*
 * Helpers for the platform server. They compute lower-case hex MD5 digests of bytes, strings or
 * concatenated string lists, and compare hex strings against them. They also give base64 that
 * refuses empty input, map a reply's text to a numeric code, trim long text for logs, and pass
 * query escaping and script URLs to the HTTP and settings layers.
 */
#include "services/vnServerUtils.h"

#include <openssl/evp.h>

#include <memory>

#include "foundation/Base64.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "net/HttpRequest.h"
#include "net/ServerSettings.h"

namespace {
// Two lower-case characters per byte, high nibble first: 0xAB becomes "ab", and a 16-byte MD5
// digest becomes 32 characters.
std::string hexOf(const unsigned char* bytes, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
    return out;
}

// Tested in order; the first that the reply holds decides.
struct ReplyCode {
    const char* text;
    int code;
};
// The first entry whose text appears anywhere in the reply decides the code.
constexpr ReplyCode kReplyCodes[] = {
    {"status=ok;;;", 0},    {"Error::0000001", 1},  {"Error::0000002", 2},  {"Error::0000003", 3},
    {"Error::0000004", 4},  {"Error::0000005", 5},  {"Error::0000006", 6},  {"Error::0000011", 11},
    {"Error::0000012", 12}, {"Error::0000013", 13},
};
}  // namespace

std::string vnServerUtils::convertMD5WithData(const void* bytes, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    static const unsigned char kEmpty = 0;
    // A null pointer is pointed at a static byte so EVP_Digest always gets a valid address; with
    // length zero this is the digest of empty input.
    if (!bytes) bytes = &kEmpty;
    // MD5 is the server's signature scheme, not a security measure of ours.
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_md5(), nullptr) != 1) {
        NSLog("vnServerUtils: MD5 digest failed");
        // On failure the result is an empty string.
        return {};
    }
    return hexOf(digest, digestLength);
}

std::string vnServerUtils::convertMD5WithData(const std::vector<uint8_t>& bytes) {
    return convertMD5WithData(bytes.data(), bytes.size());
}

std::string vnServerUtils::convertMD5WithString(const std::string& text) {
    return convertMD5WithData(text.data(), text.size());
}

std::string vnServerUtils::convertMD5WithArray(const std::vector<std::string>& parts) {
    std::string joined;
    // Parts are joined with no separator, so {"ab", "c"} and {"a", "bc"} give the same digest.
    for (const std::string& part : parts) joined += part;
    return convertMD5WithString(joined);
}

bool vnServerUtils::compareMD5StringWithData(const std::string& hex, const std::vector<uint8_t>& bytes) {
    // An exact string match against the lower-case digest, so upper-case hex never compares equal.
    return hex == convertMD5WithData(bytes);
}

bool vnServerUtils::compareMD5StringWithString(const std::string& hex, const std::string& text) {
    return hex == convertMD5WithString(text);
}

std::optional<std::string> vnServerUtils::encodeBase64WithData(const void* bytes, size_t length) {
    // A null pointer or zero length gives no value rather than an empty string.
    if (!bytes || length == 0) return std::nullopt;
    return ns::base64Encode(static_cast<const uint8_t*>(bytes), length);
}

std::optional<std::string> vnServerUtils::encodeBase64WithData(const std::vector<uint8_t>& bytes) {
    return encodeBase64WithData(bytes.data(), bytes.size());
}

int vnServerUtils::varnelPlatformGetErrorCode(const std::optional<std::string>& reply) {
    NSLogDebug("vnServerUtils: Response handle: %s", reply ? excerptForLog(*reply).c_str() : "(null)");
    // An absent reply returns 0, the same code as the ok marker.
    if (!reply) return 0;
    for (const ReplyCode& entry : kReplyCodes) {
        if (reply->find(entry.text) != std::string::npos) return entry.code;
    }
    // A reply holding none of the known markers returns 1.
    return 1;
}

std::string vnServerUtils::excerptForLog(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    // Back off continuation bytes so the excerpt ends on a whole character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string vnServerUtils::escapeQueryValue(const std::string& value) { return HttpRequest::percentEscape(value); }

std::string vnServerUtils::platformScriptURL(const std::string& script) {
    return ServerSettings::scriptURL(script);
}
