#pragma once
// The system's scheduler of local notifications, for a desktop game: the
// scheduled notifications are kept in a property list in the application home
// ("Library/LocalNotifications.plist"), so they outlive the process.
//
// While the game runs on screen (focused or not), a timer on the main run
// loop hands each notification that falls due to the application delegate's
// local-notification callback. One that falls due while the game is in the
// background (minimised) stays pending: the return to the foreground takes it
// (takeLaunchNotification) as the notification the game was brought back
// with, as the next launch does for one that fell due while it was closed.
// Fire dates are WallClock seconds. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class NSTimer;
class UILocalNotification;

struct ScheduledNotification {
    double fireDate = 0;      // WallClock seconds
    int32_t utcOffset = 0;    // of the time zone it was planned in
    std::string alertBody;
    std::string alertAction;
    std::string launchImage;
    std::string soundName;
    bool operator==(const ScheduledNotification&) const = default;
};

class LocalNotificationCenter {
public:
    static LocalNotificationCenter& shared();
    static std::string filePath();

    void schedule(const ScheduledNotification& notification);
    // Pending notifications, earliest first.
    std::vector<ScheduledNotification> scheduled() const;
    void cancelAll();

    // Removes and answers the pending notifications due at `now`, earliest first.
    std::vector<ScheduledNotification> takeDue(double now);
    // The latest of those that fell due before `now` (the others are dropped,
    // as the system shows one launch notification). Asked at launch and on
    // the return from the background.
    std::optional<ScheduledNotification> takeLaunchNotification(double now);

    // Hands the due notifications to the application delegate now, and every
    // second from the main run loop while started; nothing while the
    // application is in the background.
    void deliverDue();
    void startDelivery();
    void stopDelivery();
    // Who gets a notification that falls due while the game runs; by default
    // the application delegate's local-notification callback.
    using Receiver = std::function<void(UILocalNotification*)>;
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    bool isDelivering() const { return timer_ != nullptr; }

    // The notification object the application delegate gets (autoreleased).
    static UILocalNotification* makeLocalNotification(const ScheduledNotification& notification);

private:
    LocalNotificationCenter() = default;
    void write(const std::vector<ScheduledNotification>& list) const;

    NSTimer* timer_ = nullptr;  // retained
    Receiver receiver_;
};
