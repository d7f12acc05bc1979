#include "services/vnCrashLogger.h"

#include <mutex>

#include "services/ServiceCallLog.h"

namespace {
std::mutex gMutex;
vnCrashLogger* gShared = nullptr;
}  // namespace

vnCrashLogger* vnCrashLogger::sharedInstance() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gShared) {
        gShared = new vnCrashLogger();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void vnCrashLogger::purgeSharedInstance() {
    std::lock_guard<std::mutex> lock(gMutex);
    CC_SAFE_RELEASE_NULL(gShared);
}

void vnCrashLogger::setIsEnabled(bool enabled) {
    enabled_ = enabled;
    ServiceCallLog::shared().record(std::string("vnCrashLogger setIsEnabled ") + serviceBool(enabled));
}

void vnCrashLogger::processPendingLogs() { ServiceCallLog::shared().record("vnCrashLogger processPendingLogs"); }
