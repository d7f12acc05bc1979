#include "model/Temperature.h"

namespace {
[[maybe_unused]] const bool registered = registerFoodClass<Temperature>("Temperature");
}  // namespace

bool Temperature::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    red_ = static_cast<int32_t>(decoder->decodeIntForKey("red"));
    green_ = static_cast<int32_t>(decoder->decodeIntForKey("green"));
    blue_ = static_cast<int32_t>(decoder->decodeIntForKey("blue"));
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
