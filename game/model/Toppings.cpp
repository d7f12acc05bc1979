/*
 * Registers Toppings; each record must hold "id", "position" and "rotation" as text, or decoding
 * reports damage. Copies and archives hold the same shared records in the same order.
 */
#include "model/Toppings.h"

#include "model/StoredValues.h"

namespace {
[[maybe_unused]] const bool toppingsRegistered = registerFoodClass<Toppings>("Toppings");
}  // namespace

bool Toppings::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    std::optional<PlistValue> records = stored::records(
        decoder, "toppingsArray",
        {{"id", PlistValue::Type::String}, {"position", PlistValue::Type::String}, {"rotation", PlistValue::Type::String}});
    if (!records) return stored::damaged(decoder, "Toppings", "toppingsArray");
    toppingsArray_ = FoodRecord::recordsFrom(*records);
    return true;
}

void Toppings::addToppings(const FoodRecord& record) { toppingsArray_.push_back(record); }

void Toppings::resetComponent() { toppingsArray_.clear(); }

NSObject* Toppings::copyWithZone() const {
    auto* copy = newFoodObject<Toppings>();
    // Records are shared, not duplicated, so the copy costs one reference per topping.
    for (const FoodRecord& record : toppingsArray_) copy->addToppings(record);
    return copy;
}

void Toppings::encodeWithCoder(NSCoder* coder) const {
    coder->encodePlist(FoodRecord::listOf(toppingsArray_), "toppingsArray");
}
