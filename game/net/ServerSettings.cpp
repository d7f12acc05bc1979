/*
 * Resolves a base address on every call, trying the environment variable, then the user default,
 * then the built-in value, and builds script addresses on top of it.
 */
#include "net/ServerSettings.h"

#include <cstdlib>

#include "foundation/NSUserDefaults.h"

namespace {
std::string trimmed(std::string base) {
    while (!base.empty() && (base.back() == '/' || base.back() == ' ' || base.back() == '\t' || base.back() == '\r' ||
                             base.back() == '\n'))
        base.pop_back();
    while (!base.empty() && (base.front() == ' ' || base.front() == '\t')) base.erase(base.begin());
    return base;
}
}  // namespace

std::string ServerSettings::addressSetting(const char* environmentVariable, const char* userDefaultsKey,
                                           const char* buildDefault) {
    if (const char* env = std::getenv(environmentVariable)) {
        std::string base = trimmed(env);
        // A variable that is set but blank after trimming falls through to the user default.
        if (!base.empty()) return base;
    }
    std::string stored = trimmed(NSUserDefaults::standardUserDefaults().stringForKey(userDefaultsKey));
    if (!stored.empty()) return stored;
    return trimmed(buildDefault);
}

std::string ServerSettings::baseURL() { return addressSetting(kEnvironmentVariable, kUserDefaultsKey, kBuildDefault); }

std::string ServerSettings::scriptURL(const std::string& script) {
    return baseURL() + "/varnelPlatform/" + script;
}
