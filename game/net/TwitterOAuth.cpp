/*
 * Builds OAuth 1.0a signatures. protocolFields lists the oauth_* fields; signatureBaseString
 * merges them with the request fields and the URL's query into a sorted, encoded base string;
 * hmacSha1Base64 signs that string with the joined secrets; authorizationHeader writes the fields
 * and the signature as the header. decodeQueryPart and percentEncode are the two encodings this
 * rests on, and makeNonce gives the per-request random value.
 */
#include "net/TwitterOAuth.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "net/AsciiCase.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the URL into its signature base ("scheme://host[:port]/path") and its query.
std::pair<std::string, std::string> baseAndQuery(const std::string& url) {
    std::string rest = url;
    std::string query;
    // The fragment is dropped first, so a '?' inside it is never taken as the start of the query.
    if (size_t hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
    if (size_t q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.erase(q);
    }
    size_t schemeEnd = rest.find("://");
    if (schemeEnd == std::string::npos) return {rest, query};
    std::string scheme = AsciiCase::lower(rest.substr(0, schemeEnd));
    size_t hostStart = schemeEnd + 3;
    size_t pathStart = rest.find('/', hostStart);
    std::string authority = rest.substr(hostStart, pathStart == std::string::npos ? std::string::npos
                                                                                    : pathStart - hostStart);
    std::string path = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
    authority = AsciiCase::lower(authority);
    if (size_t colon = authority.rfind(':'); colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        std::string port = authority.substr(colon + 1);
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) authority.erase(colon);
    }
    return {scheme + "://" + authority + path, query};
}

}  // namespace

std::string TwitterOAuth::decodeQueryPart(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

namespace TwitterOAuth {

std::string percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string signatureBaseString(const std::string& method, const std::string& url, const Fields& parameters) {
    auto [base, query] = baseAndQuery(url);
    std::vector<std::pair<std::string, std::string>> encoded;
    // Names and values are encoded before sorting, since the order is that of the encoded strings.
    for (const auto& [k, v] : parameters) encoded.emplace_back(percentEncode(k), percentEncode(v));
    size_t start = 0;
    while (!query.empty() && start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string part = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        // Empty parts from "&&" are skipped; a part without '=' gets an empty value.
        if (!part.empty()) {
            size_t eq = part.find('=');
            std::string k = TwitterOAuth::decodeQueryPart(part.substr(0, eq));
            std::string v = eq == std::string::npos ? "" : TwitterOAuth::decodeQueryPart(part.substr(eq + 1));
            encoded.emplace_back(percentEncode(k), percentEncode(v));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    // Pairs sort by name and then by value, so repeated names keep a fixed order: {b=2, a=1, a=0}
    // gives "a=0&a=1&b=2".
    std::sort(encoded.begin(), encoded.end());
    std::string normalised;
    for (const auto& [k, v] : encoded) {
        if (!normalised.empty()) normalised += '&';
        normalised += k + "=" + v;
    }
    std::string upperMethod = method;
    for (char& c : upperMethod) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The joined parameters are encoded again, so their '=' and '&' appear as %3D and %26 inside
    // the third part.
    return upperMethod + "&" + percentEncode(base) + "&" + percentEncode(normalised);
}

std::string hmacSha1Base64(const std::string& key, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         digest, &length);
    // There is room for the base64 of the largest digest plus the NUL that EVP_EncodeBlock writes,
    // and n leaves the NUL out; a 20-byte SHA-1 digest gives 28 characters.
    unsigned char out[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    int n = EVP_EncodeBlock(out, digest, int(length));
    return std::string(reinterpret_cast<const char*>(out), size_t(n));
}

Fields protocolFields(const Credentials& credentials, const std::string& nonce, int64_t timestamp) {
    Fields fields{{"oauth_consumer_key", credentials.consumerKey},
                  {"oauth_nonce", nonce},
                  {"oauth_signature_method", "HMAC-SHA1"},
                  {"oauth_timestamp", std::to_string(timestamp)}};
    // The xAuth exchange has no token, so its oauth_token field is left out rather than sent
    // empty.
    if (!credentials.token.empty()) fields.emplace_back("oauth_token", credentials.token);
    fields.emplace_back("oauth_version", "1.0");
    return fields;
}

std::string signature(const std::string& method, const std::string& url, const Fields& requestFields,
                      const Credentials& credentials, const std::string& nonce, int64_t timestamp) {
    Fields all = protocolFields(credentials, nonce, timestamp);
    all.insert(all.end(), requestFields.begin(), requestFields.end());
    // With no token secret the key still ends with '&', e.g. "cs&".
    std::string key = percentEncode(credentials.consumerSecret) + "&" + percentEncode(credentials.tokenSecret);
    return hmacSha1Base64(key, signatureBaseString(method, url, all));
}

std::string authorizationHeader(const std::string& method, const std::string& url, const Fields& requestFields,
                                const Credentials& credentials, const std::string& nonce, int64_t timestamp) {
    // protocolFields gets the same nonce and timestamp that signature() used, so the header lists
    // exactly the oauth fields that were signed; the request's own fields are signed but not
    // listed.
    Fields fields = protocolFields(credentials, nonce, timestamp);
    fields.emplace_back("oauth_signature", signature(method, url, requestFields, credentials, nonce, timestamp));
    std::string header = "OAuth ";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) header += ", ";
        // The base64 signature's '+', '/' and '=' end up as %2B, %2F and %3D.
        header += percentEncode(fields[i].first) + "=\"" + percentEncode(fields[i].second) + "\"";
    }
    return header;
}

std::string makeNonce() {
    unsigned char bytes[16];
    // If OpenSSL cannot supply random bytes, std::random_device fills the 16 bytes instead.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace TwitterOAuth
