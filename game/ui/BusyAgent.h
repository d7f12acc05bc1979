#pragma once
// The shared busy overlay: a dimmed full-window view with a white spinner and
// the text "Processing. . .", shown over the key window while something the
// player waits for is under way. Counted: every YES adds one, and a single NO
// clears the count and takes the overlay down. Main thread only.
#include <cstdint>

#include "foundation/NSObject.h"

class UIActivityIndicatorView;
class UILabel;
class UIView;

class BusyAgent : public NSObject {
public:
    // The shared agent, made with myinit on first call.
    static BusyAgent* defaultAgent();
    // Tests: takes the overlay down and drops the shared agent, so the next
    // defaultAgent() builds a new one for the key window of that moment.
    static void purgeDefaultAgent();

    BusyAgent() = default;
    // Refused: the agent is made only through defaultAgent.
    bool init() { return false; }
    // Count 0 and the overlay built for the key window (or the zero rectangle without one).
    bool myinit();

    // YES adds 1 to the count, NO sets it to 0. Count 0 takes the overlay out of
    // its window; 1 or more shows it in the key window, in front.
    void makeBusy(bool busy);
    void queueBusy() { makeBusy(true); }
    void dequeueBusy() { makeBusy(false); }
    // Count 0 and the overlay taken down.
    void forceRemoveBusyState();

    int32_t busyCount() const { return busyCount_; }
    UIView* view() const { return view_; }
    UIActivityIndicatorView* wait() const { return wait_; }
    UILabel* busyLabel() const { return busyLabel_; }

    static constexpr const char* kBusyTextKey = "Processing. . .";

protected:
    ~BusyAgent() override;

private:
    void show();

    UIView* view_ = nullptr;                   // retained
    UIActivityIndicatorView* wait_ = nullptr;  // retained
    UILabel* busyLabel_ = nullptr;             // retained
    int32_t busyCount_ = 0;
};
