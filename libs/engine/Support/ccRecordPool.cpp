/*
 * Hands out fixed-size records, first from a free list of released records, then from the fresh
 * tail of the newest block, and grows a new line-aligned block when both are empty. Released
 * records are linked through their first word. When the count in use reaches zero, every block but
 * the first is freed. ccSizeClassPools maps a size to one of 16 pools created on demand, under a
 * mutex, and sends zero-size and oversized requests to the global operator new.
 */
#include "Support/ccRecordPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Sanitizers.h"
#if ZC_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

// Under AddressSanitizer a record not handed out is poisoned (a free one but
// for its free-list link), so a use after release is still caught.
namespace {
constexpr size_t kMaxBlockRecords = 8192;
constexpr size_t kLine = 64;

size_t roundedSize(size_t size) {
    const size_t align = alignof(std::max_align_t);
    // Every record must be able to hold the free-list link. With an alignment of 16, a 24-byte
    // record becomes 32 bytes.
    size = std::max(size, sizeof(void*));
    return (size + align - 1) / align * align;
}
}  // namespace

ccRecordPool::ccRecordPool(size_t recordSize) : recordSize_(roundedSize(recordSize)) {}

ccRecordPool::~ccRecordPool() {
    for (size_t i = 0; i < blocks_.size(); i++) {
        ASAN_UNPOISON_MEMORY_REGION(blocks_[i], blockRecords_[i] * recordSize_);
        std::free(blocks_[i]);
    }
}

bool ccRecordPool::grow() {
    // Line-aligned, so that a 64-byte record is exactly one cache line.
    const size_t bytes = (nextBlockRecords_ * recordSize_ + kLine - 1) / kLine * kLine;
    void* block = std::aligned_alloc(kLine, bytes);
    if (!block) return false;
    try {
        // Both vectors reserve space before either one grows, so a throw cannot leave blocks_ and
        // blockRecords_ out of step; the block is freed and the pool stays as it was.
        blocks_.reserve(blocks_.size() + 1);
        blockRecords_.reserve(blocks_.size() + 1);
    } catch (...) {
        std::free(block);
        return false;
    }
    blocks_.push_back(block);
    blockRecords_.push_back(nextBlockRecords_);
    ASAN_POISON_MEMORY_REGION(block, nextBlockRecords_ * recordSize_);
    fresh_ = static_cast<char*>(block);
    freshEnd_ = fresh_ + nextBlockRecords_ * recordSize_;
    // Blocks grow with the population, up to a size that keeps a half-used one cheap.
    nextBlockRecords_ = std::min(nextBlockRecords_ * 2, kMaxBlockRecords);
    return true;
}

void* ccRecordPool::allocate() {
    void* record;
    // The most recently released record is handed out first.
    if (free_) {
        record = free_;
        free_ = free_->next;
    } else {
        if (fresh_ == freshEnd_ && !grow()) return nullptr;
        record = fresh_;
        fresh_ += recordSize_;
    }
    // The record is unpoisoned before the zero fill, which would otherwise be reported.
    ASAN_UNPOISON_MEMORY_REGION(record, recordSize_);
    std::memset(record, 0, recordSize_);
    ++inUse_;
    return record;
}

void ccRecordPool::release(void* record) {
    if (!record) return;
    auto* freed = static_cast<FreeRecord*>(record);
    freed->next = free_;
    free_ = freed;
    // The link in the first word stays readable; the rest of the record is poisoned.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(record) + sizeof(FreeRecord), recordSize_ - sizeof(FreeRecord));
    if (--inUse_ == 0 && blocks_.size() > 1) trim();
}

void ccRecordPool::trim() {
    for (size_t i = 1; i < blocks_.size(); i++) {
        ASAN_UNPOISON_MEMORY_REGION(blocks_[i], blockRecords_[i] * recordSize_);
        std::free(blocks_[i]);
    }
    blocks_.resize(1);
    blockRecords_.resize(1);
    free_ = nullptr;
    // With nothing in use, every free-list entry lies either in a freed block or in the first
    // block, which becomes fresh again, so the free list is simply dropped.
    fresh_ = static_cast<char*>(blocks_[0]);
    freshEnd_ = fresh_ + blockRecords_[0] * recordSize_;
    ASAN_POISON_MEMORY_REGION(fresh_, blockRecords_[0] * recordSize_);
    nextBlockRecords_ = std::min(blockRecords_[0] * 2, kMaxBlockRecords);
}

size_t ccRecordPool::reserved() const {
    size_t records = 0;
    for (size_t n : blockRecords_) records += n;
    return records * recordSize_;
}

// ---------------------------------------------------------------------------

ccSizeClassPools::~ccSizeClassPools() {
    for (ccRecordPool* pool : pools_) delete pool;
}

void* ccSizeClassPools::allocate(size_t size) {
    if (size == 0 || size > kMaxSize) return ::operator new(size);
    void* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ccRecordPool*& pool = pools_[classOf(size)];
        // A pool is made on the first request of its class. classOf(33) is 2, so a 33-byte object
        // gets a 48-byte record, and a 256-byte object maps to class 15.
        if (!pool) pool = new ccRecordPool((classOf(size) + 1) * kGranule);
        object = pool->allocate();
    }
    // The throw happens after the lock has been released.
    if (!object) throw std::bad_alloc();
    return object;
}

void ccSizeClassPools::release(void* object, size_t size) {
    if (!object) return;
    if (size == 0 || size > kMaxSize) {
        ::operator delete(object);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The size selects the pool, so it must map to the same class that was used when allocating.
    pools_[classOf(size)]->release(object);
}

size_t ccSizeClassPools::inUse(size_t size) const {
    if (size == 0 || size > kMaxSize) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const ccRecordPool* pool = pools_[classOf(size)];
    return pool ? pool->inUse() : 0;
}

size_t ccSizeClassPools::reserved(size_t size) const {
    if (size == 0 || size > kMaxSize) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const ccRecordPool* pool = pools_[classOf(size)];
    return pool ? pool->reserved() : 0;
}
