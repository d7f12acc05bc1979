#pragma once
// The maker's remote configuration: fetched in the background at launch and
// parsed into named sections, each an enabled text and a ConfigValue.
// Stand-in: calls are recorded in the ServiceCallLog; the sections are the
// ones a test stored with setSection (none otherwise).
#include <map>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class ConfigValue;

class VarnelConfigs : public NSObject {
public:
    // Made with init on first use.
    static VarnelConfigs* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    VarnelConfigs() = default;
    bool init() { return true; }

    // Starts the general-configuration request for the application; returns at once.
    void downloadConfigsAsync(const std::string& bundleIdentifier);

    // The section's [name, enabled text] array; null when the section is unknown.
    PlistValue getPriorityForSection(const std::string& section) const;
    // The ConfigValue stored under the key in the section; null when there is none.
    ConfigValue* getConfigValue(const std::string& section, const std::string& key) const;

    // Stand-in: stores a section as a parsed reply line would.
    void setSection(const std::string& name, const std::string& enabledText, int initialNumber, int intervalTime,
                    int maxValue);
    void removeAllSections();

protected:
    ~VarnelConfigs() override;

private:
    struct Section {
        std::string enabledText;
        ConfigValue* value = nullptr;  // retained
    };
    std::map<std::string, Section> sections_;
};
