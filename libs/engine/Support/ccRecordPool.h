#pragma once
// Fixed-size records handed out from large blocks, one pool per kind of
// record: records made one after another lie next to each other, so a walk
// over many of them (the scheduler's entries, the action manager's targets)
// streams through memory instead of hopping between scattered heap blocks.
// A freed record goes on a free list and is the next one handed out. Blocks
// are returned when the last record in use is released (all but the first,
// smallest one) and when the pool goes. One thread at a time.
#include <cstddef>
#include <mutex>
#include <vector>

class ccRecordPool {
public:
    static constexpr size_t kFirstBlockRecords = 32;

    explicit ccRecordPool(size_t recordSize);
    ~ccRecordPool();
    ccRecordPool(const ccRecordPool&) = delete;
    ccRecordPool& operator=(const ccRecordPool&) = delete;

    // A zero-filled record; null when memory runs out.
    void* allocate();
    // Null-safe. The record must come from this pool.
    void release(void* record);

    size_t recordSize() const { return recordSize_; }
    // Records handed out and not yet released.
    size_t inUse() const { return inUse_; }
    // Bytes of the blocks held.
    size_t reserved() const;

private:
    struct FreeRecord {
        FreeRecord* next;
    };
    bool grow();
    // With nothing in use: keeps only the first block, all of it fresh again.
    void trim();

    size_t recordSize_;
    size_t nextBlockRecords_ = kFirstBlockRecords;
    std::vector<void*> blocks_;
    std::vector<size_t> blockRecords_;
    FreeRecord* free_ = nullptr;
    // The unused tail of the newest block: handed out in order before the free list grows.
    char* fresh_ = nullptr;
    char* freshEnd_ = nullptr;
    size_t inUse_ = 0;
};

// Objects of one class family (the actions, the timers) from a ccRecordPool
// per 16-byte size class, so that objects of one kind made one after another
// lie next to each other; sizes past kMaxSize come from the heap. Safe from
// any thread: scenes and their actions are made on the main thread, but a
// lock costs little next to making an object and keeps a stray worker safe.
class ccSizeClassPools {
public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kMaxSize = 256;

    ccSizeClassPools() = default;
    ~ccSizeClassPools();
    ccSizeClassPools(const ccSizeClassPools&) = delete;
    ccSizeClassPools& operator=(const ccSizeClassPools&) = delete;

    // Throws std::bad_alloc when memory runs out, as operator new does.
    void* allocate(size_t size);
    // `size` must be the one given to allocate. Null-safe.
    void release(void* object, size_t size);

    // Objects of this size class in use, and the bytes its pool holds (0 for heap sizes).
    size_t inUse(size_t size) const;
    size_t reserved(size_t size) const;

private:
    static constexpr size_t kClasses = kMaxSize / kGranule;
    // Within the line-aligned blocks, objects of 16, 32 and 64 bytes never
    // straddle two lines. Rounding 33 to 48 bytes up to 64 as well made the
    // walk over 100k running sequences slower, so those keep a class of 48.
    static size_t classOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }

    mutable std::mutex mutex_;
    ccRecordPool* pools_[kClasses] = {};
};

// Gives a class family (the actions, the timers) operator new and delete from
// size-class pools of its own: the family's base class derives from
// ccPooledFamily<Base> beside NSObject.
template <class Family>
class ccPooledFamily {
public:
    static void* operator new(size_t size) { return pools().allocate(size); }
    static void operator delete(void* object, size_t size) { pools().release(object, size); }

    static ccSizeClassPools& pools() {
        // Never destroyed: autoreleased objects may outlive static destruction at exit.
        static auto* pools = new ccSizeClassPools();
        return *pools;
    }
};
