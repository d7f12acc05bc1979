/*
 * Decides whether a pop-up may appear now by comparing counters kept in the user defaults with the
 * numbers of a remote configuration section. The section rule maps its user to a pair of keys
 * (chances, shown). Only the video ad counts its chance itself. The rule then needs a connection,
 * a known configuration, a section that names itself and is enabled, and a ConfigValue before it
 * compares. The cross-promotion function works apart from the rule, on counts the caller passes
 * in, and keeps its own anchor counter in the defaults.
 */
#include "services/PopUpFrequencyRule.h"

#include <utility>

#include "foundation/NSUserDefaults.h"
#include "services/ConfigValue.h"
#include "services/CounterMath.h"
#include "services/Reachability.h"
#include "services/VarnelConfigs.h"

namespace {

struct UserKeys {
    const char* chances;
    const char* shown;
};

UserKeys keysOf(PopUpFrequencyRule::User user) {
    switch (user) {
    case PopUpFrequencyRule::User::VideoAd: return {kDefaultsRhythmChances, kDefaultsRhythmShown};
    case PopUpFrequencyRule::User::MailingList: return {kDefaultsEmailChances, kDefaultsEmailShown};
    case PopUpFrequencyRule::User::RateMe: return {kDefaultsRateMeChances, kDefaultsRateMeShown};
    }
    // Reached only for a value outside the three enumerators; such a value falls back on the
    // rate-me keys.
    return {kDefaultsRateMeChances, kDefaultsRateMeShown};
}

}  // namespace

PopUpFrequencyRule::PopUpFrequencyRule(User user, std::function<bool()> connected)
    : user_(user), connected_(std::move(connected)) {
    // Calling an empty std::function would throw in check, so the static reachability test is put
    // in its place.
    if (!connected_) connected_ = &PopUpFrequencyRule::connectedToInternet;
}

bool PopUpFrequencyRule::connectedToInternet() {
    Reachability* monitor = Reachability::reachabilityForInternetConnection();
    if (!monitor) return false;
    NetworkStatus status = monitor->currentReachabilityStatus();
    // Any other status counts as offline.
    return status == kNetworkReachableViaWiFi || status == kNetworkReachableViaWWAN;
}

bool PopUpFrequencyRule::check(const std::string& section) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    const UserKeys keys = keysOf(user_);
    if (user_ == User::VideoAd) {
        // The ad counts its chance itself, connected or not.
        defaults.incrementIntegerForKey(keys.chances);
        defaults.synchronize();
    }
    // Both counters are read once, here; the comparisons below use these values, not the shown
    // count that countShown raises.
    const int64_t chances = defaults.integerForKey(keys.chances);
    const int64_t shown = defaults.integerForKey(keys.shown);

    if (!connected_()) return false;

    VarnelConfigs* configs = VarnelConfigs::sharedInstance();
    if (!configs) return false;
    PlistValue priority = configs->getPriorityForSection(section);

    if (user_ == User::VideoAd && defaults.boolForKey(kDefaultsDidReset)) {
        // The configuration changed: the ad starts its count over.
        total_ = 1;
        defaults.removeObjectForKey(kDefaultsDidReset);
        // This key has the form showAds increments, for example name "rhythm" and section "level3"
        // give "rhythmPlayedCounter_level3".
        if (priority.asArray().size() >= 1)
            defaults.removeObjectForKey(priority[size_t(0)].asString() + "PlayedCounter_" + section);
    }

    const PlistValue::Array& pair = priority.asArray();
    // The priority array is [name, enabled text]. The section must carry its own name and the
    // exact text "true", and the ConfigValue is looked up under that name.
    if (pair.size() < 2) return false;
    const std::string name = pair[0].asString();
    if (name != section || pair[1].asString() != "true") return false;
    ConfigValue* value = configs->getConfigValue(section, name);
    if (!value) return false;

    // The rate-me prompt shows fewer times than the others by one.
    const int64_t bound = user_ == User::RateMe ? int64_t(value->maxValue()) - 1 : int64_t(value->maxValue());
    // Example: max 3 lets a video ad through with shown 0 to 3, and a rate-me prompt with shown 0
    // to 2.
    if (shown > bound) return false;

    auto countShown = [&] {
        defaults.incrementIntegerForKey(keys.shown);
        defaults.synchronize();
    };
    // The first showing needs an exact match; a chance counter already past the initial number
    // waits for an interval step.
    if (chances == value->initialNumber()) {
        countShown();
        return true;
    }
    // Example: total 1 and interval 5 give next 7. At chance 7 the total becomes 7, so the next
    // showing is at 13.
    const int64_t next = int64_t(total_) + value->intervalTime() + 1;
    if (chances == next) {
        countShown();
        total_ = counterAsInt(next);
        return true;
    }
    return false;
}

CrossPromotionDecision crossPromotionChecker(const CrossPromotionCounts& counts) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    CrossPromotionDecision d;
    // A returning user is turned away at once when the reply asks for new installs only, and no
    // chance is counted.
    if (defaults.boolForKey(kDefaultsPromoUserInitialized)) {
        if (counts.onlyNewInstalls) return d;
    } else {
        // The first call marks the user, so later calls honour onlyNewInstalls.
        defaults.setBool(true, kDefaultsPromoUserInitialized);
        defaults.synchronize();
    }

    // Every call that gets past the new-installs test counts one chance before any comparison.
    d.chances = defaults.incrementIntegerForKey(kDefaultsPromoChances);
    defaults.synchronize();
    d.anchor = defaults.integerForKey(kDefaultsPromoAnchor);
    d.shown = defaults.integerForKey(kDefaultsPromoShown);

    // Anchor 0 means showings have not begun. The anchor is set to 1 only on a call whose chance
    // count equals initialCount exactly.
    if (d.anchor == 0) {
        if (d.chances != counts.initialCount) return d;
        d.anchor = 1;
        defaults.setInteger(d.anchor, kDefaultsPromoAnchor);
        defaults.synchronize();
    }
    const bool withinMaximum = d.shown <= counts.maximum;
    if (d.chances == d.anchor && withinMaximum) {
        d.show = true;
        return d;
    }
    // After this showing the anchor is moved on from the current chance count, so the next
    // interval is measured from here.
    if (d.chances == counterSum(d.anchor, counts.interval) && withinMaximum) {
        defaults.setInteger(counterSum(d.chances, 1), kDefaultsPromoAnchor);
        defaults.synchronize();
        d.show = true;
        return d;
    }
    // Set only when nothing was shown and the shown count is above the maximum.
    d.fullVersion = d.shown > counts.maximum;
    return d;
}
