#pragma once
// A boxed number, for the places that hand a number around as an object (a
// notification's object, a keyed collection of objects). Immutable: a copy is
// the same object retained. Integers and reals convert into each other like
// the platform's number objects (a real read as an integer is truncated).
#include <cstdint>
#include <string>

#include "foundation/NSObject.h"

class NSNumber : public NSObject {
public:
    // Autoreleased.
    static NSNumber* numberWithInt(int32_t value);
    static NSNumber* numberWithLongLong(int64_t value);
    static NSNumber* numberWithFloat(float value);
    static NSNumber* numberWithDouble(double value);
    static NSNumber* numberWithBool(bool value);

    explicit NSNumber(int64_t value) : integer_(value), real_(double(value)), isReal_(false) {}
    explicit NSNumber(int32_t value) : NSNumber(int64_t(value)) {}
    explicit NSNumber(double value) : integer_(int64_t(value)), real_(value), isReal_(true) {}
    explicit NSNumber(float value) : NSNumber(double(value)) {}
    explicit NSNumber(bool value) : NSNumber(int64_t(value ? 1 : 0)) {}

    int32_t intValue() const { return int32_t(integer_); }
    int64_t longLongValue() const { return integer_; }
    float floatValue() const { return float(real_); }
    double doubleValue() const { return real_; }
    bool boolValue() const { return isReal_ ? real_ != 0 : integer_ != 0; }
    // Whether it was made from a real number.
    bool isReal() const { return isReal_; }

    // Equal values, whatever kind each was made from (1 equals 1.0).
    bool isEqualToNumber(const NSNumber* other) const;

    NSObject* copyWithZone() const override;
    // "42", "0.5"
    std::string description() const override;

protected:
    ~NSNumber() override = default;

private:
    int64_t integer_;
    double real_;
    bool isReal_;
};
