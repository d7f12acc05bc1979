#include "net/AssetStorageSettings.h"

#include <cstdlib>

#include "foundation/NSUserDefaults.h"

namespace {
std::string trimmed(std::string base) {
    while (!base.empty() && (base.back() == '/' || base.back() == ' ')) base.pop_back();
    while (!base.empty() && base.front() == ' ') base.erase(base.begin());
    return base;
}
}  // namespace

std::string AssetStorageSettings::baseURL() {
    if (const char* env = std::getenv(kEnvironmentVariable)) {
        std::string base = trimmed(env);
        if (!base.empty()) return base;
    }
    std::string stored = trimmed(NSUserDefaults::standardUserDefaults().stringForKey(kUserDefaultsKey));
    if (!stored.empty()) return stored;
    return kBuildDefault;
}

std::string AssetStorageSettings::resolve(const std::string& link) {
    if (!link.empty() && link.front() == '/') return baseURL() + link;
    return link;
}
