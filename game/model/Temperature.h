/*
 * Holds the three baking offsets as atomics, so loads and stores from different threads do not
 * race. Copying reads each offset separately, so a concurrent change can mix old and new values.
 */
#pragma once
// The colour shift that baking gives: offsets added to the dough colour.
#include <atomic>

#include "model/Food.h"

class Temperature : public FoodComponent {
public:
    Temperature() = default;
    bool init() { return true; }
    bool initWithCoder(NSCoder* decoder);

    int red() const { return red_.load(); }
    void setRed(int red) { red_.store(red); }
    int green() const { return green_.load(); }
    void setGreen(int green) { green_.store(green); }
    int blue() const { return blue_.load(); }
    void setBlue(int blue) { blue_.store(blue); }

    // All three offsets 0.
    void resetComponent() override;
    const char* componentKey() const override { return kTemperatureComponentKey; }
    NSObject* copyWithZone() const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    ~Temperature() override = default;

private:
    // Zero until set; reset returns all three to zero.
    std::atomic<int> red_{0};
    std::atomic<int> green_{0};
    std::atomic<int> blue_{0};
};
