#pragma once
// Time for frames and timers. Everything that measures time asks Clock::current(),
// so tests install a FakeClock and step it instead of sleeping.
namespace ns {
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary start; never goes backwards for the system clock.
    virtual double now() const = 0;

    static Clock& current();
    // nullptr restores the system clock. The clock is not owned.
    static void setCurrent(Clock* clock);
};

class FakeClock : public Clock {
public:
    explicit FakeClock(double start = 1000.0) : t_(start) {}
    double now() const override { return t_; }
    void advance(double seconds) { t_ += seconds; }
    void set(double t) { t_ = t; }

private:
    double t_;
};

// Installs a FakeClock for the lifetime of the scope.
class ScopedFakeClock : public FakeClock {
public:
    explicit ScopedFakeClock(double start = 1000.0) : FakeClock(start) { Clock::setCurrent(this); }
    ~ScopedFakeClock() override { Clock::setCurrent(nullptr); }
};
}  // namespace ns
