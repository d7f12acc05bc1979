/*
 * Builds asset addresses from a base read afresh through ServerSettings on each call, so a changed
 * setting applies to the next link.
 */
#include "net/AssetStorageSettings.h"

#include "net/ServerSettings.h"

std::string AssetStorageSettings::baseURL() {
    return ServerSettings::addressSetting(kEnvironmentVariable, kUserDefaultsKey, kBuildDefault);
}

std::string AssetStorageSettings::resolve(const std::string& link) {
    if (!link.empty() && link.front() == '/') return baseURL() + link;
    return link;
}
