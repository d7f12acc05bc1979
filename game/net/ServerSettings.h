#pragma once
// Where the platform server lives. The base address comes from the
// environment variable "ZC_SERVER_URL", else the user default "ZCServerURL",
// else a built-in address on an ".invalid" host, so that a game with no server
// configured behaves as offline: its requests fail and the clients retry.
// Trailing "/" of the base are dropped.
#include <string>

namespace ServerSettings {
inline constexpr const char* kEnvironmentVariable = "ZC_SERVER_URL";
inline constexpr const char* kUserDefaultsKey = "ZCServerURL";
inline constexpr const char* kBuildDefault = "http://platform.zc.invalid";

// Read on every call, so a test can point the clients elsewhere between requests.
std::string baseURL();
// Any base address set the same way: the environment variable, else the user
// default, else the build's own; blanks around it and trailing "/" dropped.
std::string addressSetting(const char* environmentVariable, const char* userDefaultsKey, const char* buildDefault);
// "<base>/varnelPlatform/<script>".
std::string scriptURL(const std::string& script);
}  // namespace ServerSettings
