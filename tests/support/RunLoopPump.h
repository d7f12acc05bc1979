#pragma once
// Runs passes of the main run loop from a test.
#include <chrono>
#include <functional>
#include <thread>

#include "foundation/NSRunLoop.h"

// How long a pump lets real time pass before it gives up: far beyond any
// outcome on this machine, even when it is busy many times over.
inline constexpr double kPumpSeconds = 60.0;

// Runs passes until `done` holds; false when `seconds` of wall time pass
// first (the bound only keeps a broken test from hanging).
inline bool pumpUntil(const std::function<bool()>& done, double seconds = kPumpSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop->runOnce();
        loop->waitForWork(0.002);
    }
    return true;
}

// Runs passes until no posted task is left (timers aside), so that whatever
// was already sent to the main loop has arrived.
inline bool pumpUntilIdle(double seconds = kPumpSeconds) {
    return pumpUntil([] { return !NSRunLoop::mainRunLoop()->hasPendingTasks(); }, seconds);
}

// Drops the main loop's posted tasks unrun, again and again, until `done`
// holds (say, a count a dropped task should have given back); false when
// `seconds` pass first. Workers may still be posting when it starts.
inline bool cancelUntil(const std::function<bool()>& done, double seconds = kPumpSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    while (true) {
        loop->cancelAll();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
