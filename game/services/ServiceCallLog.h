#pragma once
// The online services are stand-ins until they are written: each call is
// recorded here as one line ("ClassName method argument...") and does
// nothing else. Tests read and clear the log; purgeServiceStandIns() also
// forgets the shared instances.
#include <mutex>
#include <string>
#include <vector>

class ServiceCallLog {
public:
    static ServiceCallLog& shared();

    void record(const std::string& entry);
    std::vector<std::string> entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// "YES" / "NO".
inline const char* serviceBool(bool value) { return value ? "YES" : "NO"; }

// Releases the shared instances of every stand-in and clears the log.
void purgeServiceStandIns();
