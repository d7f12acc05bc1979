/*
 * Makes boxed numbers: each factory wraps its value in a new NSNumber and hands it to the
 * autorelease pool. Equality compares integers exactly when both were made from integers,
 * otherwise the doubles. A copy is the same object retained. Text gives integers in decimal and
 * reals with as few digits as read back equal.
 */
#include "foundation/NSNumber.h"

#include <cstdlib>

#include "foundation/Format.h"

NSNumber* NSNumber::numberWithInt(int32_t value) { return ns_autorelease(new NSNumber(value)); }
NSNumber* NSNumber::numberWithLongLong(int64_t value) { return ns_autorelease(new NSNumber(value)); }
NSNumber* NSNumber::numberWithFloat(float value) { return ns_autorelease(new NSNumber(value)); }
NSNumber* NSNumber::numberWithDouble(double value) { return ns_autorelease(new NSNumber(value)); }
NSNumber* NSNumber::numberWithBool(bool value) { return ns_autorelease(new NSNumber(value)); }

bool NSNumber::isEqualToNumber(const NSNumber* other) const {
    if (!other) return false;
    if (!isReal_ && !other->isReal_) return integer_ == other->integer_;
    // Either side real means the doubles are compared: 1 and 1.0 both hold 1.0 there, so they are
    // equal.
    return real_ == other->real_;
}

NSObject* NSNumber::copyWithZone() const {
    auto* self = const_cast<NSNumber*>(this);
    self->retain();
    return self;
}

std::string NSNumber::description() const {
    if (!isReal_) return ns::format("%lld", static_cast<long long>(integer_));
    // The shortest text that reads back as the same value.
    for (int digits = 15; digits < 17; ++digits) {
        std::string text = ns::format("%.*g", digits, real_);
        if (std::strtod(text.c_str(), nullptr) == real_) return text;
    }
    return ns::format("%.17g", real_);
}
