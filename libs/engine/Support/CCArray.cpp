/*
 * Implements the retaining object array declared in the header by forwarding each query and change
 * to the ccArray helpers on the owned data record. Every init path builds a complete new record
 * first and hands it to adopt, which frees the old record only once the new one exists, so a
 * failed init leaves the array as it was. The class factories wrap the same inits and autorelease
 * the result. A coder factory registered during static initialisation rebuilds arrays from the
 * object list stored under "nsarray", the key encodeWithCoder writes.
 */
#include "Support/CCArray.h"

#include <cstdlib>

#include "ccMacros.h"
#include "foundation/Format.h"
#include "foundation/NSCoder.h"

namespace {
// Runs the given init on a new array; on failure its only reference is released and nullptr
// returned, otherwise the array goes to the autorelease pool.
template <class Init>
CCArray* makeAutoreleased(Init init) {
    auto* a = new CCArray();
    if (!init(a)) {
        a->release();
        return nullptr;
    }
    return ns_autorelease(a);
}

// Evaluated during static initialisation so the decoder knows "CCArray" before any archive is
// read; the factory returns a retained array, not an autoreleased one.
const bool registeredForDecoding = [] {
    NSCoder::registerClass("CCArray", [](NSCoder* coder) -> NSObject* {
        auto* a = new CCArray();
        if (!a->initWithCoder(coder)) {
            a->release();
            return nullptr;
        }
        return a;
    });
    return true;
}();
}  // namespace

CCArray* CCArray::array() {
    return makeAutoreleased([](CCArray* a) { return a->init(); });
}

CCArray* CCArray::arrayWithCapacity(uint32_t capacity) {
    return makeAutoreleased([capacity](CCArray* a) { return a->initWithCapacity(capacity); });
}

CCArray* CCArray::arrayWithArray(const CCArray* otherArray) {
    return makeAutoreleased([otherArray](CCArray* a) { return a->initWithArray(otherArray); });
}

CCArray* CCArray::arrayWithNSArray(const NSArray& otherArray) {
    return makeAutoreleased([&otherArray](CCArray* a) { return a->initWithNSArray(otherArray); });
}

bool CCArray::init() { return initWithCapacity(2); }

bool CCArray::initWithCapacity(uint32_t capacity) { return adopt(ccArrayNew(capacity)); }

bool CCArray::initWithArray(const CCArray* otherArray) {
    // The new record is filled before the old one goes, so initialising from itself keeps its objects.
    ccArray* fresh = ccArrayNew(otherArray ? otherArray->count() : 0);
    if (fresh && otherArray) ccArrayAppendArrayWithResize(fresh, otherArray->data);
    return adopt(fresh);
}

bool CCArray::initWithNSArray(const NSArray& otherArray) {
    // Counts are 32-bit, so a larger vector fails the init and leaves the current record in place.
    if (otherArray.size() > UINT32_MAX) return false;
    // The record is sized to the exact count, which is why the loop can append without the
    // resizing variant.
    ccArray* fresh = ccArrayNew(static_cast<uint32_t>(otherArray.size()));
    if (fresh)
        for (NSObject* o : otherArray) ccArrayAppendObject(fresh, o);
    return adopt(fresh);
}

bool CCArray::adopt(ccArray* fresh) {
    if (!fresh) return false;
    ccArrayFree(data);
    data = fresh;
    return true;
}

bool CCArray::initWithCoder(NSCoder* decoder) {
    if (!decoder) return false;
    return initWithNSArray(decoder->decodeObjectArrayForKey("nsarray"));
}

CCArray::~CCArray() { ccArrayFree(data); }

// --- queries

uint32_t CCArray::indexOfObject(const NSObject* object) const { return ccArrayGetIndexOfObject(data, object); }

bool CCArray::containsObject(const NSObject* object) const { return ccArrayContainsObject(data, object); }

NSObject* CCArray::objectAtIndex(uint32_t index) const {
    // If NSAssert returns, an out-of-range index answers nullptr rather than reading past the
    // stored objects.
    if (index >= data->count) {
        NSAssert(false, "index out of range in objectAtIndex(%d), index %i", data->count, index);
        return nullptr;
    }
    return data->objects[index];
}

NSObject* CCArray::lastObject() const { return data->count > 0 ? data->objects[data->count - 1] : nullptr; }

// Example: count 10 and randomValue 2^30 give r = 0.5, scaled = 5, index 5; a zero count answers
// 0, so randomObject checks for an empty array before calling.
uint32_t CCArray::indexForRandomValue(uint32_t count, long randomValue) {
    if (count == 0) return 0;
    // In single precision a value near 2^31 rounds up to r = 1, and a large count
    // can round the product up to count: either would read one past the end.
    float r = static_cast<float>(randomValue) * (1.0f / 2147483648.0f);
    float scaled = static_cast<float>(count) * r;
    uint32_t index = scaled > 0 ? static_cast<uint32_t>(scaled) : 0;
    // The clamp maps a product that rounded up to count onto the last slot.
    return index < count ? index : count - 1;
}

NSObject* CCArray::randomObject() const {
    if (data->count == 0) return nullptr;
    return data->objects[indexForRandomValue(data->count, ::random())];
}

NSArray CCArray::getNSArray() const { return NSArray(begin(), end()); }

// --- changes

void CCArray::addObject(NSObject* object) { ccArrayAppendObjectWithResize(data, object); }

void CCArray::addObjectsFromArray(const CCArray* otherArray) {
    if (otherArray) ccArrayAppendArrayWithResize(data, otherArray->data);
}

void CCArray::addObjectsFromNSArray(const NSArray& otherArray) {
    if (otherArray.size() > UINT32_MAX) return;
    // Capacity is grown once for the whole batch; if that fails nothing is added.
    if (!ccArrayEnsureExtraCapacity(data, static_cast<uint32_t>(otherArray.size()))) return;
    for (NSObject* o : otherArray) ccArrayAppendObject(data, o);
}

void CCArray::insertObject(NSObject* object, uint32_t index) { ccArrayInsertObjectAtIndex(data, object, index); }

void CCArray::removeObject(NSObject* object) { ccArrayRemoveObject(data, object); }

void CCArray::removeObjectAtIndex(uint32_t index) { ccArrayRemoveObjectAtIndex(data, index); }

void CCArray::fastRemoveObject(NSObject* object) { ccArrayFastRemoveObject(data, object); }

void CCArray::fastRemoveObjectAtIndex(uint32_t index) { ccArrayFastRemoveObjectAtIndex(data, index); }

void CCArray::removeObjectsInArray(const CCArray* otherArray) {
    if (otherArray) ccArrayRemoveArray(data, otherArray->data);
}

void CCArray::removeLastObject() {
    if (data->count == 0) {
        NSAssert(false, "no objects added");
        return;
    }
    ccArrayRemoveObjectAtIndex(data, data->count - 1);
}

void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void CCArray::exchangeObject(NSObject* object1, NSObject* object2) {
    uint32_t index1 = ccArrayGetIndexOfObject(data, object1);
    // Both objects must be present; if either is missing the array is left unchanged.
    if (index1 == NSNotFound) return;
    uint32_t index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == NSNotFound) return;
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(uint32_t index1, uint32_t index2) { ccArraySwapObjectsAtIndexes(data, index1, index2); }

void CCArray::reverseObjects() {
    uint32_t n = data->count;
    if (n < 2) return;
    // Swaps mirror pairs up to the middle: for 5 objects, 0 with 4 and 1 with 3, leaving index 2
    // in place; only pointers move, so no retain or release happens.
    for (uint32_t i = 0; i < n / 2; ++i) std::swap(data->objects[i], data->objects[n - 1 - i]);
}

void CCArray::reduceMemoryFootprint() { ccArrayShrink(data); }

void CCArray::makeObjectsPerformSelector(SEL_CallFunc selector) { ccArrayMakeObjectsPerformSelector(data, selector); }

void CCArray::makeObjectsPerformSelector(SEL_CallFuncO selector, NSObject* object) {
    ccArrayMakeObjectsPerformSelectorWithObject(data, selector, object);
}

// --- NSObject

NSObject* CCArray::copyWithZone() const {
    // Shallow: the copy retains the same objects.
    auto* a = new CCArray();
    // Returns the array holding the reference from new, unlike the class factories, which
    // autorelease.
    if (!a->initWithArray(this)) {
        a->release();
        return nullptr;
    }
    return a;
}

void CCArray::encodeWithCoder(NSCoder* coder) const { coder->encodeObjectArray(getNSArray(), "nsarray"); }

std::string CCArray::description() const {
    // Produces text of the form "<class = address> = ( first, second, )", with "(null)" for null
    // slots and a trailing comma kept after the last element.
    std::string s = ns::format("<%s = %s> = ( ", className().c_str(), ns::hexAddress(this).c_str());
    for (NSObject* o : *this) s += ns::format("%s, ", o ? o->description().c_str() : "(null)");
    s += ")";
    return s;
}
