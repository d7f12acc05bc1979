#include "model/Toppings.h"

namespace {
[[maybe_unused]] const bool registered = registerFoodClass<Toppings>("Toppings");
}  // namespace

bool Toppings::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    const PlistValue list = decoder->decodePlistForKey("toppingsArray");
    for (const PlistValue& item : list.asArray())
        if (item.isDict()) toppingsArray_.emplace_back(item);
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
    PlistValue::Array list;
    list.reserve(toppingsArray_.size());
    for (const FoodRecord& record : toppingsArray_) list.push_back(record.value());
    coder->encodePlist(PlistValue(std::move(list)), "toppingsArray");
}
