#pragma once
// The plain growable record behind CCArray. Hot loops (drawing children,
// stepping actions and timers) walk `objects` directly instead of sending
// messages, so the record is public and its operations are free functions.
//
// Every stored object is retained once per slot it occupies and released when
// it leaves. Objects are compared by identity. Main thread only.
#include <cstddef>
#include <cstdint>

#include "foundation/Selector.h"

class NSObject;

struct ccArray {
    uint32_t count;     // objects held
    uint32_t capacity;  // slots allocated, at least 1
    NSObject** objects;
};

// A record with `capacity` zero-filled slots (1 when 0 is asked for); null when out of memory.
ccArray* ccArrayNew(uint32_t capacity);
// Releases the objects from the last slot to the first and frees the record. Null-safe.
void ccArrayFree(ccArray* arr);

// Doubles the capacity. On failure the record keeps its old buffer and capacity.
void ccArrayDoubleCapacity(ccArray* arr);
// Doubles until `extra` more objects fit; false when they cannot be made to fit.
bool ccArrayEnsureExtraCapacity(ccArray* arr, uint32_t extra);
// Cuts the capacity down to the count (at least 1).
void ccArrayShrink(ccArray* arr);

// First slot holding this very object, or NSNotFound.
uint32_t ccArrayGetIndexOfObject(const ccArray* arr, const NSObject* object);
bool ccArrayContainsObject(const ccArray* arr, const NSObject* object);

// Appends into spare capacity; the caller has made room.
void ccArrayAppendObject(ccArray* arr, NSObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, NSObject* object);
// Appends every object of `plusArr` in order (growing once for all of them in the resize form).
void ccArrayAppendArray(ccArray* arr, const ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, const ccArray* plusArr);

// `index` may be `count` (append).
void ccArrayInsertObjectAtIndex(ccArray* arr, NSObject* object, uint32_t index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, uint32_t index1, uint32_t index2);

// Drops every object from the last slot to the first; the capacity stays.
void ccArrayRemoveAllObjects(ccArray* arr);
// Ordered removal: the tail moves down one slot.
void ccArrayRemoveObjectAtIndex(ccArray* arr, uint32_t index);
// Fast removal: the last object moves into the freed slot (order changes).
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, uint32_t index);
// Remove the first slot holding the object; nothing when it is absent.
void ccArrayFastRemoveObject(ccArray* arr, NSObject* object);
void ccArrayRemoveObject(ccArray* arr, NSObject* object);
// One ordered removal per slot of `minusArr`.
void ccArrayRemoveArray(ccArray* arr, const ccArray* minusArr);

// Calls the member on each object from slot 0 up, re-reading the count before each step.
void ccArrayMakeObjectsPerformSelector(ccArray* arr, SEL_CallFunc selector);
void ccArrayMakeObjectsPerformSelectorWithObject(ccArray* arr, SEL_CallFuncO selector, NSObject* object);

// The allocator used for growing and shrinking `objects`. Replaceable so that
// running out of memory can be simulated; null restores realloc. Answers the previous one.
using ccArrayReallocFunc = void* (*)(void* ptr, size_t size);
ccArrayReallocFunc ccArraySetReallocFunction(ccArrayReallocFunc function);
