#pragma once
// How the process's heap is set up before the launch allocates anything big.
//
// A launch touches tens of megabytes of fresh memory (the GL driver, decoded
// pictures, textures and their uploads); where each first touch of a page is
// slow (virtual machines), faulting pages in one by one is most of the launch.
// The heap is grown once up front, kept when freed and asked to be backed by
// huge pages; blocks up to kLargestHeapBlock come from it, so a picture
// buffer freed after its upload is reused by the next one instead of being
// unmapped and mapped afresh; and every thread allocates from it (the GL
// driver's, the picture loaders'), rather than each faulting in a fresh arena.
//
// The huge-page advice holds for the launch only: once the first frame is on
// screen endLaunch() withdraws it. Later a huge-page fault may make the
// kernel compact memory on the faulting thread, which a player feels as a
// late frame, and the advised range would stay a target of the kernel's
// background collapsing; play faults small pages, as without the advice.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace AppHeap {

constexpr size_t kLaunchReserve = size_t(48) << 20;
constexpr size_t kLargestHeapBlock = size_t(32) << 20;

namespace detail {
// Start of the huge-page range while the launch lasts (0: none advised).
inline uintptr_t advisedFrom = 0;
}  // namespace detail

// Call once, first thing in main. Answers whether the reserve is in the heap
// (false where the heap cannot grow or the allocator takes no settings); the
// process runs either way.
inline bool prepare(size_t reserveBytes = kLaunchReserve) {
    // Larger blocks would not fit the reserve anyway; mallopt takes ints.
    if (reserveBytes == 0 || reserveBytes > 2 * kLargestHeapBlock) return false;
    const int reserve = static_cast<int>(reserveBytes);
    // A fixed threshold (glibc otherwise moves it as big blocks come and go).
    if (!mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock))) return false;
    mallopt(M_TOP_PAD, reserve);
    mallopt(M_TRIM_THRESHOLD, 2 * reserve);
    mallopt(M_ARENA_MAX, 1);

    // One block grows the heap by itself plus the pad; freed, it stays as the heap's top.
    void* block = std::malloc(reserveBytes / 2);
    if (!block) return false;
    const auto first = reinterpret_cast<uintptr_t>(block);
    std::free(block);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end == uintptr_t(-1) || end <= first) return false;  // served by a mapping: no brk heap

    // Huge pages for the whole 2 MiB pages inside it; where the system has
    // none to give this changes nothing.
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t from = (first + kHuge - 1) & ~(kHuge - 1);
    if (end > from && madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE) == 0)
        detail::advisedFrom = from;
    return true;
}

// Whether the heap still asks for huge pages (prepare advised them and the
// launch has not ended).
inline bool launchAdviceHeld() { return detail::advisedFrom != 0; }

// The launch is over: pages of the heap faulted from now on are small ones.
// Huge pages already in place stay (splitting them would only cost). Every
// later call does nothing.
inline void endLaunch() {
    const uintptr_t from = detail::advisedFrom;
    if (!from) return;
    detail::advisedFrom = 0;
    // Up to the heap's end now: growth since prepare is covered as well.
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end != uintptr_t(-1) && end > from)
        madvise(reinterpret_cast<void*>(from), end - from, MADV_NOHUGEPAGE);
}

}  // namespace AppHeap
