#pragma once
// Builds and schedules one promotion notification; the cross-promotion
// manager decides when and how many.
#include <optional>
#include <string>

#include "foundation/NSObject.h"

class vnLocalNotification : public NSObject {
public:
    static constexpr const char* kBuiltInText =
        "Today is a promotion day at Varnel! Look out for our apps and special offers.";
    static constexpr const char* kLaunchImage = "Default.png";
    static constexpr const char* kSoundName = "bell.mp3";

    static vnLocalNotification* sharedInstance();
    static void purgeSharedInstance();

    vnLocalNotification() = default;
    bool init() { return true; }

    // A date whose hour, in the device's time zone, is 8 to 21 moves 10 hours
    // later; any other stays.
    static double fireDateFor(double date);

    // Schedules one notification at fireDateFor(date) with the text (the
    // built-in one when there is none), unless it is no promotion day.
    void scheduleNotificationForDate(double date, const std::optional<std::string>& text);

    int badgeCount() const { return badgeCount_; }
    void setBadgeCount(int count) { badgeCount_ = count; }

protected:
    ~vnLocalNotification() override = default;

private:
    int badgeCount_ = 0;
};
