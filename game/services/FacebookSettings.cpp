#include "services/FacebookSettings.h"

#include <cctype>

#include "foundation/NSBundle.h"
#include "net/ServerSettings.h"

namespace {
std::string lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::string FacebookSettings::baseURL() {
    return ServerSettings::addressSetting(kEnvironmentVariable, kUserDefaultsKey, kBuildDefault);
}

std::string FacebookSettings::appIdFromBundle() {
    return NSBundle::mainBundle().infoDictionaryString(kAppIdKey);
}

std::string FacebookSettings::urlScheme(const std::string& appId, const std::string& urlSchemeSuffix) {
    if (appId.empty()) return "";
    return lowered("fb" + appId + urlSchemeSuffix);
}

bool FacebookSettings::urlHasScheme(const std::string& url, const std::string& scheme) {
    if (scheme.empty()) return false;
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon != scheme.size()) return false;
    return lowered(url.substr(0, colon)) == scheme;
}
