#pragma once
// What every client of the platform server shares: the MD5 and Base64 helpers,
// the reply-code parser and the escaping of query values.
//
// A reply is plain text; "status=ok;;;" anywhere means success (code 0), else
// the first known "Error::000000N" text decides, and anything else is code 1.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class vnServerUtils {
public:
    vnServerUtils() = delete;

    // 32 lower-case hexadecimal digits, byte 0 first.
    static std::string convertMD5WithData(const void* bytes, size_t length);
    static std::string convertMD5WithData(const std::vector<uint8_t>& bytes);
    // The digest of the string's UTF-8 bytes.
    static std::string convertMD5WithString(const std::string& text);
    // The strings joined with nothing between them, then digested.
    static std::string convertMD5WithArray(const std::vector<std::string>& parts);

    // Exact, character for character (upper-case hex never matches).
    static bool compareMD5StringWithData(const std::string& hex, const std::vector<uint8_t>& bytes);
    static bool compareMD5StringWithString(const std::string& hex, const std::string& text);

    // Standard alphabet, "=" padding, no line breaks; nothing for empty input.
    static std::optional<std::string> encodeBase64WithData(const void* bytes, size_t length);
    static std::optional<std::string> encodeBase64WithData(const std::vector<uint8_t>& bytes);

    // The reply code of a reply text; no text at all counts as success. Logs
    // the reply first (its beginning only, see excerptForLog).
    static int varnelPlatformGetErrorCode(const std::optional<std::string>& reply);

    // What a log line shows of a text from outside: the text when it is at most
    // `limit` bytes, else its first bytes (never half a UTF-8 character)
    // followed by "... (N bytes)", so a huge reply cannot flood the log.
    static constexpr size_t kLogExcerptBytes = 256;
    static std::string excerptForLog(const std::string& text, size_t limit = kLogExcerptBytes);

    // A query value with everything but the unreserved characters
    // (A-Z a-z 0-9 - . _ ~) percent-escaped as UTF-8 bytes, so "&", "=", "?",
    // "+" and blanks cannot change the fields of a request.
    static std::string escapeQueryValue(const std::string& value);

    // The address of a platform script: the server's base address, then
    // "varnelPlatform", then the script name.
    static std::string platformScriptURL(const std::string& script);
};
