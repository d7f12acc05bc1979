/*
 * Registers Temperature and archives its three colour offsets under "red", "green" and "blue",
 * each decoded through stored::int32.
 */
#include "model/Temperature.h"

#include "model/StoredValues.h"

namespace {
[[maybe_unused]] const bool temperatureRegistered = registerFoodClass<Temperature>("Temperature");
}  // namespace

bool Temperature::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    std::optional<int32_t> red = stored::int32(decoder, "red");
    if (!red) return stored::damaged(decoder, "Temperature", "red");
    std::optional<int32_t> green = stored::int32(decoder, "green");
    if (!green) return stored::damaged(decoder, "Temperature", "green");
    std::optional<int32_t> blue = stored::int32(decoder, "blue");
    if (!blue) return stored::damaged(decoder, "Temperature", "blue");
    // All three are read before any is stored, so a failure reports the first bad key and leaves
    // the fields untouched.
    red_ = *red;
    green_ = *green;
    blue_ = *blue;
    return true;
}

void Temperature::resetComponent() {
    red_ = 0;
    green_ = 0;
    blue_ = 0;
}

NSObject* Temperature::copyWithZone() const {
    auto* copy = newFoodObject<Temperature>();
    copy->setRed(red());
    copy->setGreen(green());
    copy->setBlue(blue());
    return copy;
}

void Temperature::encodeWithCoder(NSCoder* coder) const {
    coder->encodeInt(red(), "red");
    coder->encodeInt(green(), "green");
    coder->encodeInt(blue(), "blue");
}
