/*
 * Registers Ingredients and keeps ingredient ids as text under the archive key "ingredienstArray".
 * Decoding accepts text or integer items, copying re-forms each text through its integer value,
 * and the archival copy keeps the texts exactly.
 */
#include "model/Ingredients.h"

#include <algorithm>
#include <cstdint>

#include "foundation/Format.h"
#include "model/StoredValues.h"

namespace {
[[maybe_unused]] const bool ingredientsRegistered = registerFoodClass<Ingredients>("Ingredients");

// The integer value of a text, saturating like the platform's intValue.
int intValueOf(const std::string& text) {
    int64_t v = PlistValue(text).asInt();
    // Values outside the int range saturate: 5000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

bool Ingredients::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    std::optional<PlistValue::Array> list = stored::list(decoder, "ingredienstArray");
    if (!list) return stored::damaged(decoder, "Ingredients", "ingredienstArray");
    for (const PlistValue& item : *list) {
        // Any item other than text or an integer is damage, and one bad item fails the whole
        // component.
        if (!item.isString() && !item.isInteger()) return stored::damaged(decoder, "Ingredients", "ingredienstArray");
        ingredienstArray_.push_back(item.asString());
    }
    return true;
}

void Ingredients::addIngredients(int ingredientId) { ingredienstArray_.push_back(ns::format("%d", ingredientId)); }

void Ingredients::resetComponent() { ingredienstArray_.clear(); }

NSObject* Ingredients::copyWithZone() const {
    auto* copy = newFoodObject<Ingredients>();
    // Because of the round trip, the copy's texts can differ from the originals.
    for (const std::string& id : ingredienstArray_) copy->addIngredients(intValueOf(id));
    return copy;
}

FoodComponent* Ingredients::archivalCopy() const {
    auto* copy = newFoodObject<Ingredients>();
    copy->ingredienstArray_ = ingredienstArray_;
    return copy;
}

void Ingredients::encodeWithCoder(NSCoder* coder) const {
    PlistValue::Array list(ingredienstArray_.begin(), ingredienstArray_.end());
    coder->encodePlist(PlistValue(std::move(list)), "ingredienstArray");
}
