/*
 * Reads the Twitter address and the consumer credentials. The address uses the same lookup as the
 * platform server. The key and secret come from an environment variable, or else from a "key =
 * value" settings file in the preferences folder.
 */
#include "net/TwitterSettings.h"

#include <cstdlib>
#include <fstream>

#include "foundation/AppPaths.h"
#include "net/ServerSettings.h"

namespace {

std::string trimmedSetting(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    size_t start = s.find_first_not_of(" \t");
    return start == std::string::npos ? "" : s.substr(start);
}

std::string fromSettings(const char* variable, const std::string& fileKey) {
    if (const char* env = std::getenv(variable)) {
        std::string value = trimmedSetting(env);
        if (!value.empty()) return value;
    }
    std::ifstream in(TwitterSettings::settingsFilePath());
    std::string line;
    while (std::getline(in, line)) {
        line = trimmedSetting(line);
        // Blank lines, lines starting with '#' and lines without '=' are skipped; "  consumer_key
        // = abc " yields "abc".
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The first line with the key wins, even when its value is empty; a missing file reads as
        // no lines and gives "".
        if (trimmedSetting(line.substr(0, eq)) == fileKey) return trimmedSetting(line.substr(eq + 1));
    }
    return "";
}

}  // namespace

std::string TwitterSettings::baseURL() {
    return ServerSettings::addressSetting(kEnvironmentVariable, kUserDefaultsKey, kBuildDefault);
}

std::string TwitterSettings::consumerKey() { return fromSettings(kConsumerKeyVariable, "consumer_key"); }
std::string TwitterSettings::consumerSecret() { return fromSettings(kConsumerSecretVariable, "consumer_secret"); }
std::string TwitterSettings::settingsFilePath() { return ns::preferencesPath() + "/" + kSettingsFileName; }
