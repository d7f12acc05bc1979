#pragma once
// Where the Facebook service lives and which application the game is to it.
//
// The base address comes from the environment variable "ZC_FACEBOOK_URL",
// else the user default "ZCFacebookURL", else a built-in address on an
// ".invalid" host, so a game with no service configured fails to connect and
// its log-in ends at once with "not logged in".
//
// The application id is the bundle's "FacebookAppID" in "Info.plist".
#include <string>

namespace FacebookSettings {
inline constexpr const char* kEnvironmentVariable = "ZC_FACEBOOK_URL";
inline constexpr const char* kUserDefaultsKey = "ZCFacebookURL";
inline constexpr const char* kBuildDefault = "https://graph.facebook.zc.invalid";
inline constexpr const char* kAppIdKey = "FacebookAppID";

// Read on every call; trailing "/" dropped.
std::string baseURL();
// "" when the bundle has no information dictionary or no id in it.
std::string appIdFromBundle();
// The scheme of the URLs the log-in may return through: "fb" + app id + suffix,
// lower case ("" without an app id).
std::string urlScheme(const std::string& appId, const std::string& urlSchemeSuffix);
// Whether the URL's scheme is that one (schemes compare without case).
bool urlHasScheme(const std::string& url, const std::string& scheme);
}  // namespace FacebookSettings
