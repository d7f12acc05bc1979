#pragma once
// OAuth 1.0a request signing (HMAC-SHA1) for the Twitter client.
//
//   TwitterOAuth::Credentials c{consumerKey, consumerSecret, token, tokenSecret};
//   std::string header = TwitterOAuth::authorizationHeader("POST", url, formFields, c, nonce, timestamp);
//
// Only the signature's inputs are here; the client picks the nonce and the
// timestamp and sends the request.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TwitterOAuth {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Credentials {
    std::string consumerKey;
    std::string consumerSecret;
    std::string token;        // empty before a token exists (the xAuth exchange)
    std::string tokenSecret;
};

// Every byte but letters, digits and "-._~" as "%XX" (upper-case hex).
std::string percentEncode(const std::string& value);
// A form or query component as servers read it: "+" is a space, "%XX" a byte.
std::string decodeQueryPart(const std::string& s);

// METHOD&encoded-base-URL&encoded-normalised-parameters. The URL's query, if
// any, is read into the parameters; the base URL keeps scheme, lower-cased
// host, a non-default port and the path.
std::string signatureBaseString(const std::string& method, const std::string& url, const Fields& parameters);

// Base64 of HMAC-SHA1(key, text).
std::string hmacSha1Base64(const std::string& key, const std::string& text);

// The oauth_* protocol fields (without the signature) for one request.
Fields protocolFields(const Credentials& credentials, const std::string& nonce, int64_t timestamp);

// base64(HMAC-SHA1(encode(consumer secret)&encode(token secret), base string)).
std::string signature(const std::string& method, const std::string& url, const Fields& requestFields,
                      const Credentials& credentials, const std::string& nonce, int64_t timestamp);

// "OAuth oauth_consumer_key=\"...\", ..., oauth_signature=\"...\"".
std::string authorizationHeader(const std::string& method, const std::string& url, const Fields& requestFields,
                                const Credentials& credentials, const std::string& nonce, int64_t timestamp);

// 32 hex characters from the system's random source.
std::string makeNonce();

}  // namespace TwitterOAuth
