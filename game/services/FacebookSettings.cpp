/*
 * Resolves the service address from settings and the app id from the bundle, then builds and
 * matches the log-in URL scheme.
 */
#include "services/FacebookSettings.h"

#include "foundation/NSBundle.h"
#include "net/AsciiCase.h"
#include "net/ServerSettings.h"

std::string FacebookSettings::baseURL() {
    return ServerSettings::addressSetting(kEnvironmentVariable, kUserDefaultsKey, kBuildDefault);
}

std::string FacebookSettings::appIdFromBundle() {
    return NSBundle::mainBundle().infoDictionaryString(kAppIdKey);
}

std::string FacebookSettings::urlScheme(const std::string& appId, const std::string& urlSchemeSuffix) {
    if (appId.empty()) return "";
    return AsciiCase::lower("fb" + appId + urlSchemeSuffix);
}

bool FacebookSettings::urlHasScheme(const std::string& url, const std::string& scheme) {
    if (scheme.empty()) return false;
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon != scheme.size()) return false;
    return AsciiCase::lower(url.substr(0, colon)) == scheme;
}
