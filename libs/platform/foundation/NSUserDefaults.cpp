#include "foundation/NSUserDefaults.h"

#include <filesystem>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static NSUserDefaults* defaults = new NSUserDefaults;  // never destroyed: usable during exit
    return *defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
    NSUserDefaults& d = standardUserDefaults();
    std::lock_guard lock(d.mutex_);
    d.synchronizeLocked();
    d.resetLocked();
}

std::string NSUserDefaults::filePath() {
    return (std::filesystem::path(ns::preferencesPath()) / kFileName).string();
}

void NSUserDefaults::resetLocked() {
    loaded_ = false;
    dirty_ = false;
    values_.clear();
    registered_.clear();
}

void NSUserDefaults::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    std::string path = filePath();
    if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return;
    PlistValue stored = PlistValue::readFile(path);
    if (!stored.isDict()) {
        NSLog("NSUserDefaults: ignoring broken preferences file %s", path.c_str());
        return;
    }
    values_ = stored.asDict();
}

PlistValue NSUserDefaults::objectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return {};
}

void NSUserDefaults::setObject(const PlistValue& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (value.isNull()) {
        dirty_ = values_.erase(key) > 0 || dirty_;
        return;
    }
    values_[key] = value;
    dirty_ = true;
}

void NSUserDefaults::removeObjectForKey(const std::string& key) { setObject(PlistValue(), key); }

bool NSUserDefaults::boolForKey(const std::string& key) {
    PlistValue v = objectForKey(key);
    return (v.isNumber() || v.isString()) && v.asBool();
}

int64_t NSUserDefaults::integerForKey(const std::string& key) {
    PlistValue v = objectForKey(key);
    return v.isNumber() || v.isString() ? v.asInt() : 0;
}

float NSUserDefaults::floatForKey(const std::string& key) {
    PlistValue v = objectForKey(key);
    return v.isNumber() || v.isString() ? v.asFloat() : 0.0f;
}

std::string NSUserDefaults::stringForKey(const std::string& key) { return objectForKey(key).asString(); }

void NSUserDefaults::registerDefaults(const PlistValue::Dict& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : defaults)
        if (!v.isNull()) registered_[k] = v;
}

bool NSUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return synchronizeLocked();
}

bool NSUserDefaults::synchronizeLocked() {
    if (!loaded_ || !dirty_) return true;
    PlistValue all{values_};
    if (!all.writeFile(filePath(), PlistValue::Format::Binary)) {
        NSLog("NSUserDefaults: cannot write preferences file %s", filePath().c_str());
        return false;
    }
    dirty_ = false;
    return true;
}
