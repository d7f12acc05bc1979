#pragma once
// How often the things that interrupt the player may appear, counted in the
// user defaults against numbers from the server.
//
// The section rule serves the video ad, the mailing-list form and the rate-me
// prompt on a section of the remote configuration: yes at the section's
// initial chance, then whenever the chance counter reaches the running total
// plus interval + 1, while the shown count stays within the section's
// maximum. The running total lives in the rule object, so it starts at 1 with
// every launch (each user keeps one rule for the life of the process).
//
// The cross-promotion rule works on the counts of the cross-promotion reply.
#include <cstdint>
#include <functional>
#include <string>

// User-defaults keys of the section rule's users.
inline constexpr const char* kDefaultsRhythmChances = "numOfTimesShownRhythm";
inline constexpr const char* kDefaultsRhythmShown = "MaxPopUpOnRhythm";
inline constexpr const char* kDefaultsEmailChances = "numOfTimesShownEmail";
inline constexpr const char* kDefaultsEmailShown = "MaxPopUpOnEmail";
inline constexpr const char* kDefaultsRateMeChances = "numOfTimesShownRateMe";
inline constexpr const char* kDefaultsRateMeShown = "MaxPopUpOnRateMe";
inline constexpr const char* kEmailSection = "emailpopup";
inline constexpr const char* kRateMeSection = "ratemepopup";

// User-defaults keys of the cross-promotion rule.
inline constexpr const char* kDefaultsPromoChances = "numOfPopUpShown";
inline constexpr const char* kDefaultsPromoAnchor = "popUpCount";
inline constexpr const char* kDefaultsPromoShown = "MaxPopUp";
inline constexpr const char* kDefaultsPromoUserInitialized = "featuredAppUserInitialized";

class PopUpFrequencyRule {
public:
    enum class User {
        VideoAd,      // counts its own chance; honours "didReset"; shown <= max
        MailingList,  // the caller counts the chance; shown <= max
        RateMe,       // the caller counts the chance; shown < max
    };

    // `connected` answers whether the internet can be reached; by default the
    // reachability monitor is asked (Wi-Fi or mobile).
    explicit PopUpFrequencyRule(User user, std::function<bool()> connected = {});

    // One chance of the section: whether to show now. A yes adds one to the
    // shown count in the user defaults.
    bool check(const std::string& section);

    // The running total: 1 at every launch.
    int32_t total() const { return total_; }

    // Wi-Fi or a mobile connection, as the reachability monitor reports it.
    static bool connectedToInternet();

private:
    User user_;
    std::function<bool()> connected_;
    int32_t total_ = 1;
};

// The cross-promotion manager's numbers from its reply.
struct CrossPromotionCounts {
    int32_t initialCount = 0;
    int32_t interval = 0;
    int32_t maximum = 1;  // before any reply
    bool onlyNewInstalls = false;
};

struct CrossPromotionDecision {
    bool show = false;
    // The shown count passed the maximum: the promotion ends for this launch.
    bool fullVersion = false;
    // The counters as read by this call (chances, anchor, shown), for the manager's fields.
    int64_t chances = 0;
    int64_t anchor = 0;
    int64_t shown = 0;
};

// One call of the cross-promotion pop-up's rule; reads and writes its counters
// in the user defaults. The shown count is the caller's to raise after a showing.
CrossPromotionDecision crossPromotionChecker(const CrossPromotionCounts& counts);
