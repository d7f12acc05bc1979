#pragma once
// Fixed-size records handed out from large blocks, one pool per kind of
// record: records made one after another lie next to each other, so a walk
// over many of them (the scheduler's entries, the action manager's targets)
// streams through memory instead of hopping between scattered heap blocks.
// A freed record goes on a free list and is the next one handed out. Blocks
// are returned only when the pool goes. Main thread only.
#include <cstddef>
#include <vector>

class ccRecordPool {
public:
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

private:
    struct FreeRecord {
        FreeRecord* next;
    };
    bool grow();

    size_t recordSize_;
    size_t nextBlockRecords_ = 32;
    std::vector<void*> blocks_;
    FreeRecord* free_ = nullptr;
    // The unused tail of the newest block: handed out in order before the free list grows.
    char* fresh_ = nullptr;
    char* freshEnd_ = nullptr;
    size_t inUse_ = 0;
};
