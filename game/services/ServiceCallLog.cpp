#include "services/ServiceCallLog.h"

#include "services/GameConfigParser.h"
#include "services/MailingListManager.h"
#include "services/Reachability.h"
#include "services/VarnelConfigs.h"
#include "services/vnErrorLog.h"
#include "services/vnEventLogs.h"
#include "services/vnUDID.h"
#include "services/vnFacebookManager.h"
#include "services/vnFeaturedAppManager.h"

ServiceCallLog& ServiceCallLog::shared() {
    // A function-local static, made on the first call and never destroyed before exit, so purging
    // only clears its entries.
    static ServiceCallLog log;
    return log;
}

void ServiceCallLog::record(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
}

std::vector<std::string> ServiceCallLog::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock, so callers read it without holding the mutex.
    return entries_;
}

void ServiceCallLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

void purgeServiceStandIns() {
    VarnelConfigs::purgeSharedInstance();
    GameConfigParser::purgeSharedInstance();
    vnFacebookManager::purgeSharedInstance();
    vnEventLogs::purgeSharedInstance();
    vnErrorLog::purgeSharedInstance();
    vnUDID::purgeSharedInstance();
    vnFeaturedAppManager::purgeSharedInstance();
    MailingListManager::purgeSharedManager();
    Reachability::purgeSharedInstance();
    // The log itself stays; only its entries go.
    ServiceCallLog::shared().clear();
}
