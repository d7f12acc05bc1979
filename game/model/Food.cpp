/*
 * Food keeps its components in a map from key to a retained component and releases them when it is
 * replaced or destroyed. It archives them as a plain array. Decoding takes each component's key
 * from its class. keyComponentsInArchive rewrites archived component lists into NSDictionary
 * entries keyed the same way. FoodRecord wraps a shared, immutable plist dictionary and converts
 * to and from plist arrays.
 */
#include "model/Food.h"

#include <set>
#include <vector>

#include "foundation/Log.h"
#include "model/Dough.h"
#include "model/Frosting.h"
#include "model/Ingredients.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"

namespace {
[[maybe_unused]] const bool foodRegistered = registerFoodClass<Food>("Food");
}  // namespace

// --- FoodRecord

FoodRecord::FoodRecord(PlistValue::Dict values)
    : value_(std::make_shared<const PlistValue>(std::move(values))) {}

// A value that is not a dictionary is stored as an empty dictionary, so lookups on a record never
// see an array or scalar.
FoodRecord::FoodRecord(const PlistValue& value)
    : value_(std::make_shared<const PlistValue>(value.isDict() ? value : PlistValue(PlistValue::Dict{}))) {}

// A record with no stored value answers the shared null value for every key.
const PlistValue& FoodRecord::operator[](const std::string& key) const {
    return value_ ? (*value_)[key] : PlistValue::nullValue();
}

const PlistValue& FoodRecord::value() const {
    // A static empty dictionary, so the returned reference stays valid after the call.
    static const PlistValue empty{PlistValue::Dict{}};
    return value_ ? *value_ : empty;
}

// Items that are not dictionaries are skipped: a list of a dictionary, 5 and a dictionary gives
// two records.
std::vector<FoodRecord> FoodRecord::recordsFrom(const PlistValue& list) {
    std::vector<FoodRecord> records;
    for (const PlistValue& item : list.asArray())
        if (item.isDict()) records.emplace_back(item);
    return records;
}

PlistValue FoodRecord::listOf(const std::vector<FoodRecord>& records) {
    PlistValue::Array list;
    list.reserve(records.size());
    for (const FoodRecord& record : records) list.push_back(record.value());
    return PlistValue(std::move(list));
}

// --- FoodComponent

FoodComponent* FoodComponent::archivalCopy() const { return static_cast<FoodComponent*>(copy()); }

// --- Food

Food* Food::food() { return ns_autorelease(newFoodObject<Food>()); }

// Balances the retains taken in setFoodComponents.
Food::~Food() { resetComponents(); }

bool Food::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    // Written as a dictionary (or a list, see keyComponentsInArchive); either
    // way "NS.objects" holds the components, and a component's class names its key.
    for (NSObject* object : decoder->decodeObjectArrayForKey("components")) {
        // Any archived object that is not a FoodComponent fails the whole decode. Components set
        // before it stay retained until the Food is destroyed.
        auto* component = dynamic_cast<FoodComponent*>(object);
        if (!component) {
            decoder->failDecoding(ns::format("Food: a stored %s is no cookie component", object->className().c_str()));
            return false;
        }
        // The key comes from the component's class, not from the archive, so a later component of
        // the same class replaces an earlier one.
        setFoodComponents(component, component->componentKey());
    }
    return true;
}

// A null component removes the key and releases what was there. Otherwise the new component
// replaces the old one, or is added.
void Food::setFoodComponents(FoodComponent* component, const std::string& key) {
    auto it = components_.find(key);
    if (!component) {
        if (it != components_.end()) {
            it->second->release();
            components_.erase(it);
        }
        return;
    }
    // Retaining before releasing the old entry keeps the component alive when it is set again
    // under the key that already holds it.
    component->retain();
    if (it != components_.end()) {
        it->second->release();
        it->second = component;
    } else {
        components_.emplace(key, component);
    }
}

// No retain is taken: the pointer stays valid only while the Food still holds the component.
FoodComponent* Food::componentsForKey(const std::string& key) const {
    auto it = components_.find(key);
    return it == components_.end() ? nullptr : it->second;
}

Dough* Food::dough() const { return componentForKey<Dough>(kDoughComponentKey); }
Ingredients* Food::ingredients() const { return componentForKey<Ingredients>(kIngredientComponentKey); }
Shape* Food::shape() const { return componentForKey<Shape>(kShapeComponentKey); }
Temperature* Food::temperature() const { return componentForKey<Temperature>(kTemperatureComponentKey); }
Frosting* Food::frosting() const { return componentForKey<Frosting>(kFrostingComponentKey); }
Toppings* Food::toppings() const { return componentForKey<Toppings>(kToppingComponentKey); }

// After the swap, components_ is already empty while the old components are released.
void Food::resetComponents() {
    std::map<std::string, FoodComponent*> old;
    old.swap(components_);
    for (auto& [key, component] : old) component->release();
}

// Each copy is stored, which retains it, and then its creation reference is dropped, so the new
// Food's retain is the one left.
NSObject* Food::copyWithZone() const {
    auto* food = newFoodObject<Food>();
    for (const auto& [key, component] : components_) {
        auto* c = static_cast<FoodComponent*>(component->copy());
        food->setFoodComponents(c, key);
        ns_release(c);
    }
    return food;
}

Food* Food::archivalCopy() const {
    auto* food = newFoodObject<Food>();
    for (const auto& [key, component] : components_) {
        FoodComponent* c = component->archivalCopy();
        food->setFoodComponents(c, key);
        ns_release(c);
    }
    return food;
}

// Only the components are written, in the map's key order; keys are not archived, because decoding
// recovers them from each class.
void Food::encodeWithCoder(NSCoder* coder) const {
    std::vector<NSObject*> list;
    list.reserve(components_.size());
    for (const auto& [key, component] : components_) list.push_back(component);
    coder->encodeObjectArray(list, "components");
}

// An unknown class gives an empty key, which makes keyComponentsInArchive leave that list
// unchanged.
std::string Food::componentKeyForClassName(const std::string& className) {
    static const std::map<std::string, std::string> keys{
        {"Dough", kDoughComponentKey},       {"Ingredients", kIngredientComponentKey},
        {"Shape", kShapeComponentKey},       {"Temperature", kTemperatureComponentKey},
        {"Frosting", kFrostingComponentKey}, {"Toppings", kToppingComponentKey},
    };
    auto it = keys.find(className);
    return it == keys.end() ? std::string() : it->second;
}

// Works on a keyed archive, whose "$objects" table entries refer to each other by UID index.
// Without such a table the archive is left as it is.
void Food::keyComponentsInArchive(PlistValue& archive) {
    if (!archive["$objects"].isArray()) return;
    PlistValue::Array& objects = archive.mutableDict()["$objects"].mutableArray();

    auto classNameOf = [&objects](const PlistValue& entry) -> std::string {
        const PlistValue& cls = entry["$class"];
        // A $class that is not a UID, or that points past the table, yields an empty class name.
        if (!cls.isUID() || cls.asUID() >= objects.size()) return {};
        return objects[cls.asUID()]["$classname"].asString();
    };
    // Index 0 is skipped. An existing equal string is reused; otherwise the string is appended and
    // its new index returned.
    auto stringUID = [&objects](const std::string& s) -> uint64_t {
        for (size_t i = 1; i < objects.size(); ++i)
            if (objects[i].isString() && objects[i].asString() == s) return i;
        objects.emplace_back(s);
        return objects.size() - 1;
    };
    uint64_t dictionaryClass = 0;
    // The result is cached in dictionaryClass. Index 0 is never returned, so 0 means not yet
    // looked up.
    auto dictionaryClassUID = [&]() -> uint64_t {
        if (dictionaryClass) return dictionaryClass;
        for (size_t i = 1; i < objects.size(); ++i)
            if (objects[i]["$classname"].asString() == "NSDictionary" && objects[i]["$classes"].isArray())
                return dictionaryClass = i;
        objects.emplace_back(PlistValue::Dict{{"$classname", "NSDictionary"},
                                              {"$classes", PlistValue::Array{"NSDictionary", "NSObject"}}});
        return dictionaryClass = objects.size() - 1;
    };

    // Indices are stable: entries are only appended.
    std::vector<size_t> lists;
    // Collects the components reference of every Food object; UID 0 and references past the table
    // are ignored.
    for (size_t i = 1; i < objects.size(); ++i) {
        if (!objects[i].isDict() || classNameOf(objects[i]) != "Food") continue;
        const PlistValue& ref = objects[i]["components"];
        if (ref.isUID() && ref.asUID() > 0 && ref.asUID() < objects.size()) lists.push_back(ref.asUID());
    }
    std::set<size_t> done;
    for (size_t index : lists) {
        // A list shared by several Food objects is rewritten only once.
        if (!done.insert(index).second) continue;
        // A list that already has NS.keys is already a dictionary. Entries that are not
        // dictionaries, or that lack an NS.objects array, are skipped.
        if (!objects[index].isDict() || objects[index].hasKey("NS.keys") || !objects[index]["NS.objects"].isArray())
            continue;
        // A copy: adding key strings may move the entries.
        const PlistValue::Array refs = objects[index]["NS.objects"].asArray();
        PlistValue::Array keys;
        bool complete = true;
        // Every element must resolve to a known component class. A list holding a Dough and an
        // unrecognised class is left unchanged.
        for (const PlistValue& ref : refs) {
            std::string key = ref.isUID() && ref.asUID() < objects.size()
                                  ? componentKeyForClassName(classNameOf(objects[ref.asUID()]))
                                  : std::string();
            if (key.empty()) {
                complete = false;
                break;
            }
            // keys runs parallel to NS.objects: key i names object i.
            keys.push_back(PlistValue::uid(stringUID(key)));
        }
        if (!complete) continue;  // stays a list, which decodes as well
        // The NSDictionary class entry is looked up or appended only when a list is actually
        // converted.
        uint64_t cls = dictionaryClassUID();
        // This reference is taken after the appends in stringUID and dictionaryClassUID, because
        // growing the table can move its entries and would leave an earlier reference dangling.
        PlistValue::Dict& entry = objects[index].mutableDict();
        entry["NS.keys"] = std::move(keys);
        entry["$class"] = PlistValue::uid(cls);
    }
}
