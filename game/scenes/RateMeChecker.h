#pragma once
// Whether a cookie started from the main menu may bring up the rate-me
// prompt: the pop-up rule on the remote configuration's "ratemepopup"
// section, counted in the user defaults; never without a connection.
#include <cstdint>

#include "services/PopUpFrequencyRule.h"

// User-defaults keys of the dough-scene prompts.
inline constexpr const char* kDefaultsFromPlayButton = "fromPlayButton";
inline constexpr const char* kDefaultsAlertPrompted = "alertPrompted";

class RateMeChecker {
public:
    // Reads the chance counter (already counted for this chance) and the shown
    // count; a yes adds one to the shown count and stores it.
    bool rateMeChecker() { return rule_.check(kRateMeSection); }

    // The running total of the check: 1 at every launch, kept by the process only.
    int32_t total() const { return rule_.total(); }

private:
    PopUpFrequencyRule rule_{PopUpFrequencyRule::User::RateMe};
};
