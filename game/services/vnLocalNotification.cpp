/*
 * Keeps one shared notification builder and schedules one local notification per call. The date is
 * shifted by fireDateFor, the manager's promotion-day check can stop it, and the rest comes from
 * constants and the wall clock.
 */
#include "services/vnLocalNotification.h"

#include <ctime>

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSBundle.h"
#include "services/LocalNotificationCenter.h"
#include "services/WallClock.h"
#include "services/vnFeaturedAppManager.h"

namespace {
// Created on first use; purgeSharedInstance releases it and nulls it, so the next call builds a
// new one.
vnLocalNotification* gSharedVnLocalNotification = nullptr;

std::string describeDate(double date, int32_t offset) {
    // The offset is added before formatting as UTC, so the text reads as local time; an offset of
    // 19800 gives 330 minutes and " +0530".
    std::time_t t = std::time_t(date) + offset;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    int minutes = offset / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, " %c%02d%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return std::string(text) + zone;
}
}  // namespace

vnLocalNotification* vnLocalNotification::sharedInstance() {
    if (!gSharedVnLocalNotification) {
        gSharedVnLocalNotification = new vnLocalNotification();
        // A failed init leaves the shared instance null.
        if (!gSharedVnLocalNotification->init()) CC_SAFE_RELEASE_NULL(gSharedVnLocalNotification);
    }
    return gSharedVnLocalNotification;
}

void vnLocalNotification::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gSharedVnLocalNotification); }

double vnLocalNotification::fireDateFor(double date) {
    const int hour = WallClock::current().hourAt(date);
    // Hour 9 moves the date 36000 seconds (10 hours) later; hour 22 or hour 7 leaves it as it is;
    // hours 8 and 21 both move.
    return hour >= 8 && hour <= 21 ? date + 36000.0 : date;
}

void vnLocalNotification::scheduleNotificationForDate(double date, const std::optional<std::string>& text) {
    const double fireDate = fireDateFor(date);
    // The fire date is worked out first, but nothing is scheduled unless the manager reports a
    // promotion day.
    if (!vnFeaturedAppManager::sharedInstance()->isPromoDay()) return;

    ScheduledNotification n;
    n.fireDate = fireDate;
    n.utcOffset = WallClock::current().utcOffsetAt(fireDate);
    // Both an absent text and an empty one fall back to kBuiltInText.
    n.alertBody = text && !text->empty() ? *text : kBuiltInText;
    n.alertAction = NSBundle::mainBundle().localizedStringForKey("View");
    n.launchImage = kLaunchImage;
    n.soundName = kSoundName;
    NSLogDebug("Notification will be shown on: %s", describeDate(fireDate, n.utcOffset).c_str());
    NSLogDebug("%s", n.alertBody.c_str());
    LocalNotificationCenter::shared().schedule(n);
}
