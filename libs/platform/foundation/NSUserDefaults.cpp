/*
 * Holds the preferences as a plist dictionary read lazily from the preferences file, with
 * registered defaults as an in-memory fallback that is never written. Values are read and changed
 * under mutex_; disk writes take turns under writeMutex_, which is taken before mutex_ wherever
 * both are held. setObject marks the values dirty and bumps a version; synchronize writes at once,
 * synchronizeSoon queues at most one write on the writer queue, and a write clears dirty only when
 * nothing changed while it ran. A file that is not a dictionary is set aside and ignored.
 */
#include "foundation/NSUserDefaults.h"

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "foundation/AppPaths.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/SetAside.h"

namespace {
bool isNumberText(const std::string& s, bool integer) {
    // Leading whitespace is refused here because strtoll and strtod would otherwise skip it.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    errno = 0;
    if (integer)
        std::strtoll(s.c_str(), &end, 10);
    else
        std::strtod(s.c_str(), &end);
    // The whole text must be consumed and in range: "12" passes, "12abc" stops at 'a', and a value
    // beyond the type's range sets ERANGE.
    return errno == 0 && end && *end == '\0';
}

bool isBoolText(const std::string& s) {
    std::string lower;
    for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Case-insensitive yes, no, true or false, or any number text.
    return lower == "yes" || lower == "no" || lower == "true" || lower == "false" || isNumberText(s, false);
}

bool isBoolValue(const PlistValue& v) { return v.isNumber() || (v.isString() && isBoolText(v.asString())); }
bool isIntegerValue(const PlistValue& v) { return v.isNumber() || (v.isString() && isNumberText(v.asString(), true)); }
bool isFloatValue(const PlistValue& v) { return v.isNumber() || (v.isString() && isNumberText(v.asString(), false)); }
// Numbers count as strings too, so a stored number is not passed over for a registered string
// default.
bool isStringValue(const PlistValue& v) { return v.isString() || v.isNumber(); }

// One thread writes the file for synchronizeSoon(), in the order asked.
DispatchQueue* settingsWriter() {
    static DispatchQueue* queue = dispatch_queue_create("settings writer");  // never freed: usable during exit
    return queue;
}

}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static NSUserDefaults* defaults = new NSUserDefaults;  // never destroyed: usable during exit
    return *defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
    NSUserDefaults& d = standardUserDefaults();
    // Same order as the writer task: writeMutex_ first, then mutex_. Pending changes are written
    // before the values are cleared, and the cleared loaded_ makes the next access read the file
    // again.
    std::lock_guard writing(d.writeMutex_);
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
    // A missing file leaves the values empty but loaded, so only registered defaults answer until
    // something is set.
    if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return;
    PlistValue stored = PlistValue::readFile(path);
    if (!stored.isDict()) {
        // Kept for the player: the next write would otherwise replace it with defaults.
        std::string kept = ns::setAsideUnreadable(path);
        if (kept.empty())
            NSLog("NSUserDefaults: ignoring broken preferences file %s (it cannot be moved aside)", path.c_str());
        else
            NSLog("NSUserDefaults: ignoring broken preferences file %s; it is kept as %s", path.c_str(), kept.c_str());
        return;
    }
    values_ = stored.asDict();
}

PlistValue NSUserDefaults::objectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    // Neither stored nor registered: a null value.
    return {};
}

void NSUserDefaults::setObject(const PlistValue& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (value.isNull()) {
        // Removing a key that is not stored changes nothing and leaves dirty_ and the version
        // alone.
        if (values_.erase(key) > 0) dirty_ = true, ++version_;
        return;
    }
    values_[key] = value;
    dirty_ = true;
    ++version_;
}

void NSUserDefaults::removeObjectForKey(const std::string& key) { setObject(PlistValue(), key); }

PlistValue NSUserDefaults::typedObjectForKey(const std::string& key, bool (*fits)(const PlistValue&)) {
    std::lock_guard lock(mutex_);
    loadLocked();
    // A value of the wrong type counts as unset, so it cannot stand in for the default.
    if (auto it = values_.find(key); it != values_.end() && fits(it->second)) return it->second;
    if (auto it = registered_.find(key); it != registered_.end() && fits(it->second)) return it->second;
    return {};
}

bool NSUserDefaults::boolForKey(const std::string& key) { return typedObjectForKey(key, isBoolValue).asBool(); }

int64_t NSUserDefaults::integerForKey(const std::string& key) {
    return typedObjectForKey(key, isIntegerValue).asInt();
}

int64_t NSUserDefaults::incrementIntegerForKey(const std::string& key) {
    const int64_t value = integerForKey(key);
    // Saturates: at INT64_MAX the stored value stays INT64_MAX instead of wrapping.
    const int64_t next = value < INT64_MAX ? value + 1 : value;
    setInteger(next, key);
    return next;
}

float NSUserDefaults::floatForKey(const std::string& key) { return typedObjectForKey(key, isFloatValue).asFloat(); }

std::string NSUserDefaults::stringForKey(const std::string& key) {
    return typedObjectForKey(key, isStringValue).asString();
}

void NSUserDefaults::registerDefaults(const PlistValue::Dict& defaults) {
    std::lock_guard lock(mutex_);
    // Does not load the file or mark anything dirty; null entries are skipped, so they never
    // replace an earlier default.
    for (const auto& [k, v] : defaults)
        if (!v.isNull()) registered_[k] = v;
}

bool NSUserDefaults::synchronize() {
    std::lock_guard writing(writeMutex_);
    return writeChanges();
}

void NSUserDefaults::synchronizeSoon() {
    {
        std::lock_guard lock(mutex_);
        // Nothing to write, or a write already queued: one queued write covers every change made
        // before it runs.
        if (!loaded_ || !dirty_ || writeQueued_) return;
        writeQueued_ = true;
    }
    settingsWriter()->async([this] {
        {
            std::lock_guard lock(mutex_);
            // Cleared before writing, so a change made during this write can queue another one.
            writeQueued_ = false;
        }
        std::lock_guard writing(writeMutex_);
        writeChanges();
    });
}

// The writer runs tasks in the order asked, so this empty synchronous task returns only after
// every write queued before it.
void NSUserDefaults::waitForPendingWrites() { settingsWriter()->sync([] {}); }

bool NSUserDefaults::writeValues(const PlistValue& all) {
    if (all.writeFile(filePath(), PlistValue::Format::Binary)) return true;
    NSLog("NSUserDefaults: cannot write preferences file %s", filePath().c_str());
    return false;
}

bool NSUserDefaults::writeChanges() {
    // Only the copy is taken under the values' lock: reading and setting them
    // never waits for the disk. Writes take turns (writeMutex_), each with the
    // values as they are when its turn comes, so an older copy never lands last.
    PlistValue all;
    uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        if (!loaded_ || !dirty_) return true;
        all = PlistValue{values_};
        // Example: version 5 is copied; a setObject during the disk write makes it 6, so dirty_
        // stays set below and the next write carries the change.
        version = version_;
    }
    // On failure dirty_ stays set, so a later synchronize tries again.
    if (!writeValues(all)) return false;
    std::lock_guard lock(mutex_);
    if (version_ == version) dirty_ = false;  // else what changed meanwhile is still to be written
    return true;
}

bool NSUserDefaults::synchronizeLocked() {
    if (!loaded_ || !dirty_) return true;
    // Called with both locks held, so the values cannot change during the write and dirty_ is
    // cleared outright on success.
    if (!writeValues(PlistValue{values_})) return false;
    dirty_ = false;
    return true;
}
