#pragma once
// Calendar time for what is planned by the date (the promotion's
// notifications): seconds since 1970 and the local time zone's offset.
// ns::Clock measures frame time and knows no date, so this is its own clock;
// tests install a fixed one with the time zone they need.
#include <cstdint>

class WallClock {
public:
    virtual ~WallClock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual double now() const = 0;
    // Seconds east of UTC of the device's time zone at that moment.
    virtual int32_t utcOffsetAt(double time) const = 0;

    // The hour of the day (0-23) of that moment in the device's time zone.
    int hourAt(double time) const;

    static WallClock& current();
    // nullptr restores the system's clock and time zone. Not owned.
    static void setCurrent(WallClock* clock);
};

// The system's time and its default time zone.
class SystemWallClock : public WallClock {
public:
    double now() const override;
    int32_t utcOffsetAt(double time) const override;
};

// A set time in a time zone of a fixed offset; installed for its lifetime.
class ScopedFixedWallClock : public WallClock {
public:
    ScopedFixedWallClock(double time, int32_t utcOffset) : time_(time), offset_(utcOffset) { setCurrent(this); }
    ~ScopedFixedWallClock() override { setCurrent(nullptr); }
    ScopedFixedWallClock(const ScopedFixedWallClock&) = delete;
    ScopedFixedWallClock& operator=(const ScopedFixedWallClock&) = delete;

    double now() const override { return time_; }
    int32_t utcOffsetAt(double) const override { return offset_; }
    void set(double time) { time_ = time; }
    void advance(double seconds) { time_ += seconds; }

private:
    double time_;
    int32_t offset_;
};
