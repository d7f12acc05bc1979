/*
 * Creates each of the six food components with newFoodObject, passes the catalogue to those that
 * accept one, and stores each in the Food under its key.
 */
#include "model/CookieFoodGenerator.h"

#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Ingredients.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"

namespace {
template <class T> void put(Food* food, const char* key, CookiesConfig* config = nullptr) {
    T* component = newFoodObject<T>();
    if (!component) return;
    // The requires check compiles the setConfig call only for component types that have one; for
    // the rest the config argument goes unused.
    if constexpr (requires { component->setConfig(config); }) component->setConfig(config);
    food->setFoodComponents(component, key);
    // setFoodComponents retains the component, so dropping the creation reference here leaves the
    // Food holding it.
    component->release();
}
}  // namespace

void CookieFoodGenerator::generateComponentsForFood(Food* food) {
    if (!food) return;
    put<Dough>(food, kDoughComponentKey, config_);
    put<Ingredients>(food, kIngredientComponentKey);
    put<Shape>(food, kShapeComponentKey);
    put<Temperature>(food, kTemperatureComponentKey);
    put<Frosting>(food, kFrostingComponentKey, config_);
    put<Toppings>(food, kToppingComponentKey);
}
