// The arenas behind the scheduler's and the action manager's records, the
// timers and the actions, and the short lists kept inside those records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Support/ccInlineArray.h"
#include "Support/ccRecordPool.h"

namespace {
// True when every byte of the record is 0, which is how the pool hands records out.
bool allZero(const void* record, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (size_t i = 0; i < size; i++)
        if (bytes[i]) return false;
    return true;
}
}  // namespace

TEST(RecordPool, GrowsBlockByBlockReusesFreedRecordsAndGivesBlocksBackWhenEmpty) {
    // 40 bytes round up to the next multiple of 16, giving 48.
    ccRecordPool pool(40);
    ASSERT_EQ(pool.recordSize(), 48u);  // rounded to the alignment of any object

    std::vector<void*> records;
    std::set<void*> distinct;
    for (int i = 0; i < 1000; i++) {
        void* r = pool.allocate();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(allZero(r, pool.recordSize()));
        // Filling with 0xAB means a later zero check on a reused record proves the pool clears it.
        std::memset(r, 0xAB, pool.recordSize());
        records.push_back(r);
        distinct.insert(r);
    }
    EXPECT_EQ(distinct.size(), 1000u);
    EXPECT_EQ(pool.inUse(), 1000u);
    const size_t grown = pool.reserved();
    EXPECT_GE(grown, 1000 * pool.recordSize());

    // Freed records are handed out again, zero-filled, before the pool grows.
    std::set<void*> freed;
    // Releases every even index, 500 records, which then become the only candidates for reuse.
    for (size_t i = 0; i < records.size(); i += 2) {
        pool.release(records[i]);
        freed.insert(records[i]);
    }
    EXPECT_EQ(pool.inUse(), 500u);
    for (size_t i = 0; i < records.size(); i += 2) {
        void* r = pool.allocate();
        EXPECT_EQ(freed.count(r), 1u);
        EXPECT_TRUE(allZero(r, pool.recordSize()));
        records[i] = r;
    }
    // All 500 reallocations came from freed records, so no block was added.
    EXPECT_EQ(pool.reserved(), grown);

    // The last release keeps only the first block, which serves again from its start.
    for (void* r : records) pool.release(r);
    EXPECT_EQ(pool.inUse(), 0u);
    // With nothing in use, only the first block's bytes stay reserved.
    EXPECT_EQ(pool.reserved(), ccRecordPool::kFirstBlockRecords * pool.recordSize());
    // Releasing null is ignored. Then 100 fresh records must still be zero-filled.
    pool.release(nullptr);
    for (int i = 0; i < 100; i++) ASSERT_TRUE(allZero(pool.allocate(), pool.recordSize()));
    EXPECT_EQ(pool.inUse(), 100u);
}

TEST(SizeClassPools, SizesShareAClassUpToTheNextGranuleAndLargeOnesUseTheHeap) {
    // sameClassAs names another size expected to share the class. Per the cases, 1 and 16 share
    // the 16-byte class, and 17 goes to 32 with 32-byte alignment. 40 joins 48, 49 through 64
    // share a 64-aligned class, and 72 with 80 and 241 with 256 share classes. From 257 the heap
    // is used, so inUse and reserved stay 0.
    struct Case {
        size_t size;
        size_t sameClassAs;  // 0: a heap size
        size_t alignment;    // of every object of the class
    };
    // Objects of 32 and 64 bytes never straddle two lines.
    const Case cases[] = {{1, 16, 16},  {16, 1, 16},    {17, 32, 32},  {40, 48, 16},  {64, 49, 64},
                          {80, 72, 16}, {256, 241, 16}, {257, 0, 16}, {4096, 0, 16}};
    ccSizeClassPools pools;
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        void* object = pools.allocate(c.size);
        ASSERT_NE(object, nullptr);
        // Writing the full size checks that each object really has that many bytes.
        std::memset(object, 0xCD, c.size);
        void* more[3];
        for (void*& m : more) {
            m = pools.allocate(c.size);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % c.alignment, 0u);
        }
        // After the extras are released only object is in use, and the class-mate size reports it
        // too.
        for (void* m : more) pools.release(m, c.size);
        if (c.sameClassAs) {
            EXPECT_EQ(pools.inUse(c.size), 1u);
            EXPECT_EQ(pools.inUse(c.sameClassAs), 1u);
            EXPECT_GT(pools.reserved(c.size), 0u);
        } else {
            EXPECT_EQ(pools.inUse(c.size), 0u);
            EXPECT_EQ(pools.reserved(c.size), 0u);
        }
        pools.release(object, c.size);
        EXPECT_EQ(pools.inUse(c.size), 0u);
    }
}

// Objects are made on the main thread, but a worker that makes one must not corrupt the pools.
TEST(SizeClassPools, ThreadsMakingAndFreeingAtOnceLoseNothing) {
    ccSizeClassPools pools;
    const size_t sizes[] = {24, 64, 80, 200};
    std::vector<std::thread> threads;
    std::vector<int> corrupted(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> held;
            for (int round = 0; round < 2000; round++) {
                size_t size = sizes[(round + t) % 4];
                auto* o = static_cast<unsigned char*>(pools.allocate(size));
                // Each thread stamps its objects with its own byte, t + 1. An object handed to two
                // threads, or handed out while still held, would show another byte.
                std::memset(o, t + 1, size);
                held.emplace_back(o, size);
                // Every 51 objects, the thread checks its stamps and then releases them all.
                if (held.size() > 50) {
                    for (auto& [object, n] : held) {
                        for (size_t i = 0; i < n; i++)
                            if (object[i] != t + 1) corrupted[t]++;
                        pools.release(object, n);
                    }
                    held.clear();
                }
            }
            // Leftovers are released, so every size must end with nothing in use.
            for (auto& [object, n] : held) pools.release(object, n);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(corrupted, std::vector<int>(4, 0));
    for (size_t size : sizes) EXPECT_EQ(pools.inUse(size), 0u) << size;
}

namespace {
// The inline array exposes its count as a field and the word array through a method.
uint32_t countOf(const ccInlineArray<2>& list) { return list.count; }
uint32_t countOf(const ccWordArray& list) { return list.count(); }

// Tells what the list looked like when it died.
template <class List>
class Witness : public NSObject {
public:
    // On death it records whether the list still holds it and the list's count, showing whether
    // the list drops the entry before releasing the object.
    Witness(std::vector<std::string>* deaths, std::string name, const List* list)
        : deaths(deaths), name(std::move(name)), list(list) {}
    std::vector<std::string>* deaths;
    std::string name;
    const List* list;

protected:
    // Protected, so a Witness ends only through release.
    ~Witness() override {
        deaths->push_back(name + (list->contains(this) ? " in list" : "") + " count " + std::to_string(countOf(*list)));
    }
};
}  // namespace

TEST(InlineArray, KeepsOrderAndRetainsAcrossTheMoveToTheHeapAndReleasesLastToFirst) {
    for (int n : {1, 2, 3, 9}) {
        SCOPED_TRACE(std::to_string(n) + " objects");
        alignas(ccInlineArray<2>) unsigned char bytes[sizeof(ccInlineArray<2>)] = {};
        auto& list = *reinterpret_cast<ccInlineArray<2>*>(bytes);  // as a pool hands it out: zero bytes
        std::vector<std::string> deaths;
        std::vector<Witness<ccInlineArray<2>>*> objects;
        for (int i = 0; i < n; i++) {
            objects.push_back(new Witness<ccInlineArray<2>>(&deaths, "w" + std::to_string(i), &list));
            ASSERT_TRUE(list.append(objects.back()));
            // This drops the creation reference, so the list's retain alone keeps the object, and
            // the count is 1.
            objects.back()->release();  // the list's retain keeps it
        }
        ASSERT_EQ(list.count, uint32_t(n));
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(list.at(i), objects[i]);
            EXPECT_EQ(list.indexOf(objects[i]), uint32_t(i));
            EXPECT_EQ(objects[i]->retainCount(), 1u);
        }
        // Two objects fit inline, and a heap block appears only from the third.
        EXPECT_EQ(list.heap != nullptr, n > 2);

        // Removing the first closes the gap; the object dies after leaving.
        list.removeAt(0);
        ASSERT_EQ(deaths, std::vector<std::string>{"w0 count " + std::to_string(n - 1)});
        if (n > 1) {
            EXPECT_EQ(list.at(0), objects[1]);
        }
        list.removeAt(list.count);  // past the end: nothing
        deaths.clear();
        // Releases run last to first, and each entry leaves before its release. The object at
        // index i dies with count i − 1.
        list.free();
        std::vector<std::string> expected;
        for (int i = n - 1; i >= 1; i--) expected.push_back("w" + std::to_string(i) + " count " + std::to_string(i - 1));
        EXPECT_EQ(deaths, expected);
        EXPECT_EQ(list.heap, nullptr);
        EXPECT_EQ(list.count, 0u);
    }
}

// The one-word list: an object in the word itself, a heap block past one; the
// owner's flag bit rides along through every change until free().
TEST(WordArray, KeepsOrderAndFlagAcrossTheMoveToTheHeapAndReleasesLastToFirst) {
    for (int n : {1, 2, 5, 9}) {
        for (bool flag : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + " objects, flag " + (flag ? "set" : "clear"));
            alignas(ccWordArray) unsigned char bytes[sizeof(ccWordArray)] = {};
            auto& list = *reinterpret_cast<ccWordArray*>(bytes);  // as a pool hands it out: zero bytes
            EXPECT_EQ(list.count(), 0u);
            EXPECT_FALSE(list.flag());
            // The flag shares the word with the objects but is never counted as one.
            list.setFlag(flag);
            EXPECT_EQ(list.count(), 0u) << "the flag alone is no object";
            std::vector<std::string> deaths;
            std::vector<Witness<ccWordArray>*> objects;
            for (int i = 0; i < n; i++) {
                objects.push_back(new Witness<ccWordArray>(&deaths, "w" + std::to_string(i), &list));
                ASSERT_TRUE(list.append(objects.back()));
                objects.back()->release();
                EXPECT_EQ(list.flag(), flag) << "after append " << i;
            }
            ASSERT_EQ(list.count(), uint32_t(n));
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(list.at(i), objects[i]);
                EXPECT_EQ(list.indexOf(objects[i]), uint32_t(i));
                EXPECT_EQ(objects[i]->retainCount(), 1u);
            }
            // Flipping the flag and setting it back must leave the objects untouched.
            list.setFlag(!flag);
            list.setFlag(flag);
            EXPECT_EQ(list.count(), uint32_t(n)) << "flipping the flag keeps the objects";

            list.removeAt(0);
            ASSERT_EQ(deaths, std::vector<std::string>{"w0 count " + std::to_string(n - 1)});
            EXPECT_EQ(list.flag(), flag);
            if (n > 1) {
                EXPECT_EQ(list.at(0), objects[1]);
            }
            list.removeAt(list.count());  // past the end: nothing

            // Emptied and filled again: a single list takes one object back in its word.
            deaths.clear();
            // removeAll releases w1 through w(n−1) last to first into deaths, and keeps the flag.
            list.removeAll();
            EXPECT_EQ(list.count(), 0u);
            EXPECT_EQ(list.flag(), flag);
            auto* again = new Witness<ccWordArray>(&deaths, "again", &list);
            ASSERT_TRUE(list.append(again));
            again->release();
            EXPECT_EQ(list.at(0), again);
            EXPECT_EQ(list.count(), 1u);

            // free releases "again", which dies with count 0. It also clears the flag, so all
            // bytes are zero, as from the pool.
            list.free();
            std::vector<std::string> expected;
            for (int i = n - 1; i >= 1; i--) expected.push_back("w" + std::to_string(i) + " count " + std::to_string(i - 1));
            expected.push_back("again count 0");
            EXPECT_EQ(deaths, expected);
            EXPECT_EQ(list.count(), 0u);
            EXPECT_FALSE(list.flag());
            EXPECT_TRUE(allZero(bytes, sizeof bytes)) << "a freed list is zero bytes again";
        }
    }
}
