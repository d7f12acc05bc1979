/*
 * Implements the probing for ccPointerMap: each operation starts at the key's home slot and walks
 * forward, wrapping around, until it meets the key or an empty slot. Growing before a new key
 * keeps the table at most half full, so an empty slot always exists and the loops end. erase
 * closes the hole it leaves by shifting entries back, and may halve the table.
 */
#include "Support/ccPointerMap.h"

#include <cstdlib>

ccPointerMap::~ccPointerMap() { std::free(slots_); }

void* ccPointerMap::find(const void* key) const {
    if (!key || count_ == 0) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & (capacity_ - 1)) {
        const Slot& s = slots_[i];
        if (s.key == key) return s.value;
        if (!s.key) return nullptr;
    }
}

bool ccPointerMap::insert(const void* key, void* value) {
    if (!key) return false;
    // The check uses count + 1 before any probing, so even replacing an existing key can grow the
    // table. Example: capacity 16 holding 8 keys needs 18 > 16, so it rehashes to 32.
    if ((count_ + 1) * 2 > capacity_ && !rehash(capacity_ ? capacity_ * 2 : kFirstCapacity)) return false;
    for (size_t i = home(key);; i = (i + 1) & (capacity_ - 1)) {
        Slot& s = slots_[i];
        if (s.key == key) {
            s.value = value;
            return true;
        }
        if (!s.key) {
            s = Slot{key, value};
            count_++;
            return true;
        }
    }
}

void ccPointerMap::erase(const void* key) {
    if (!key || count_ == 0) return;
    const size_t mask = capacity_ - 1;
    size_t i = home(key);
    while (slots_[i].key != key) {
        if (!slots_[i].key) return;
        i = (i + 1) & mask;
    }
    // Shift back the entries that probed past the hole, so lookups never stop early.
    for (size_t j = (i + 1) & mask; slots_[j].key; j = (j + 1) & mask) {
        const size_t h = home(slots_[j].key);
        // Movable when its home does not lie cyclically in (i, j].
        const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (stays) continue;
        // Entry j moves into the hole, and its old slot becomes the new hole.
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{nullptr, nullptr};
    count_--;
    // A crowd that has gone gives its slots back; a failed shrink just keeps them.
    if (capacity_ > kFirstCapacity && count_ * 8 < capacity_) rehash(capacity_ / 2);
}

bool ccPointerMap::rehash(size_t capacity) {
    if (capacity > SIZE_MAX / 2 / sizeof(Slot)) return false;
    auto* fresh = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (!fresh) return false;
    Slot* old = slots_;
    const size_t oldCapacity = capacity_;
    slots_ = fresh;
    // capacity_ is set before reinsertion because home() masks with it. The keys are already
    // unique, so no duplicate check is needed.
    capacity_ = capacity;
    for (size_t i = 0; i < oldCapacity; i++) {
        if (!old[i].key) continue;
        for (size_t j = home(old[i].key);; j = (j + 1) & (capacity_ - 1)) {
            if (!slots_[j].key) {
                slots_[j] = old[i];
                break;
            }
        }
    }
    std::free(old);
    return true;
}
