/*
 * Dough is registered under the class name "Dough" for decoding. Its colour is worked out from the
 * catalogue's dough colour entry plus optional temperature offsets, then stored as three bytes.
 */
#include "model/Dough.h"

#include <cmath>

#include "data/CookiesConfig.h"
#include "model/StoredValues.h"
#include "model/Temperature.h"

namespace {
[[maybe_unused]] const bool doughRegistered = registerFoodClass<Dough>("Dough");

// The low 8 bits of the value truncated toward zero; values no integer can
// hold read as 0 rather than being undefined.
GLubyte lowByte(double value) {
    // Non-finite values, or values at or above 9e18 in magnitude, would not fit an int64_t, so
    // they give 0. Otherwise the value wraps: 300.7 truncates to 300, and 300 & 0xFF is 44; -1
    // gives 255.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return 0;
    return static_cast<GLubyte>(static_cast<int64_t>(value) & 0xFF);
}
}  // namespace

bool Dough::init() {
    doughId_ = 1;
    setDoughColor(1);
    return true;
}

bool Dough::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    std::optional<int32_t> id = stored::int32(decoder, "doughId");
    if (!id) return stored::damaged(decoder, "Dough", "doughId");
    doughId_ = *id;
    return true;
}

void Dough::setDoughColor(int doughId) { setDoughColorWithDoughId(doughId, nullptr); }

void Dough::setDoughColorWithDoughId(int doughId, const Temperature* temperature) {
    PlistValue entry = config_ ? config_->getDoughColorDataWithId(doughId) : PlistValue();
    // Channels are read as floats, offsets added as floats.
    float red = entry["redChannel"].asFloat() + (temperature ? float(temperature->red()) : 0.f);
    float green = entry["greenChannel"].asFloat() + (temperature ? float(temperature->green()) : 0.f);
    float blue = entry["blueChannel"].asFloat() + (temperature ? float(temperature->blue()) : 0.f);
    // Offsets are added before the byte is taken, so a channel of 250 with an offset of 10 gives
    // 260, which wraps to 4 instead of stopping at 255.
    color_ = ccColor3B{lowByte(red), lowByte(green), lowByte(blue)};
}

void Dough::resetComponent() { doughId_ = 1; }

NSObject* Dough::copyWithZone() const {
    auto* copy = newFoodObject<Dough>();
    // Colour and catalogue are not carried over, so the copy is black with no catalogue until both
    // are set again.
    copy->doughId_ = doughId_;
    return copy;
}

void Dough::encodeWithCoder(NSCoder* coder) const { coder->encodeInt(doughId_, "doughId"); }
