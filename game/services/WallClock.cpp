/*
 * Turns an absolute moment into a local hour: hourAt adds the clock's zone offset and takes the
 * hour of that day. current() returns the clock installed by setCurrent, or a static system clock
 * when none is installed.
 */
#include "services/WallClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {
WallClock* gCurrent = nullptr;
}

int WallClock::hourAt(double time) const {
    const double local = std::floor(time) + utcOffsetAt(time);
    // A floored modulo keeps the result in 0..86399 even before 1970; e.g. local -3600 gives -3600
    // - 86400 * -1 = 82800, so the hour is 23.
    const double secondsOfDay = local - 86400.0 * std::floor(local / 86400.0);
    return int(secondsOfDay / 3600.0);
}

WallClock& WallClock::current() {
    static SystemWallClock system;
    return gCurrent ? *gCurrent : system;
}

void WallClock::setCurrent(WallClock* clock) { gCurrent = clock; }

double SystemWallClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int32_t SystemWallClock::utcOffsetAt(double time) const {
    std::time_t t = std::time_t(std::floor(time));
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return int32_t(local.tm_gmtoff);
}
