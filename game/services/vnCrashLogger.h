#pragma once
// Crash reports of an earlier run, sent at the next launch.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <atomic>

#include "foundation/NSObject.h"

class vnCrashLogger : public NSObject {
public:
    // Made with init on first use, from any thread.
    static vnCrashLogger* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    vnCrashLogger() = default;
    bool init() { return true; }

    bool isEnabled() const { return enabled_; }
    void setIsEnabled(bool enabled);
    // Posts the reports left by an earlier run (when enabled); returns at once.
    void processPendingLogs();

protected:
    ~vnCrashLogger() override = default;

private:
    std::atomic<bool> enabled_{false};
};
