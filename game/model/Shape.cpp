#include "model/Shape.h"

namespace {
[[maybe_unused]] const bool registered = registerFoodClass<Shape>("Shape");
}  // namespace

bool Shape::init() {
    shapeId_ = 1;
    return true;
}

bool Shape::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    shapeId_ = static_cast<int32_t>(decoder->decodeIntForKey("shapeId"));
    return true;
}

void Shape::resetComponent() { shapeId_ = 1; }

NSObject* Shape::copyWithZone() const {
    auto* copy = newFoodObject<Shape>();
    copy->setShapeId(shapeId());
    return copy;
}

void Shape::encodeWithCoder(NSCoder* coder) const { coder->encodeInt(shapeId(), "shapeId"); }
