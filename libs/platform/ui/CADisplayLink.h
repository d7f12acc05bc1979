#pragma once
// Calls its target once every `frameInterval` screen refreshes. The
// application loop drives it: refreshes come at 60 Hz of ns::Clock time.
// Links fire only while the run loop is in its default mode, so no frame is
// drawn while a scroll view tracks a finger.
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class CADisplayLink : public NSObject {
public:
    static constexpr double kRefreshPeriod = 1.0 / 60.0;

    // The target is retained until the link is invalidated, as the platform does.
    static CADisplayLink* displayLinkWithTarget(NSObject* target, SEL_CallFuncO selector);

    void setFrameInterval(int interval) { frameInterval_ = interval < 1 ? 1 : interval; }
    int frameInterval() const { return frameInterval_; }
    double timestamp() const { return timestamp_; }
    bool isPaused() const { return paused_; }
    void setPaused(bool p) { paused_ = p; }

    // Joins the main loop's list of links (retained there) / leaves it and drops the target.
    void addToRunLoop();
    void invalidate();

    // One screen refresh at `now`: every live link counts it and fires when its interval is reached.
    static void refreshAll(double now);
    static bool anyActive();
    // Frames stop while something (a scroll view) tracks in another mode.
    static void setTrackingMode(bool tracking);

protected:
    ~CADisplayLink() override;

private:
    void refresh(double now);

    NSObject* target_ = nullptr;
    SEL_CallFuncO selector_ = nullptr;
    int frameInterval_ = 1;
    int refreshesSinceFire_ = 0;
    double timestamp_ = 0;
    bool paused_ = false;
    bool scheduled_ = false;
};
