#pragma once
// An open-addressing table from an object's address to a record: 16 bytes a
// slot in one array, so the records themselves carry no hash links and stay
// small enough for a frame's walk to read one cache line each. Linear probing
// with backward-shift removal (no tombstones); at most half full; halves
// again once it is less than an eighth full. Main thread only.
#include <cstddef>
#include <cstdint>

class ccPointerMap {
public:
    static constexpr size_t kFirstCapacity = 16;

    ccPointerMap() = default;
    ~ccPointerMap();
    ccPointerMap(const ccPointerMap&) = delete;
    ccPointerMap& operator=(const ccPointerMap&) = delete;

    // The value stored for the key, or null (a null key is never stored).
    void* find(const void* key) const;
    // Adds or replaces; false (nothing changed) when no memory is left to grow.
    bool insert(const void* key, void* value);
    // Unknown keys are left alone.
    void erase(const void* key);

    size_t count() const { return count_; }
    size_t capacity() const { return capacity_; }

private:
    struct Slot {
        const void* key;  // null: empty
        void* value;
    };
    size_t home(const void* key) const {
        // Objects are at least 16-byte aligned: the low bits carry nothing.
        const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 32) & (capacity_ - 1);
    }
    // `capacity`: a power of two above twice the count.
    bool rehash(size_t capacity);

    Slot* slots_ = nullptr;
    size_t capacity_ = 0;  // a power of two, or 0
    size_t count_ = 0;
};
