/*
 * The shape id lives in an atomic, so the main thread and an archiving thread can read and write
 * it without a data race.
 */
#pragma once
// The chosen cookie shape.
#include <atomic>

#include "model/Food.h"

class Shape : public FoodComponent {
public:
    Shape() = default;
    // Shape 1.
    bool init();
    bool initWithCoder(NSCoder* decoder);

    int shapeId() const { return shapeId_.load(); }
    void setShapeId(int shapeId) { shapeId_.store(shapeId); }

    // Shape 1.
    void resetComponent() override;
    const char* componentKey() const override { return kShapeComponentKey; }
    NSObject* copyWithZone() const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    ~Shape() override = default;

private:
    // Stays 0 after decoding a missing key; only init and reset set 1.
    std::atomic<int> shapeId_{0};
};
