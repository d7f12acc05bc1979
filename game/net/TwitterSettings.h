#pragma once
// Where the Twitter service lives and the client's consumer credentials.
//
// The API base address comes from the environment variable "ZC_TWITTER_URL",
// else the user default "ZCTwitterURL", else a built-in address on an
// ".invalid" host, so a game with no service configured fails to connect.
//
// The consumer key and secret are build settings kept out of the repository:
// the environment variables "ZC_TWITTER_CONSUMER_KEY" and
// "ZC_TWITTER_CONSUMER_SECRET", else the lines "consumer_key=..." and
// "consumer_secret=..." of "<home>/Library/Preferences/twitter.conf". Without
// both, the client sends nothing and reports its requests as failed.
#include <string>

namespace TwitterSettings {
inline constexpr const char* kEnvironmentVariable = "ZC_TWITTER_URL";
inline constexpr const char* kUserDefaultsKey = "ZCTwitterURL";
inline constexpr const char* kBuildDefault = "https://api.twitter.zc.invalid";
inline constexpr const char* kConsumerKeyVariable = "ZC_TWITTER_CONSUMER_KEY";
inline constexpr const char* kConsumerSecretVariable = "ZC_TWITTER_CONSUMER_SECRET";
inline constexpr const char* kSettingsFileName = "twitter.conf";

// Read on every call; trailing "/" dropped.
std::string baseURL();
// "" when not configured.
std::string consumerKey();
std::string consumerSecret();
// "<home>/Library/Preferences/twitter.conf".
std::string settingsFilePath();
}  // namespace TwitterSettings
