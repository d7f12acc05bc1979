#include "Support/ccRecordPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kMaxBlockRecords = 8192;

size_t roundedSize(size_t size) {
    const size_t align = alignof(std::max_align_t);
    size = std::max(size, sizeof(void*));
    return (size + align - 1) / align * align;
}
}  // namespace

ccRecordPool::ccRecordPool(size_t recordSize) : recordSize_(roundedSize(recordSize)) {}

ccRecordPool::~ccRecordPool() {
    for (void* block : blocks_) std::free(block);
}

bool ccRecordPool::grow() {
    void* block = std::malloc(nextBlockRecords_ * recordSize_);
    if (!block) return false;
    try {
        blocks_.push_back(block);
    } catch (...) {
        std::free(block);
        return false;
    }
    fresh_ = static_cast<char*>(block);
    freshEnd_ = fresh_ + nextBlockRecords_ * recordSize_;
    // Blocks grow with the population, up to a size that keeps a half-used one cheap.
    nextBlockRecords_ = std::min(nextBlockRecords_ * 2, kMaxBlockRecords);
    return true;
}

void* ccRecordPool::allocate() {
    void* record;
    if (free_) {
        record = free_;
        free_ = free_->next;
    } else {
        if (fresh_ == freshEnd_ && !grow()) return nullptr;
        record = fresh_;
        fresh_ += recordSize_;
    }
    std::memset(record, 0, recordSize_);
    ++inUse_;
    return record;
}

void ccRecordPool::release(void* record) {
    if (!record) return;
    auto* freed = static_cast<FreeRecord*>(record);
    freed->next = free_;
    free_ = freed;
    --inUse_;
}
