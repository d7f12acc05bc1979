#pragma once
// Reports error texts to the platform server ("submitErrorLog.php"), each
// distinct text once per build version: texts the server accepted are kept
// in "vnErrorCached.sav" in the documents folder and forgotten when the build
// version changes. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSObject.h"

class vnErrorLog : public NSObject {
public:
    static vnErrorLog* sharedInstance();
    // Drops the reports under way and their retries and forgets the shared instance (tests).
    static void purgeSharedInstance();

    vnErrorLog() = default;
    bool init();

    // Reports the error unless it was accepted before; no or an empty
    // description is sent as "null".
    void logError(const std::string& error, const std::optional<std::string>& description);

    const std::vector<std::string>& cachedErrors() const { return cachedErrors_; }
    bool isDebug() const { return isDebug_; }
    void setIsDebug(bool debug) { isDebug_ = debug; }

protected:
    ~vnErrorLog() override = default;

private:
    std::vector<std::string> cachedErrors_;
    bool isDebug_ = false;
};
