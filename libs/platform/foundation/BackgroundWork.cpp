/*
 * Keeps a single in-flight counter under one mutex, with a condition variable notified whenever
 * the count falls to zero. begin and end are meant to come in pairs.
 */
#include "foundation/BackgroundWork.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ns::BackgroundWork {
namespace {
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& idle() {
    static std::condition_variable c;
    return c;
}
int count = 0;
}  // namespace

void begin() {
    std::lock_guard lock(mutex());
    ++count;
}

void end() {
    std::lock_guard lock(mutex());
    // An unmatched end clamps the count at zero instead of letting it go negative, and still wakes
    // the waiters.
    if (--count <= 0) {
        count = 0;
        idle().notify_all();
    }
}

int inFlight() {
    std::lock_guard lock(mutex());
    return count;
}

bool waitIdle(double seconds) {
    std::unique_lock lock(mutex());
    // The predicate is rechecked on every wake, so spurious wakeups don't end the wait early. On
    // timeout the result still tells whether the count is zero.
    return idle().wait_for(lock, std::chrono::duration<double>(seconds), [] { return count == 0; });
}
}  // namespace ns::BackgroundWork
