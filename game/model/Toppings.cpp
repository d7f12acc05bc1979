#include "model/Toppings.h"

namespace {
[[maybe_unused]] const bool registered = registerFoodClass<Toppings>("Toppings");
}  // namespace

bool Toppings::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    toppingsArray_ = FoodRecord::recordsFrom(decoder->decodePlistForKey("toppingsArray"));
    return true;
}

void Toppings::addToppings(const FoodRecord& record) { toppingsArray_.push_back(record); }

void Toppings::resetComponent() { toppingsArray_.clear(); }

NSObject* Toppings::copyWithZone() const {
    auto* copy = newFoodObject<Toppings>();
    for (const FoodRecord& record : toppingsArray_) copy->addToppings(record);
    return copy;
}

void Toppings::encodeWithCoder(NSCoder* coder) const {
    coder->encodePlist(FoodRecord::listOf(toppingsArray_), "toppingsArray");
}
