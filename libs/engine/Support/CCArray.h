#pragma once
// The engine's ordered array of retained objects, over a ccArray record whose
// capacity doubles when full. Objects are compared by identity.
//
// Enumeration hands out the internal storage itself:
//   for (NSObject* o : *array) ...
//   for (CCNode* child : children->as<CCNode>()) ...
// The array must not be changed while it is being enumerated.
#include <cstdint>
#include <string>
#include <vector>

#include "Support/ccCArray.h"
#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class NSCoder;

// The platform's plain array.
using NSArray = std::vector<NSObject*>;

class CCArray : public NSObject {
public:
    // Autoreleased.
    static CCArray* array();
    static CCArray* arrayWithCapacity(uint32_t capacity);
    static CCArray* arrayWithArray(const CCArray* otherArray);
    static CCArray* arrayWithNSArray(const NSArray& otherArray);

    CCArray() = default;

    // init() = initWithCapacity(2).
    bool init();
    bool initWithCapacity(uint32_t capacity);
    bool initWithArray(const CCArray* otherArray);
    bool initWithNSArray(const NSArray& otherArray);
    // Reads the objects stored under "nsarray".
    bool initWithCoder(NSCoder* decoder);

    // --- queries
    uint32_t count() const { return data->count; }
    uint32_t capacity() const { return data->capacity; }
    uint32_t indexOfObject(const NSObject* object) const;
    bool containsObject(const NSObject* object) const;
    NSObject* objectAtIndex(uint32_t index) const;
    NSObject* lastObject() const;
    NSObject* randomObject() const;
    NSArray getNSArray() const;

    // The slot randomObject() picks for a random() value in [0, 2^31).
    static uint32_t indexForRandomValue(uint32_t count, long randomValue);

    // --- changes (added objects are retained, removed ones released)
    void addObject(NSObject* object);
    void addObjectsFromArray(const CCArray* otherArray);
    void addObjectsFromNSArray(const NSArray& otherArray);
    void insertObject(NSObject* object, uint32_t index);
    void removeObject(NSObject* object);
    void removeObjectAtIndex(uint32_t index);
    void fastRemoveObject(NSObject* object);
    void fastRemoveObjectAtIndex(uint32_t index);
    void removeObjectsInArray(const CCArray* otherArray);
    void removeLastObject();
    void removeAllObjects();
    void exchangeObject(NSObject* object1, NSObject* object2);
    void exchangeObjectAtIndex(uint32_t index1, uint32_t index2);
    void reverseObjects();
    void reduceMemoryFootprint();

    void makeObjectsPerformSelector(SEL_CallFunc selector);
    void makeObjectsPerformSelector(SEL_CallFuncO selector, NSObject* object);

    // --- enumeration over the internal storage
    NSObject** begin() const { return data->objects; }
    NSObject** end() const { return data->objects + data->count; }

    template <class T>
    struct TypedRange {
        struct iterator {
            NSObject** p;
            T* operator*() const { return static_cast<T*>(*p); }
            iterator& operator++() { ++p; return *this; }
            bool operator==(const iterator&) const = default;
        };
        NSObject** first;
        NSObject** last;
        iterator begin() const { return {first}; }
        iterator end() const { return {last}; }
    };
    // The same walk with each element cast to T (which the caller knows them to be).
    template <class T>
    TypedRange<T> as() const { return {begin(), end()}; }

    // --- NSObject
    NSObject* copyWithZone() const override;
    void encodeWithCoder(NSCoder* coder) const override;
    std::string description() const override;

    // Owned. Hot loops read data->count and data->objects directly.
    ccArray* data = nullptr;

protected:
    ~CCArray() override;

private:
    // Replaces the record with a filled one; false (and no change) for null.
    bool adopt(ccArray* fresh);
};
