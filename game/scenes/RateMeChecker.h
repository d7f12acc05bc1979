#pragma once
// Whether a cookie started from the main menu may bring up the rate-me
// prompt: the pop-up rule of the remote configuration's "ratemepopup"
// section, counted in the user defaults. The check answers yes at the
// section's initial chance and then every interval + 1 chances after the
// last yes, at most maxValue times; never without a connection.
#include <cstdint>

// User-defaults keys of the dough-scene prompts.
inline constexpr const char* kDefaultsFromPlayButton = "fromPlayButton";
inline constexpr const char* kDefaultsRateMeChances = "numOfTimesShownRateMe";
inline constexpr const char* kDefaultsRateMeShown = "MaxPopUpOnRateMe";
inline constexpr const char* kDefaultsAlertPrompted = "alertPrompted";
inline constexpr const char* kRateMeSection = "ratemepopup";

class RateMeChecker {
public:
    // Reads the chance counter (already counted for this chance) and the shown
    // count; a yes adds one to the shown count and stores it.
    bool rateMeChecker();
    // Whether the reachability monitor reports Wi-Fi or a mobile connection.
    static bool connectedToInternet();

    // The running total of the check: 1 at every launch, kept by the process only.
    int32_t total() const { return total_; }

private:
    int32_t total_ = 1;
};
