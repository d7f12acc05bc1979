#pragma once
// Where downloadable content lives. The base address comes from the
// environment variable "ZC_ASSET_STORAGE_URL", else the user default
// "ZCAssetStorageURL", else a built-in address on an ".invalid" host, so a
// game with no storage configured simply cannot download (its requests fail).
#include <string>

namespace AssetStorageSettings {
inline constexpr const char* kEnvironmentVariable = "ZC_ASSET_STORAGE_URL";
inline constexpr const char* kUserDefaultsKey = "ZCAssetStorageURL";
inline constexpr const char* kBuildDefault = "http://assets.zc.invalid";
// The folder of the game's files on the storage.
inline constexpr const char* kAssetPath = "/usa-iphone-mossgable-asyncdownload/asset";

// Read on every call; trailing "/" dropped.
std::string baseURL();
// A link of a download list: one starting with "/" is put after baseURL();
// any other is returned as it stands.
std::string resolve(const std::string& link);
}  // namespace AssetStorageSettings
