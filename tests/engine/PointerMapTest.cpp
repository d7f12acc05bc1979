// The address-keyed table behind the action manager's lookup of a target's record.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Support/ccPointerMap.h"

namespace {
// Fake object addresses, 16 bytes apart like real ones.
const void* key(uintptr_t n) { return reinterpret_cast<const void*>(0x100000 + n * 16); }
void* value(uintptr_t n) { return reinterpret_cast<void*>(n + 1); }
}  // namespace

// Random adds, replacements and removals against a reference map: removal
// shifts later entries of a probe run back, and a wrong shift loses or hides
// keys that only a model check over many runs shows.
TEST(PointerMap, AgreesWithAReferenceMapThroughGrowthRemovalAndShrinking) {
    struct Case {
        uintptr_t keys;  // drawn from 0..keys
        int rounds;
        int checkEvery;
    };
    // A few keys keep a small table whose probe runs often wrap past its end;
    // many keys make it grow and shrink.
    const Case cases[] = {{12, 20000, 1}, {3000, 40000, 997}};
    for (const Case& c : cases) {
        SCOPED_TRACE("keys " + std::to_string(c.keys));
        ccPointerMap map;
        std::map<const void*, void*> reference;
        std::mt19937 random(7);
        std::uniform_int_distribution<uintptr_t> pick(0, c.keys);
        for (int round = 0; round < c.rounds; round++) {
            const uintptr_t n = pick(random);
            if (random() % 3 == 0) {
                map.erase(key(n));
                reference.erase(key(n));
            } else {
                ASSERT_TRUE(map.insert(key(n), value(n + round)));
                reference[key(n)] = value(n + round);
            }
            if (round % c.checkEvery == 0) {
                for (uintptr_t k = 0; k <= c.keys; k++) {
                    auto it = reference.find(key(k));
                    ASSERT_EQ(map.find(key(k)), it == reference.end() ? nullptr : it->second)
                        << "key " << k << " round " << round;
                }
            }
        }
        EXPECT_EQ(map.count(), reference.size());
        EXPECT_LE(map.count() * 2, map.capacity());

        // Emptied, it gives back all but a small table, and still works.
        for (const auto& [k, v] : reference) map.erase(k);
        EXPECT_EQ(map.count(), 0u);
        EXPECT_EQ(map.capacity(), ccPointerMap::kFirstCapacity);
        EXPECT_EQ(map.find(key(5)), nullptr);
        ASSERT_TRUE(map.insert(key(5), value(5)));
        EXPECT_EQ(map.find(key(5)), value(5));
    }
}

TEST(PointerMap, NullKeysAndUnknownKeysAreRefusedOrIgnored) {
    ccPointerMap map;
    EXPECT_EQ(map.find(nullptr), nullptr);
    EXPECT_EQ(map.find(key(1)), nullptr);
    map.erase(key(1));  // empty: nothing to do
    EXPECT_FALSE(map.insert(nullptr, value(0)));
    EXPECT_EQ(map.count(), 0u);
    ASSERT_TRUE(map.insert(key(1), value(1)));
    map.erase(key(2));
    map.erase(nullptr);
    EXPECT_EQ(map.count(), 1u);
    EXPECT_EQ(map.find(key(1)), value(1));
}
