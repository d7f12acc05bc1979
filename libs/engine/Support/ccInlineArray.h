#pragma once
// A short list of retained objects kept inside the record that owns it: the
// first N slots are part of the list itself, more go to the heap. The
// scheduler's per-target records hold their timers this way (the action
// manager's hold their actions in a ccWordArray, below), so a frame's walk
// reads the record and goes straight to the objects instead of through a
// separate array header and buffer.
//
// All-zero bytes are an empty list (records come zero-filled from a
// ccRecordPool and are never constructed); free() must be called before the
// record's memory is reused. Same retain rules as ccArray: one retain per
// slot, released when the object leaves, the count dropped before the release
// so that a dying object never finds itself in the list. Main thread only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ccMacros.h"
#include "foundation/NSObject.h"

template <uint32_t N>
struct ccInlineArray {
    NSObject** heap;     // null while the inline slots suffice
    uint32_t count;
    uint32_t capacity;   // of `heap`; 0 while inline
    NSObject* inline_[N];

    NSObject** objects() { return heap ? heap : inline_; }
    NSObject* const* objects() const { return heap ? heap : inline_; }
    NSObject* at(uint32_t i) const { return objects()[i]; }

    uint32_t indexOf(const NSObject* object) const {
        NSObject* const* slots = objects();
        for (uint32_t i = 0; i < count; i++)
            if (slots[i] == object) return i;
        return NSNotFound;
    }
    bool contains(const NSObject* object) const { return indexOf(object) != NSNotFound; }

    // Retains the object; false (nothing changed) when no memory is left for it.
    bool append(NSObject* object) {
        const uint32_t room = heap ? capacity : N;
        if (count == room && !grow(room)) return false;
        objects()[count++] = object->retain();
        return true;
    }

    // Closes the gap; the object is released last.
    void removeAt(uint32_t index) {
        if (index >= count) return;
        NSObject** slots = objects();
        NSObject* o = slots[index];
        std::memmove(slots + index, slots + index + 1, (count - index - 1) * sizeof(NSObject*));
        slots[--count] = nullptr;
        o->release();
    }

    // From the last object to the first.
    void removeAll() {
        while (count > 0) {
            NSObject** slots = objects();
            NSObject* o = slots[--count];
            slots[count] = nullptr;
            o->release();
        }
    }

    // Empties the list and gives its heap slots back.
    void free() {
        removeAll();
        std::free(heap);
        heap = nullptr;
        capacity = 0;
    }

private:
    bool grow(uint32_t room) {
        if (room > UINT32_MAX / 4) return false;
        const uint32_t bigger = room * 2;
        auto* grown = static_cast<NSObject**>(std::malloc(size_t(bigger) * sizeof(NSObject*)));
        if (!grown) return false;
        std::memcpy(grown, objects(), count * sizeof(NSObject*));
        std::free(heap);
        heap = grown;
        capacity = bigger;
        return true;
    }
};

// The same list in one word, for records that must stay small: while it has
// never held more than one object the word is that object, after that it
// points to a heap block. The word's second-lowest bit is the owner's flag
// (objects and blocks are at least 8-byte aligned). A zero word is an empty
// list with the flag clear; free() must be called before the word is reused.
class ccWordArray {
public:
    uint32_t count() const {
        if (word_ & kBlock) return block()->count;
        return (word_ & ~kBits) ? 1 : 0;
    }
    NSObject* at(uint32_t i) const {
        if (word_ & kBlock) return block()->objects[i];
        return i == 0 ? reinterpret_cast<NSObject*>(word_ & ~kBits) : nullptr;
    }
    uint32_t indexOf(const NSObject* object) const {
        const uint32_t n = count();
        for (uint32_t i = 0; i < n; i++)
            if (at(i) == object) return i;
        return NSNotFound;
    }
    bool contains(const NSObject* object) const { return indexOf(object) != NSNotFound; }

    bool flag() const { return word_ & kFlag; }
    void setFlag(bool on) { word_ = on ? word_ | kFlag : word_ & ~kFlag; }

    // Retains the object; false (nothing changed) when no memory is left for it.
    bool append(NSObject* object) {
        if (!(word_ & kBlock)) {
            if (!(word_ & ~kBits)) {
                word_ |= reinterpret_cast<uintptr_t>(object->retain());
                return true;
            }
            Block* b = resized(nullptr, kFirstBlock);
            if (!b) return false;
            b->count = 1;
            b->objects[0] = reinterpret_cast<NSObject*>(word_ & ~kBits);
            word_ = reinterpret_cast<uintptr_t>(b) | kBlock | (word_ & kFlag);
        }
        Block* b = block();
        if (b->count == b->capacity) {
            if (b->capacity > UINT32_MAX / 4) return false;
            Block* grown = resized(b, b->capacity * 2);
            if (!grown) return false;
            b = grown;
            word_ = reinterpret_cast<uintptr_t>(b) | kBlock | (word_ & kFlag);
        }
        b->objects[b->count++] = object->retain();
        return true;
    }

    // Closes the gap; the object is released last.
    void removeAt(uint32_t index) {
        if (index >= count()) return;
        NSObject* o;
        if (word_ & kBlock) {
            Block* b = block();
            o = b->objects[index];
            std::memmove(b->objects + index, b->objects + index + 1, (b->count - index - 1) * sizeof(NSObject*));
            b->objects[--b->count] = nullptr;
        } else {
            o = at(0);
            word_ &= kFlag;
        }
        o->release();
    }

    // From the last object to the first.
    void removeAll() {
        while (uint32_t n = count()) removeAt(n - 1);
    }

    // Empties the list, gives its heap block back and clears the flag.
    void free() {
        removeAll();
        if (word_ & kBlock) std::free(block());
        word_ = 0;
    }

private:
    struct Block {
        uint32_t count;
        uint32_t capacity;
        NSObject* objects[1];
    };
    static constexpr uintptr_t kBlock = 1, kFlag = 2, kBits = 3;
    static constexpr uint32_t kFirstBlock = 4;

    Block* block() const { return reinterpret_cast<Block*>(word_ & ~kBits); }
    static Block* resized(Block* b, uint32_t capacity) {
        const size_t bytes = offsetof(Block, objects) + size_t(capacity) * sizeof(NSObject*);
        auto* grown = static_cast<Block*>(std::realloc(b, bytes));
        if (grown) grown->capacity = capacity;
        return grown;
    }

    uintptr_t word_ = 0;
};

// For walks over a list of records that each hold a `target` and an inline
// list: memory is slower than an item's step, so while one record's items
// step, the record three ahead and the first item and target of the one two
// ahead are fetched. Records read here may be removed by the steps; they are
// only read for addresses to fetch, and the walk takes its next record afresh.
// Records link through `next`, or through a hash table's `hh.next`.
template <class Record>
inline Record* ccNextRecord(const Record* record) {
    if constexpr (requires { record->next; })
        return record->next;
    else
        return static_cast<Record*>(record->hh.next);
}

template <class Record, uint32_t N>
inline void ccPrefetchAhead(const Record* record, ccInlineArray<N> Record::*items) {
    const Record* one = ccNextRecord(record);
    if (!one) return;
    const Record* two = ccNextRecord(one);
    if (!two) return;
    if (const Record* three = ccNextRecord(two)) __builtin_prefetch(three);
    if ((two->*items).count > 0) __builtin_prefetch((two->*items).at(0));
    __builtin_prefetch(two->target);
}
