/*
 * Registers Shape for decoding and archives its single id under "shapeId". A missing key decodes
 * as 0, and an unreadable one reports damage.
 */
#include "model/Shape.h"

#include "model/StoredValues.h"

namespace {
[[maybe_unused]] const bool shapeRegistered = registerFoodClass<Shape>("Shape");
}  // namespace

bool Shape::init() {
    shapeId_ = 1;
    return true;
}

bool Shape::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    std::optional<int32_t> id = stored::int32(decoder, "shapeId");
    if (!id) return stored::damaged(decoder, "Shape", "shapeId");
    shapeId_ = *id;
    return true;
}

void Shape::resetComponent() { shapeId_ = 1; }

NSObject* Shape::copyWithZone() const {
    auto* copy = newFoodObject<Shape>();
    copy->setShapeId(shapeId());
    return copy;
}

void Shape::encodeWithCoder(NSCoder* coder) const { coder->encodeInt(shapeId(), "shapeId"); }
