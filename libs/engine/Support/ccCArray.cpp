/*
 * Implements the ccArray operations: a vector of retained objects whose slots past `count` are
 * kept null, grown by doubling through a replaceable realloc and made smaller only by
 * ccArrayShrink. Plain appends need spare capacity to be there already. The WithResize forms and
 * insertion first call ccArrayEnsureExtraCapacity, which repeats ccArrayDoubleCapacity until there
 * is room. Each failure goes through ns::assertionFailed and leaves the stored objects as they
 * were.
 */
#include "Support/ccCArray.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ccMacros.h"

namespace {
// Null selects std::realloc. Only growing and shrinking `objects` goes through this function; the
// record and its first buffer come from malloc and calloc.
ccArrayReallocFunc reallocFunction = nullptr;

void* reallocate(void* ptr, size_t size) {
    return reallocFunction ? reallocFunction(ptr, size) : std::realloc(ptr, size);
}

// Failures are reported under the function's C signature, not the compiler's spelling.
void fail(const char* function, int line, const char* text) { ns::assertionFailed(function, __FILE__, line, text); }

constexpr const char* kDoubleCapacity = "void ccArrayDoubleCapacity(ccArray *)";
constexpr const char* kNoMemory = "ccArrayDoubleCapacity failed. Not enough memory";
constexpr const char* kOutOfBounds = "Invalid index. Out of bounds";
}  // namespace

ccArrayReallocFunc ccArraySetReallocFunction(ccArrayReallocFunc function) {
    return std::exchange(reallocFunction, function);
}

ccArray* ccArrayNew(uint32_t capacity) {
    // A capacity of 0 becomes 1 so that doubling can always make room, and calloc leaves every
    // slot null.
    if (capacity == 0) capacity = 1;
    auto* arr = static_cast<ccArray*>(std::malloc(sizeof(ccArray)));
    if (!arr) return nullptr;
    arr->objects = static_cast<NSObject**>(std::calloc(capacity, sizeof(NSObject*)));
    if (!arr->objects) {
        std::free(arr);
        return nullptr;
    }
    arr->count = 0;
    arr->capacity = capacity;
    return arr;
}

void ccArrayFree(ccArray* arr) {
    if (!arr) return;
    ccArrayRemoveAllObjects(arr);
    std::free(arr->objects);
    std::free(arr);
}

void ccArrayDoubleCapacity(ccArray* arr) {
    // Doubling past 32 bits would wrap the capacity to 0.
    if (arr->capacity > UINT32_MAX / 2) {
        fail(kDoubleCapacity, __LINE__, kNoMemory);
        return;
    }
    uint32_t newCapacity = arr->capacity * 2;
    auto* grown = static_cast<NSObject**>(reallocate(arr->objects, size_t(newCapacity) * sizeof(NSObject*)));
    if (!grown) {
        // The old buffer is still valid and still ours.
        fail(kDoubleCapacity, __LINE__, kNoMemory);
        return;
    }
    // realloc leaves the new slots undefined. Zeroing them keeps every slot past `count` null; for
    // example, slots 4 to 7 are zeroed when a capacity of 4 grows to 8.
    std::memset(grown + arr->capacity, 0, size_t(newCapacity - arr->capacity) * sizeof(NSObject*));
    arr->objects = grown;
    arr->capacity = newCapacity;
}

bool ccArrayEnsureExtraCapacity(ccArray* arr, uint32_t extra) {
    // The sum is taken in 64 bits so that count plus extra cannot wrap. Example: with count 5,
    // capacity 8 and extra 4, 9 slots are needed, so the capacity doubles once to 16.
    uint64_t needed = uint64_t(arr->count) + extra;
    if (needed > UINT32_MAX) {
        fail(kDoubleCapacity, __LINE__, kNoMemory);
        return false;
    }
    while (arr->capacity < needed) {
        uint32_t before = arr->capacity;
        ccArrayDoubleCapacity(arr);
        // An unchanged capacity means the doubling failed and was already reported; returning here
        // stops an endless loop.
        if (arr->capacity == before) return false;
    }
    return true;
}

void ccArrayShrink(ccArray* arr) {
    // Nothing is done when the array is full or already at its minimum of one slot. An empty array
    // keeps one slot rather than asking realloc for zero bytes.
    if (arr->count >= arr->capacity || (arr->count == 0 && arr->capacity == 1)) return;
    uint32_t newCapacity = arr->count > 0 ? arr->count : 1;
    auto* shrunk = static_cast<NSObject**>(reallocate(arr->objects, size_t(newCapacity) * sizeof(NSObject*)));
    if (!shrunk) {
        fail("void ccArrayShrink(ccArray *)", __LINE__, "could not reallocate the memory");
        return;
    }
    arr->objects = shrunk;
    arr->capacity = newCapacity;
}

uint32_t ccArrayGetIndexOfObject(const ccArray* arr, const NSObject* object) {
    for (uint32_t i = 0; i < arr->count; ++i)
        if (arr->objects[i] == object) return i;
    return NSNotFound;
}

bool ccArrayContainsObject(const ccArray* arr, const NSObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != NSNotFound;
}

void ccArrayAppendObject(ccArray* arr, NSObject* object) {
    // There is no growth here: when the array is full the failure is reported, and the object is
    // neither stored nor retained.
    if (arr->count >= arr->capacity) {
        fail("void ccArrayAppendObject(ccArray *, id)", __LINE__, "Not enough capacity");
        return;
    }
    arr->objects[arr->count++] = ns_retain(object);
}

void ccArrayAppendObjectWithResize(ccArray* arr, NSObject* object) {
    if (!ccArrayEnsureExtraCapacity(arr, 1)) return;
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, const ccArray* plusArr) {
    if (!plusArr) return;
    // Read the count once: appending an array to itself doubles it instead of looping forever.
    uint32_t n = plusArr->count;
    if (uint64_t(arr->count) + n > arr->capacity) {
        fail("void ccArrayAppendArray(ccArray *, ccArray *)", __LINE__, "Not enough capacity");
        return;
    }
    for (uint32_t i = 0; i < n; ++i) arr->objects[arr->count++] = ns_retain(plusArr->objects[i]);
}

void ccArrayAppendArrayWithResize(ccArray* arr, const ccArray* plusArr) {
    if (!plusArr) return;
    // Room for every object is made before the first append, so the capacity check in
    // ccArrayAppendArray then passes.
    if (!ccArrayEnsureExtraCapacity(arr, plusArr->count)) return;
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, NSObject* object, uint32_t index) {
    if (index > arr->count) {
        fail("void ccArrayInsertObjectAtIndex(ccArray *, id, NSUInteger)", __LINE__, kOutOfBounds);
        return;
    }
    // Room is made after the index check and before the shift, because the shift writes one slot
    // past the current count.
    if (!ccArrayEnsureExtraCapacity(arr, 1)) return;
    uint32_t tail = arr->count - index;
    // Example: with count 5 and index 2, slots 2 to 4 move up to slots 3 to 5, which frees slot 2.
    if (tail > 0) std::memmove(arr->objects + index + 1, arr->objects + index, tail * sizeof(NSObject*));
    arr->objects[index] = ns_retain(object);
    arr->count++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, uint32_t index1, uint32_t index2) {
    constexpr const char* fn = "void ccArraySwapObjectsAtIndexes(ccArray *, NSUInteger, NSUInteger)";
    if (index1 >= arr->count) {
        fail(fn, __LINE__, "(1) Invalid index. Out of bounds");
        return;
    }
    if (index2 >= arr->count) {
        fail(fn, __LINE__, "(2) Invalid index. Out of bounds");
        return;
    }
    std::swap(arr->objects[index1], arr->objects[index2]);
}

void ccArrayRemoveAllObjects(ccArray* arr) {
    // The count drops before each release, so a dying object never sees itself in the array.
    while (arr->count > 0) {
        NSObject* o = arr->objects[--arr->count];
        arr->objects[arr->count] = nullptr;
        ns_release(o);
    }
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, uint32_t index) {
    if (index >= arr->count) {
        fail("void ccArrayRemoveObjectAtIndex(ccArray *, NSUInteger)", __LINE__, kOutOfBounds);
        return;
    }
    NSObject* o = arr->objects[index];
    // Example: with count 5 and index 1 the tail is 3, so slots 2 to 4 move down to slots 1 to 3,
    // and the old last slot is then cleared.
    uint32_t tail = arr->count - index - 1;
    if (tail > 0) std::memmove(arr->objects + index, arr->objects + index + 1, tail * sizeof(NSObject*));
    arr->objects[--arr->count] = nullptr;
    // Released last so that a dealloc touching this array finds it consistent.
    ns_release(o);
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, uint32_t index) {
    if (index >= arr->count) {
        fail("void ccArrayFastRemoveObjectAtIndex(ccArray *, NSUInteger)", __LINE__, kOutOfBounds);
        return;
    }
    NSObject* o = arr->objects[index];
    uint32_t last = --arr->count;
    arr->objects[index] = arr->objects[last];
    arr->objects[last] = nullptr;
    ns_release(o);
}

void ccArrayFastRemoveObject(ccArray* arr, NSObject* object) {
    // Only the first slot holding the object is removed; any other slots holding it stay, each
    // with its own retain.
    uint32_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != NSNotFound) ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(ccArray* arr, NSObject* object) {
    uint32_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != NSNotFound) ccArrayRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveArray(ccArray* arr, const ccArray* minusArr) {
    if (!minusArr) return;
    // Walking an array while removing from it would skip slots and read released objects.
    if (minusArr == arr) {
        ccArrayRemoveAllObjects(arr);
        return;
    }
    // Each slot of minusArr removes one occurrence from arr, so an object listed twice in minusArr
    // removes two.
    for (uint32_t i = 0; i < minusArr->count; ++i) ccArrayRemoveObject(arr, minusArr->objects[i]);
}

void ccArrayMakeObjectsPerformSelector(ccArray* arr, SEL_CallFunc selector) {
    // The count and the buffer are read again at each step, so objects appended by a call are
    // visited as well; null slots are skipped.
    for (uint32_t i = 0; i < arr->count; ++i)
        if (NSObject* o = arr->objects[i]) (o->*selector)();
}

void ccArrayMakeObjectsPerformSelectorWithObject(ccArray* arr, SEL_CallFuncO selector, NSObject* object) {
    for (uint32_t i = 0; i < arr->count; ++i)
        if (NSObject* o = arr->objects[i]) (o->*selector)(object);
}
