/*
 * Keeps scheduled notifications in a property list file and hands out those that fall due. Every
 * read goes through scheduled(), which parses the file and sorts it by fire date. Every change
 * rewrites the whole file: schedule appends, takeDue drops the leading due entries, and cancelAll
 * deletes the file. A retained repeating timer calls deliverDue each second. deliverDue takes the
 * due entries and passes each, as a UILocalNotification, to the receiver or else to the
 * application delegate.
 */
#include "services/LocalNotificationCenter.h"

#include <algorithm>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSTimer.h"
#include "foundation/PlistValue.h"
#include "services/WallClock.h"
#include "ui/UIApplication.h"

namespace {
// Seconds between delivery checks, so a notification reaches the game up to about one second after
// its fire date.
constexpr double kDeliveryInterval = 1.0;

// The keys match those read back in scheduled(). The offset is stored as a 64-bit integer and
// narrowed back to 32 bits on reading.
PlistValue toPlist(const ScheduledNotification& n) {
    return PlistValue(PlistValue::Dict{
        {"fireDate", PlistValue(n.fireDate)},
        {"timeZoneOffset", PlistValue(int64_t(n.utcOffset))},
        {"alertBody", PlistValue(n.alertBody)},
        {"alertAction", PlistValue(n.alertAction)},
        {"launchImage", PlistValue(n.launchImage)},
        {"soundName", PlistValue(n.soundName)},
    });
}
}  // namespace

LocalNotificationCenter& LocalNotificationCenter::shared() {
    static LocalNotificationCenter center;
    return center;
}

// Makes sure the Library directory exists on each call, so the first write has somewhere to go.
std::string LocalNotificationCenter::filePath() {
    const std::string library = ns::appHomePath() + "/Library";
    NSFileManager::defaultManager().createDirectoryAtPath(library, true);
    return library + "/LocalNotifications.plist";
}

std::vector<ScheduledNotification> LocalNotificationCenter::scheduled() const {
    std::vector<ScheduledNotification> list;
    const std::string path = filePath();
    // No file, as after cancelAll, means nothing is pending.
    if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return list;
    PlistValue stored = PlistValue::readFile(path);
    for (const PlistValue& item : stored.asArray()) {
        // An entry that is not a dictionary or has no numeric fireDate is skipped. The next write
        // then drops it from the file.
        if (!item.isDict() || !item["fireDate"].isNumber()) continue;
        ScheduledNotification n;
        n.fireDate = item["fireDate"].asDouble();
        n.utcOffset = int32_t(item["timeZoneOffset"].asInt());
        n.alertBody = item["alertBody"].asString();
        n.alertAction = item["alertAction"].asString();
        n.launchImage = item["launchImage"].asString();
        n.soundName = item["soundName"].asString();
        list.push_back(std::move(n));
    }
    // A stable sort keeps schedule order among equal fire dates, so schedule can simply append.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    return list;
}

void LocalNotificationCenter::write(const std::vector<ScheduledNotification>& list) const {
    PlistValue::Array items;
    for (const auto& n : list) items.push_back(toPlist(n));
    if (!PlistValue(std::move(items)).writeFile(filePath()))
        NSLog("LocalNotificationCenter: cannot write %s", filePath().c_str());
}

// Read, append and rewrite. Placement does not matter because the next read sorts.
void LocalNotificationCenter::schedule(const ScheduledNotification& notification) {
    std::vector<ScheduledNotification> list = scheduled();
    list.push_back(notification);
    write(list);
}

void LocalNotificationCenter::cancelAll() {
    NSFileManager::defaultManager().removeItemAtPath(filePath());
}

std::vector<ScheduledNotification> LocalNotificationCenter::takeDue(double now) {
    std::vector<ScheduledNotification> list = scheduled();
    // The list is sorted, so the due entries are a prefix. With fire dates 10, 20 and 30 and now
    // 20, entries 10 and 20 are due (a date equal to now counts), and the file is rewritten
    // holding only 30.
    auto firstLater = std::find_if(list.begin(), list.end(), [now](const auto& n) { return n.fireDate > now; });
    std::vector<ScheduledNotification> due(list.begin(), firstLater);
    // Nothing due leaves the file untouched.
    if (!due.empty()) write(std::vector<ScheduledNotification>(firstLater, list.end()));
    return due;
}

std::optional<ScheduledNotification> LocalNotificationCenter::takeLaunchNotification(double now) {
    std::vector<ScheduledNotification> due = takeDue(now);
    if (due.empty()) return std::nullopt;
    // takeDue has already removed every due entry from the file, so the earlier ones are gone for
    // good. With due dates 10 and 20, 20 is answered.
    return due.back();
}

UILocalNotification* LocalNotificationCenter::makeLocalNotification(const ScheduledNotification& n) {
    auto* notification = new UILocalNotification();
    // Autoreleased, so the receiver or delegate must retain it to keep it. The time-zone offset is
    // not carried over.
    notification->autorelease();
    notification->fireDate = n.fireDate;
    notification->alertBody = n.alertBody;
    notification->alertAction = n.alertAction;
    notification->userInfo = {{"launchImage", n.launchImage}, {"soundName", n.soundName}};
    return notification;
}

void LocalNotificationCenter::deliverDue() {
    UIApplication* app = UIApplication::sharedApplication();
    // Away (minimised), the game is told nothing: the notification waits, and
    // the return to the foreground takes it as the one the player came back for.
    if (app->applicationState() == UIApplicationStateBackground) return;
    // Taking an entry removes it from the file even when there is neither a receiver nor a
    // delegate to get it.
    std::vector<ScheduledNotification> due = takeDue(WallClock::current().now());
    for (const auto& n : due) {
        NSLogDebug("LocalNotificationCenter: %s", n.alertBody.c_str());
        // A set receiver takes the place of the application delegate.
        if (receiver_)
            receiver_(makeLocalNotification(n));
        else if (UIApplicationDelegate* delegate = app->delegate())
            delegate->applicationDidReceiveLocalNotification(app, makeLocalNotification(n));
    }
}

void LocalNotificationCenter::startDelivery() {
    // Starting twice keeps the one timer.
    if (timer_) return;
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kDeliveryInterval, true, [this](NSTimer*) { deliverDue(); });
    // Retained so timer_ stays valid until stopDelivery. The lambda captures this, which is the
    // function-local singleton.
    timer_->retain();
}

void LocalNotificationCenter::stopDelivery() {
    if (!timer_) return;
    // Invalidated before the release, so the run loop stops calling deliverDue.
    timer_->invalidate();
    timer_->release();
    timer_ = nullptr;
}
