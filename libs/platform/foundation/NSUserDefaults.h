#pragma once
// Small settings and counters, kept as a property list in the preferences
// folder (ns::preferencesPath()/"ZuliCookie.plist").
//
// The file is read on first use and written by synchronize() when something
// changed. Registered defaults answer keys that were never set and are never
// written. A broken file is logged, moved aside to "<file>.unreadable" and
// read as empty. All calls are thread-safe.
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/PlistValue.h"

class NSUserDefaults {
public:
    static NSUserDefaults& standardUserDefaults();
    // Synchronizes and forgets everything in memory (also the registered
    // defaults), so that the next call reads the file again.
    static void resetStandardUserDefaults();

    static constexpr const char* kFileName = "ZuliCookie.plist";
    // Where the file lives now.
    static std::string filePath();

    // Null when neither set nor registered.
    PlistValue objectForKey(const std::string& key);
    // Setting a null value removes the key.
    void setObject(const PlistValue& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Numbers and number strings convert ("YES"/"NO"/"true"/"false" too for
    // bools). A value of another type counts as unset: the registered default
    // answers, or false / 0 / "".
    bool boolForKey(const std::string& key);
    int64_t integerForKey(const std::string& key);
    float floatForKey(const std::string& key);
    // Strings, and numbers as their text.
    std::string stringForKey(const std::string& key);

    void setBool(bool value, const std::string& key) { setObject(PlistValue(value), key); }
    void setInteger(int64_t value, const std::string& key) { setObject(PlistValue(value), key); }
    void setFloat(float value, const std::string& key) { setObject(PlistValue(value), key); }
    void setString(const std::string& value, const std::string& key) { setObject(PlistValue(value), key); }
    // Adds one to the counter under the key and answers the new value; a
    // counter already at the largest integer (a damaged or hostile file) stays
    // there rather than wrapping.
    int64_t incrementIntegerForKey(const std::string& key);

    // Values answered for keys that hold nothing; merged into earlier registrations.
    void registerDefaults(const PlistValue::Dict& defaults);

    // Writes pending changes; true when the file is up to date.
    bool synchronize();
    // Writes pending changes on the settings' own thread, not this one: for a
    // tap's frame, where waiting for the disk to flush the file stalls the
    // picture (reading and setting values never wait for a write). A later
    // synchronize() writes what is still unwritten, after a write under way;
    // a failed write is logged as synchronize()'s is.
    void synchronizeSoon();
    // Returns once the writes handed over by synchronizeSoon() are done.
    void waitForPendingWrites();

private:
    NSUserDefaults() = default;
    void loadLocked();
    PlistValue typedObjectForKey(const std::string& key, bool (*fits)(const PlistValue&));
    // The file of `all`, a failure logged.
    static bool writeValues(const PlistValue& all);
    // With writeMutex_ held (and not mutex_).
    bool writeChanges();
    // With both locks held.
    bool synchronizeLocked();
    void resetLocked();

    std::mutex writeMutex_;  // taken before mutex_: one write of the file at a time
    std::mutex mutex_;
    bool loaded_ = false;
    bool dirty_ = false;
    bool writeQueued_ = false;  // a synchronizeSoon() write not yet started
    uint64_t version_ = 0;      // counts the changes of values_
    PlistValue::Dict values_;
    PlistValue::Dict registered_;
};
