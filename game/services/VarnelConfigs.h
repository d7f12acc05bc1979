#pragma once
// The maker's remote configuration: fetched once per launch, the last reply
// kept in the user defaults for offline launches (a built-in text when there
// is neither), and parsed into named sections, each an enabled text and a
// ConfigValue. The pop-up rules read the sections.
//
// A finished reply is parsed whatever it holds, but it replaces the cached
// text only when it yielded a section: junk or an error text never takes the
// place of a configuration an offline launch could run on, and the launch
// that got it runs on the cache (or the built-in text) as an offline one
// would. A cached text that yields no section counts as no cache. Parsed
// sections are added or replaced, never removed, for the life of the process.
#include <map>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "net/HttpRequest.h"

class ConfigValue;

// User-defaults keys.
inline constexpr const char* kDefaultsResultFromLink = "result_from_link";  // the last reply that differed
inline constexpr const char* kDefaultsDidReset = "didReset";  // the last reply differed from the cached one

// The configuration used when nothing was fetched and nothing is cached.
inline constexpr const char* kVarnelConfigsBuiltInText =
    "name=rhythm;;;enable=true;;;initial=1;;;interval=1;;;max=0;;;\n"
    "name=g6;;;enable=true;;;initial=1;;;interval=5;;;max=0;;;\n";

class VarnelConfigs : public NSObject, public HttpRequestDelegate {
public:
    // Made with init on first use (main thread).
    static VarnelConfigs* sharedInstance();
    // Releases the shared instance; its requests in flight are cancelled (tests).
    static void purgeSharedInstance();

    VarnelConfigs() = default;
    bool init() { return true; }

    // Starts the general-configuration request for the application; returns at once.
    void downloadConfigsAsync(const std::string& appName);

    // Whether a request started here has not called back yet.
    bool loading() const { return !inFlight_.empty(); }

    // The request's callbacks: cache and parse the reply, or fall back on the cache.
    void didSucceedLoadRequest(HttpRequest* request);
    void didFailLoadRequest(HttpRequest* request);

    // Parses a configuration text into the sections; answers how many it stored.
    size_t configParser(const std::string& text);

    // The section's [name, enabled text] array; null when the section is unknown.
    PlistValue getPriorityForSection(const std::string& section) const;
    // The ConfigValue stored under the key in the section; null when there is none.
    ConfigValue* getConfigValue(const std::string& section, const std::string& key) const;
    // Stores each of the section's initial numbers in the user defaults under its key.
    void getConfigValue(const std::string& section) const;

    // HttpRequestDelegate
    void requestFinished(HttpRequest* request) override { didSucceedLoadRequest(request); }
    void requestFailed(HttpRequest* request) override { didFailLoadRequest(request); }

protected:
    ~VarnelConfigs() override;

private:
    void parseCachedOrBuiltIn();
    void parseBuiltIn();
    void forget(HttpRequest* request);

    std::map<std::string, PlistValue> priorities_;                        // section -> [name, enabled]
    std::map<std::string, std::map<std::string, ConfigValue*>> values_;  // section -> {name: value}, retained
    std::vector<HttpRequest*> inFlight_;                                  // retained
};
