/*
 * Answers the installed clock or, when none is installed, a static clock backed by steady_clock.
 */
#include "foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace ns {
namespace {
class SystemClock : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};
SystemClock systemClock;
// The acquire/release pairing makes a clock installed on one thread visible to readers on other
// threads. The pointer is not owned and must outlive its installation.
std::atomic<Clock*> installed{nullptr};
}  // namespace

Clock& Clock::current() {
    Clock* c = installed.load(std::memory_order_acquire);
    return c ? *c : systemClock;
}

void Clock::setCurrent(Clock* clock) { installed.store(clock, std::memory_order_release); }
}  // namespace ns
