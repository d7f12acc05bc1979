#include "services/vnErrorLog.h"

#include "foundation/Log.h"

namespace {
vnErrorLog* gShared = nullptr;
}

vnErrorLog* vnErrorLog::sharedInstance() {
    if (!gShared) {
        gShared = new vnErrorLog();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void vnErrorLog::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

bool vnErrorLog::init() { return true; }

void vnErrorLog::logError(const std::string& error, const std::optional<std::string>& description) {
    if (isDebug_) return;
    for (const std::string& cached : cachedErrors_) {
        if (cached == error) return;
    }
    // Sending waits for the HTTP client; until then the report is only logged.
    NSLog("vnErrorLog: %s (%s)", error.c_str(), description && !description->empty() ? description->c_str() : "null");
}
