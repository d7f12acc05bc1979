/*
 * Decides whether the rate-me prompt may show, using the remote configuration's rate-me section
 * and two counters kept in the user defaults; each yes also adds one to the shown count.
 */
#include "scenes/RateMeChecker.h"

#include "foundation/NSUserDefaults.h"
#include "services/ConfigValue.h"
#include "services/Reachability.h"
#include "services/VarnelConfigs.h"

// Only WiFi or WWAN count as connected; with no monitor the answer is offline.
bool RateMeChecker::connectedToInternet() {
    Reachability* monitor = Reachability::reachabilityForInternetConnection();
    if (!monitor) return false;
    NetworkStatus status = monitor->currentReachabilityStatus();
    return status == kNetworkReachableViaWiFi || status == kNetworkReachableViaWWAN;
}

bool RateMeChecker::rateMeChecker() {
    if (!connectedToInternet()) return false;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    int64_t chances = defaults.integerForKey(kDefaultsRateMeChances);
    int64_t shown = defaults.integerForKey(kDefaultsRateMeShown);

    VarnelConfigs* configs = VarnelConfigs::sharedInstance();
    if (!configs) return false;
    PlistValue priority = configs->getPriorityForSection(kRateMeSection);
    if (priority.isNull()) return false;
    // The section is live only when entry 0 of its priority names the section itself and entry 1
    // is the string "true".
    if (priority[size_t(0)].asString() != kRateMeSection || priority[size_t(1)].asString() != "true") return false;
    ConfigValue* value = configs->getConfigValue(kRateMeSection, priority[size_t(0)].asString());
    if (!value) return false;

    auto countShown = [&] {
        defaults.setInteger(shown + 1, kDefaultsRateMeShown);
        defaults.synchronize();
    };
    // The first showing comes when the chance counter equals initialNumber and fewer than maxValue
    // prompts have been shown.
    if (chances == value->initialNumber() && shown <= value->maxValue() - 1) {
        countShown();
        return true;
    }
    // Each later showing comes intervalTime + 1 chances after the last total: with total_ 0 and
    // intervalTime 3, chance 4 shows and total_ becomes 4, and the next showing is at 8.
    if (chances == int64_t(total_) + value->intervalTime() + 1 && shown <= value->maxValue() - 1) {
        countShown();
        total_ = total_ + value->intervalTime() + 1;
        return true;
    }
    return false;
}
