#pragma once
// A cookie: a keyed bag of six components, one per making step. One Food is
// shared by the making scenes; stored cookies are separate Foods built from
// component copies and kept in the save file.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSCoder.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class Dough;
class Ingredients;
class Shape;
class Temperature;
class Frosting;
class Toppings;

inline constexpr const char* kDoughComponentKey = "doughComponent";
inline constexpr const char* kIngredientComponentKey = "ingredientComponent";
inline constexpr const char* kShapeComponentKey = "shapeComponent";
inline constexpr const char* kTemperatureComponentKey = "temperatureComponent";
inline constexpr const char* kFrostingComponentKey = "frostingComponent";
inline constexpr const char* kToppingComponentKey = "toppingComponent";

// The optional reset of a component.
class ComponentsProtocol {
public:
    virtual ~ComponentsProtocol() = default;
    virtual void resetComponent() {}
};

// One entry of the frosting or topping list: an immutable dictionary. Copies of
// a component share their records, so copying a cookie never copies pictures,
// and a record can be read on any thread.
class FoodRecord {
public:
    FoodRecord() = default;
    FoodRecord(PlistValue::Dict values);
    // Anything but a dictionary makes an empty record.
    explicit FoodRecord(const PlistValue& value);

    // A null value for a missing key.
    const PlistValue& operator[](const std::string& key) const;
    // The dictionary (an empty one for a default record).
    const PlistValue& value() const;
    // Whether both name the same shared record.
    bool isSameRecord(const FoodRecord& other) const { return value_ == other.value_; }

    // A record list as archived: the dictionaries of `list` (anything else is
    // skipped), and back.
    static std::vector<FoodRecord> recordsFrom(const PlistValue& list);
    static PlistValue listOf(const std::vector<FoodRecord>& records);

private:
    std::shared_ptr<const PlistValue> value_;
};

// The base of the six components: resettable, copyable, archivable.
class FoodComponent : public NSObject, public ComponentsProtocol {
public:
    // The key under which a Food holds this kind of component.
    virtual const char* componentKey() const = 0;
    // A new component (count 1) holding exactly what an archive of this one
    // holds; saving encodes such copies away from the main thread.
    virtual FoodComponent* archivalCopy() const;
};

class Food : public NSObject {
public:
    // Autoreleased.
    static Food* food();

    Food() = default;
    bool init() { return true; }
    bool initWithCoder(NSCoder* decoder);

    // Stores (retains) a component under a key, replacing; null removes the key.
    void setFoodComponents(FoodComponent* component, const std::string& key);
    // The component under a key, or null.
    FoodComponent* componentsForKey(const std::string& key) const;
    template <class T> T* componentForKey(const std::string& key) const {
        return dynamic_cast<T*>(componentsForKey(key));
    }
    // The six components under their keys (null when missing or of another class).
    Dough* dough() const;
    Ingredients* ingredients() const;
    Shape* shape() const;
    Temperature* temperature() const;
    Frosting* frosting() const;
    Toppings* toppings() const;

    // Empties the dictionary.
    void resetComponents();
    const std::map<std::string, FoodComponent*>& components() const { return components_; }

    // A new Food (count 1) holding copies of every component.
    NSObject* copyWithZone() const override;
    // A new Food (count 1) holding archival copies of every component.
    Food* archivalCopy() const;

    void encodeWithCoder(NSCoder* coder) const override;

    // The archiver has no dictionary of objects: a Food writes its components
    // as a list. This turns the list of every Food of a finished archive into
    // the dictionary that the file format names ("NS.keys" with the component
    // keys, "NS.objects", class "NSDictionary"). Decoding reads either form.
    static void keyComponentsInArchive(PlistValue& archive);
    // The component key of a component class name ("Dough" -> "doughComponent"); "" when none.
    static std::string componentKeyForClassName(const std::string& className);

protected:
    ~Food() override;

private:
    std::map<std::string, FoodComponent*> components_;
};

// new + init of a component or Food; null when init refuses.
template <class T> T* newFoodObject() {
    auto* o = new T();
    if (!o->init()) {
        o->release();
        return nullptr;
    }
    return o;
}

// Registers a class's decoding factory: new + initWithCoder.
template <class T> bool registerFoodClass(const char* className) {
    NSCoder::registerClass(className, [](NSCoder* coder) -> NSObject* {
        auto* o = new T();
        if (!o->initWithCoder(coder)) {
            o->release();
            return nullptr;
        }
        return o;
    });
    return true;
}
