#include "services/VarnelConfigs.h"

#include "services/ConfigValue.h"
#include "services/ServiceCallLog.h"

namespace {
VarnelConfigs* gShared = nullptr;
}

VarnelConfigs* VarnelConfigs::sharedInstance() {
    if (!gShared) {
        gShared = new VarnelConfigs();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void VarnelConfigs::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

VarnelConfigs::~VarnelConfigs() { removeAllSections(); }

void VarnelConfigs::downloadConfigsAsync(const std::string& bundleIdentifier) {
    ServiceCallLog::shared().record("VarnelConfigs downloadConfigsAsync " + bundleIdentifier);
}

PlistValue VarnelConfigs::getPriorityForSection(const std::string& section) const {
    auto it = sections_.find(section);
    if (it == sections_.end()) return PlistValue();
    return PlistValue(PlistValue::Array{PlistValue(section), PlistValue(it->second.enabledText)});
}

ConfigValue* VarnelConfigs::getConfigValue(const std::string& section, const std::string& key) const {
    auto it = sections_.find(section);
    // A section's dictionary holds one entry, under its own name.
    if (it == sections_.end() || key != section) return nullptr;
    return it->second.value;
}

void VarnelConfigs::setSection(const std::string& name, const std::string& enabledText, int initialNumber,
                               int intervalTime, int maxValue) {
    auto* value = new ConfigValue();
    value->init();
    value->setInitialNumber(initialNumber);
    value->setIntervalTime(intervalTime);
    value->setMaxValue(maxValue);
    Section& s = sections_[name];
    CC_SAFE_RELEASE(s.value);
    s.enabledText = enabledText;
    s.value = value;
}

void VarnelConfigs::removeAllSections() {
    for (auto& [name, s] : sections_) CC_SAFE_RELEASE(s.value);
    sections_.clear();
}
