/*
 * Tests the retaining object array CCArray and the ccArray record beneath it. Covered are capacity
 * growth and shrinking, insertion and removal, refused out-of-range indexes, enumeration, copying,
 * archiving and failed allocation. Item is a labelled NSObject that counts its own destruction, so
 * the fixture's TearDown can check that every array released exactly the references it took.
 * ReturningHandler installs an assertion handler that records failures and lets the failing code
 * run on, and ScopedFailingRealloc installs a realloc that always fails. RecordingCoder keeps
 * encoded object arrays in memory so they can be decoded again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Support/CCArray.h"
#include "Support/ccCArray.h"
#include "ccMacros.h"
#include "foundation/Assert.h"
#include "foundation/NSCoder.h"
#include "foundation/NSObject.h"

namespace {
// deaths is optional; when it is given, the destructor adds one to it so a test can count
// destroyed items.
struct Item : NSObject {
    explicit Item(std::string l, int* deaths = nullptr) : label(std::move(l)), deaths_(deaths) {}
    ~Item() override {
        if (deaths_) ++*deaths_;
    }
    // Returns the bare label, which CCArray's description and the enumeration test join together.
    std::string description() const override { return label; }

    void ping() {
        calls.push_back(label);
        // onPing runs after the call is recorded, so a callback can change the array in the middle
        // of an iteration.
        if (onPing) onPing();
    }
    // Stores the argument as a plain pointer without retaining it.
    void take(NSObject* o) { received = o; }

    std::string label;
    std::vector<std::string> calls;
    std::function<void()> onPing;
    NSObject* received = nullptr;
    int* deaths_;
};

// "A B C": the labels of the held objects in slot order.
std::string labels(const CCArray* a) {
    std::string s;
    // Walks the slots as Item pointers; only the first label goes in without a leading space.
    for (Item* item : a->as<Item>()) s += (s.empty() ? "" : " ") + item->label;
    return s;
}

// While alive, failed preconditions are recorded and the failing code goes on.
struct ReturningHandler {
    struct Failure {
        std::string function, text;
    };
    ReturningHandler() {
        // Records the failing function name and text and then returns; the file and line are
        // ignored. The handler it replaces is kept so it can be put back.
        previous = ns::setAssertionHandler([this](const char* fn, const char*, int, const std::string& text) {
            failures.push_back({fn, text});
        });
    }
    ~ReturningHandler() { ns::setAssertionHandler(previous); }
    std::vector<Failure> failures;
    ns::AssertionHandler previous;
};

// Keeps what is encoded in memory and hands it back on decoding.
class RecordingCoder : public NSCoder {
public:
    // Releases each object that encodeObjectArray retained.
    ~RecordingCoder() override {
        for (auto& [key, objects] : arrays)
            for (NSObject* o : objects) ns_release(o);
    }
    // Each encode call records only its key; object arrays are the only values that are kept.
    void encodeObject(const NSObject*, const std::string& key) override { keys.push_back(key); }
    void encodeObjectArray(const std::vector<NSObject*>& objects, const std::string& key) override {
        keys.push_back(key);
        // The stored objects are retained so they outlive the encoded array, which the round-trip
        // test releases before decoding.
        for (NSObject* o : objects) ns_retain(o);
        arrays[key] = objects;
    }
    void encodeString(const std::string&, const std::string& key) override { keys.push_back(key); }
    void encodeBool(bool, const std::string& key) override { keys.push_back(key); }
    void encodeInt(int64_t, const std::string& key) override { keys.push_back(key); }
    void encodeFloat(float, const std::string& key) override { keys.push_back(key); }
    void encodeDouble(double, const std::string& key) override { keys.push_back(key); }
    // Only keys that have a stored array count as present.
    bool containsValueForKey(const std::string& key) const override { return arrays.count(key) > 0; }
    NSObject* decodeObjectForKey(const std::string&) override { return nullptr; }
    // Hands back the stored objects without retaining them; an unknown key gives an empty vector.
    std::vector<NSObject*> decodeObjectArrayForKey(const std::string& key) override {
        auto it = arrays.find(key);
        return it == arrays.end() ? std::vector<NSObject*>{} : it->second;
    }
    std::string decodeStringForKey(const std::string&) override { return {}; }
    bool decodeBoolForKey(const std::string&) override { return false; }
    int64_t decodeIntForKey(const std::string&) override { return 0; }
    float decodeFloatForKey(const std::string&) override { return 0; }
    double decodeDoubleForKey(const std::string&) override { return 0; }

    std::vector<std::string> keys;
    std::map<std::string, std::vector<NSObject*>> arrays;
};

// Reports every allocation as failed by returning null.
void* failingRealloc(void*, size_t) { return nullptr; }

struct ScopedFailingRealloc {
    // Installs the failing function and keeps the one it replaced, which is put back when the
    // scope ends.
    ScopedFailingRealloc() : previous(ccArraySetReallocFunction(failingRealloc)) {}
    ~ScopedFailingRealloc() { ccArraySetReallocFunction(previous); }
    ccArrayReallocFunc previous;
};

// Five labelled objects A-E, each owned once by the fixture; every test checks
// that the arrays it made gave back exactly the references they took.
class ArrayTest : public ::testing::Test {
public:
    // Each item starts with a retain count of 1, owned by the fixture, and all of them share the
    // deaths counter.
    void SetUp() override {
        for (const char* l : {"A", "B", "C", "D", "E"}) items.push_back(new Item(l, &deaths));
    }
    void TearDown() override {
        for (Item* item : items) {
            // Every array a test made must have released its references by this point.
            EXPECT_EQ(item->retainCount(), 1u) << item->label << " leaked or over-released";
            item->release();
        }
        // The releases above must destroy all five items, so the count has to be exactly five.
        EXPECT_EQ(deaths, 5);
    }
    // Maps 'A' to index 0 through 'E' to index 4; any other character indexes outside the vector.
    Item* item(char label) const { return items[label - 'A']; }
    // A new owned array holding the given labels in order, made with the given capacity.
    CCArray* make(const std::string& contents, uint32_t capacity = 2) {
        // Built with new and initWithCapacity instead of a factory, so the test owns the array and
        // must release it.
        auto* a = new CCArray();
        EXPECT_TRUE(a->initWithCapacity(capacity));
        // Spaces are skipped, so the contents can be written with spaces between labels.
        for (char c : contents)
            if (c != ' ') a->addObject(item(c));
        return a;
    }

    int deaths = 0;
    std::vector<Item*> items;
};
}  // namespace

TEST_F(ArrayTest, CapacityDoublesAsObjectsArrive) {
    CCArray* a = make("", 0);
    // A requested capacity of 0 is raised to 1.
    EXPECT_EQ(a->capacity(), 1u);
    std::vector<uint32_t> seen;
    for (char c : std::string("ABC")) {
        a->addObject(item(c));
        seen.push_back(a->capacity());
    }
    // Capacity grows only when the array is full, and then it doubles: 1 holds A, 2 takes B, 4
    // takes C.
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(labels(a), "A B C");
    // The array adds one retain to the fixture's own.
    EXPECT_EQ(item('A')->retainCount(), 2u);
    a->release();
}

TEST_F(ArrayTest, GroupAppendGrowsBeforeCopying) {
    CCArray* five = make("ABCDE", 5);
    CCArray* a = make("", 2);
    a->addObjectsFromArray(five);
    // Doubling 2 to 4 still leaves too little room for five, so it doubles again, to 8, before any
    // copying.
    EXPECT_EQ(a->capacity(), 8u);
    EXPECT_EQ(labels(a), "A B C D E");

    // Appending an array to itself doubles its contents once.
    a->addObjectsFromArray(a);
    EXPECT_EQ(labels(a), "A B C D E A B C D E");
    // C is held by five once, by a twice and by the fixture: 1 + 2 + 1 = 4.
    EXPECT_EQ(item('C')->retainCount(), 4u);

    a->addObjectsFromNSArray({item('E'), item('A')});
    EXPECT_EQ(labels(a), "A B C D E A B C D E E A");
    a->release();
    five->release();
}

TEST_F(ArrayTest, CreationForms) {
    // The arrays made by factories are released when the pool is drained at the end.
    NSAutoreleasePool pool;
    // The default capacity is 2.
    EXPECT_EQ(CCArray::array()->capacity(), 2u);
    EXPECT_EQ(CCArray::array()->count(), 0u);
    EXPECT_EQ(CCArray::arrayWithCapacity(0)->capacity(), 1u);
    EXPECT_EQ(CCArray::arrayWithCapacity(7)->capacity(), 7u);

    CCArray* source = make("ABC");
    CCArray* copy = CCArray::arrayWithArray(source);
    EXPECT_EQ(labels(copy), "A B C");
    // A copy is sized to the source's count, 3, not to the source's capacity.
    EXPECT_EQ(copy->capacity(), 3u);
    // A null source gives an empty array.
    EXPECT_EQ(CCArray::arrayWithArray(nullptr)->count(), 0u);

    CCArray* fromNS = CCArray::arrayWithNSArray({item('D'), item('B')});
    EXPECT_EQ(labels(fromNS), "D B");
    EXPECT_EQ(fromNS->capacity(), 2u);
    EXPECT_EQ(labels(CCArray::arrayWithNSArray(source->getNSArray())), "A B C");

    // Re-initialising from itself keeps the objects alive through the swap of records.
    source->initWithArray(source);
    EXPECT_EQ(labels(source), "A B C");
    source->release();
    pool.drain();
}

TEST_F(ArrayTest, InsertAtCountAppendsAndPastCountFails) {
    CCArray* a = make("AB");
    // Inserting at index 2 (the count) appends C; D at 0 shifts everything right; E at 2 lands
    // between A and B.
    a->insertObject(item('C'), 2);
    a->insertObject(item('D'), 0);
    a->insertObject(item('E'), 2);
    EXPECT_EQ(labels(a), "D A E B C");

    try {
        // Index 6 is past the count of 5, so the call fails, and the failure names the C function
        // that checked it.
        a->insertObject(item('A'), 6);
        FAIL() << "inserting past the end must fail";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "Invalid index. Out of bounds");
        EXPECT_EQ(f.function, "void ccArrayInsertObjectAtIndex(ccArray *, id, NSUInteger)");
    }
    // The failed insert leaves the contents unchanged.
    EXPECT_EQ(labels(a), "D A E B C");
    a->release();
}

TEST_F(ArrayTest, Removals) {
    struct Case {
        const char* name;
        const char* start;
        std::function<void(ArrayTest&, CCArray*)> change;
        const char* expected;
    };
    // Each case starts from a fresh array, makes one change and checks the labels. Capacity must
    // stay the same, because removals never shrink the buffer. Fast removal fills the gap with the
    // last object, so order is not kept: removing index 0 from A B C gives C B.
    const Case cases[] = {
        {"removeObject takes the first occurrence", "ABAC", [](ArrayTest& t, CCArray* a) { a->removeObject(t.item('A')); }, "B A C"},
        {"removeObject of an absent object", "ABC", [](ArrayTest& t, CCArray* a) { a->removeObject(t.item('E')); }, "A B C"},
        {"removeObjectAtIndex keeps order", "ABCD", [](ArrayTest&, CCArray* a) { a->removeObjectAtIndex(1); }, "A C D"},
        {"removeObjectAtIndex of the last slot", "ABC", [](ArrayTest&, CCArray* a) { a->removeObjectAtIndex(2); }, "A B"},
        {"fastRemoveObjectAtIndex moves the last in", "ABC", [](ArrayTest&, CCArray* a) { a->fastRemoveObjectAtIndex(0); }, "C B"},
        {"fastRemoveObjectAtIndex of the last slot", "ABC", [](ArrayTest&, CCArray* a) { a->fastRemoveObjectAtIndex(2); }, "A B"},
        {"fastRemoveObject", "ABCD", [](ArrayTest& t, CCArray* a) { a->fastRemoveObject(t.item('B')); }, "A D C"},
        {"fastRemoveObject of an absent object", "AB", [](ArrayTest& t, CCArray* a) { a->fastRemoveObject(t.item('C')); }, "A B"},
        {"removeLastObject", "ABC", [](ArrayTest&, CCArray* a) { a->removeLastObject(); }, "A B"},
        {"removeObjectsInArray, one slot per occurrence", "ABABC",
         [](ArrayTest& t, CCArray* a) {
             // A appears twice in minus and removes both As, E is not held, and C removes the
             // single C, which leaves B B.
             CCArray* minus = t.make("AECA");
             a->removeObjectsInArray(minus);
             minus->release();
         },
         "B B"},
        {"removeObjectsInArray of itself empties it", "ABAC", [](ArrayTest&, CCArray* a) { a->removeObjectsInArray(a); }, ""},
        {"removeAllObjects", "ABC", [](ArrayTest&, CCArray* a) { a->removeAllObjects(); }, ""},
        {"exchangeObject", "ABCD", [](ArrayTest& t, CCArray* a) { a->exchangeObject(t.item('A'), t.item('C')); }, "C B A D"},
        {"exchangeObject with an absent object", "ABC", [](ArrayTest& t, CCArray* a) { a->exchangeObject(t.item('A'), t.item('E')); }, "A B C"},
        {"exchangeObjectAtIndex", "ABCD", [](ArrayTest&, CCArray* a) { a->exchangeObjectAtIndex(3, 1); }, "A D C B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCArray* a = make(c.start);
        uint32_t capacity = a->capacity();
        c.change(*this, a);
        EXPECT_EQ(labels(a), c.expected);
        EXPECT_EQ(a->capacity(), capacity);
        a->release();
    }
}

TEST_F(ArrayTest, OutOfRangeIndexesAreRefusedWithoutDamage) {
    struct Case {
        const char* start;
        std::function<void(CCArray*)> change;
        const char* text;
        const char* function;  // null: not checked
    };
    // A bad exchange reports which index was wrong with (1) or (2), and objectAtIndex returns null
    // for a bad index.
    const Case cases[] = {
        {"ABC", [](CCArray* a) { a->removeObjectAtIndex(3); }, "Invalid index. Out of bounds",
         "void ccArrayRemoveObjectAtIndex(ccArray *, NSUInteger)"},
        {"", [](CCArray* a) { a->removeObjectAtIndex(0); }, "Invalid index. Out of bounds",
         "void ccArrayRemoveObjectAtIndex(ccArray *, NSUInteger)"},
        {"ABC", [](CCArray* a) { a->fastRemoveObjectAtIndex(7); }, "Invalid index. Out of bounds",
         "void ccArrayFastRemoveObjectAtIndex(ccArray *, NSUInteger)"},
        {"ABC", [](CCArray* a) { a->insertObject(nullptr, 4); }, "Invalid index. Out of bounds",
         "void ccArrayInsertObjectAtIndex(ccArray *, id, NSUInteger)"},
        {"ABC", [](CCArray* a) { a->exchangeObjectAtIndex(3, 0); }, "(1) Invalid index. Out of bounds",
         "void ccArraySwapObjectsAtIndexes(ccArray *, NSUInteger, NSUInteger)"},
        {"ABC", [](CCArray* a) { a->exchangeObjectAtIndex(0, 3); }, "(2) Invalid index. Out of bounds",
         "void ccArraySwapObjectsAtIndexes(ccArray *, NSUInteger, NSUInteger)"},
        {"ABC", [](CCArray* a) { EXPECT_EQ(a->objectAtIndex(5), nullptr); }, "index out of range in objectAtIndex(3), index 5", nullptr},
        {"", [](CCArray* a) { a->removeLastObject(); }, "no objects added", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCArray* a = make(c.start);
        // The default handler throws, so the failure arrives as an exception.
        try {
            c.change(a);
            ADD_FAILURE() << "no precondition failure";
        } catch (const ns::PreconditionFailure& f) {
            EXPECT_EQ(f.text, c.text);
            if (c.function) {
                EXPECT_EQ(f.function, c.function);
            }
        }
        // When the handler lets the code go on, nothing may change either.
        {
            // With the returning handler the code runs on: there must be exactly one failure per
            // call, and the contents must still be unchanged.
            ReturningHandler handler;
            c.change(a);
            ASSERT_EQ(handler.failures.size(), 1u);
            EXPECT_EQ(handler.failures[0].text, c.text);
        }
        // Every non-empty case starts from A B C.
        EXPECT_EQ(labels(a), std::string(c.start).empty() ? "" : "A B C");
        a->release();
    }
}

TEST_F(ArrayTest, ReverseObjects) {
    const std::pair<const char*, const char*> cases[] = {
        {"ABCDE", "E D C B A"}, {"ABCD", "D C B A"}, {"AB", "B A"}, {"A", "A"}, {"", ""}};
    // Odd and even counts, one object and none, so both the middle element and the empty array are
    // covered.
    for (auto [start, expected] : cases) {
        CCArray* a = make(start);
        a->reverseObjects();
        EXPECT_EQ(labels(a), expected) << start;
        a->release();
    }
}

TEST_F(ArrayTest, ReduceMemoryFootprint) {
    struct Case {
        const char* start;
        uint32_t capacity, expected;
    };
    // Shrinking sets the capacity to the count, but never below 1, so an empty array in 4 slots
    // ends with 1.
    const Case cases[] = {{"ABC", 8, 3}, {"", 4, 1}, {"", 1, 1}, {"AB", 2, 2}};
    for (const Case& c : cases) {
        CCArray* a = make(c.start, c.capacity);
        std::string before = labels(a);
        a->reduceMemoryFootprint();
        EXPECT_EQ(a->capacity(), c.expected) << c.start << " in " << c.capacity;
        EXPECT_EQ(labels(a), before);
        a->addObject(item('E'));  // still usable after shrinking
        a->release();
    }
}

TEST_F(ArrayTest, Queries) {
    CCArray* empty = make("");
    // An empty array answers with null and NSNotFound instead of failing.
    EXPECT_EQ(empty->lastObject(), nullptr);
    EXPECT_EQ(empty->randomObject(), nullptr);
    EXPECT_EQ(empty->indexOfObject(item('A')), NSNotFound);

    CCArray* a = make("ABCB");
    // indexOfObject finds the first occurrence: B at 1, not at 3.
    EXPECT_EQ(a->indexOfObject(item('B')), 1u);
    EXPECT_EQ(a->indexOfObject(item('E')), NSNotFound);
    EXPECT_TRUE(a->containsObject(item('C')));
    EXPECT_FALSE(a->containsObject(item('D')));
    EXPECT_EQ(a->objectAtIndex(2), item('C'));
    EXPECT_EQ(a->lastObject(), item('B'));
    EXPECT_EQ(a->getNSArray(), (NSArray{item('A'), item('B'), item('C'), item('B')}));
    // randomObject must always return an object the array holds.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(a->containsObject(a->randomObject()));
    a->release();
    empty->release();
}

TEST(Array, RandomIndexStaysInsideTheArray) {
    struct Case {
        uint32_t count;
        long random;
        uint32_t expected;
    };
    // 2^31 - 1 becomes exactly 2^31 in single precision, i.e. r = 1; a count of
    // 2^24 + 3 becomes 2^24 + 4.
    const Case cases[] = {
        {3, 0, 0}, {3, 1L << 30, 1}, {3, 0x7FFFFFFF, 2}, {1, 0x7FFFFFFF, 0}, {(1u << 24) + 3, 0x7FFFFFFF, (1u << 24) + 2},
    };
    // The index stays below the count in every case. For example, 2^30 against 3 gives index 1,
    // and the last case ends at count - 1 even though the rounded count is larger.
    for (const Case& c : cases)
        EXPECT_EQ(CCArray::indexForRandomValue(c.count, c.random), c.expected) << c.count << " " << c.random;
}

TEST_F(ArrayTest, MakeObjectsPerformSelectorRereadsTheCount) {
    CCArray* a = make("ABCD");
    // A's call drops the last object, which then must not be called.
    item('A')->onPing = [&] { a->removeLastObject(); };
    // The count is read again after each call, so D is skipped once A's call has dropped it.
    a->makeObjectsPerformSelector(callfunc_selector(Item::ping));
    for (char c : std::string("ABC")) EXPECT_EQ(item(c)->calls, std::vector<std::string>{std::string(1, c)});
    EXPECT_TRUE(item('D')->calls.empty());

    // The form with an argument passes E to each remaining item.
    a->makeObjectsPerformSelector(callfuncO_selector(Item::take), item('E'));
    for (char c : std::string("ABC")) EXPECT_EQ(item(c)->received, item('E'));
    // Cleared so the callback, which refers to a, is not left behind once a is released.
    item('A')->onPing = nullptr;
    a->release();
}

TEST_F(ArrayTest, EnumerationWalksTheStorageItself) {
    CCArray* a = make("CAB");
    // begin points at the record's own storage, so a range-for reads the slots in place.
    EXPECT_EQ(a->begin(), a->data->objects);
    EXPECT_EQ(a->end() - a->begin(), 3);
    std::string walked;
    for (NSObject* o : *a) walked += o->description();
    EXPECT_EQ(walked, "CAB");
    a->release();
}

TEST_F(ArrayTest, DescriptionListsTheElements) {
    CCArray* a = make("AB");
    // Every element, the last included, is followed by a comma; an empty array prints ( ).
    EXPECT_EQ(a->description(), "<CCArray = " + ns::hexAddress(a) + "> = ( A, B, )");
    a->removeAllObjects();
    EXPECT_EQ(a->description(), "<CCArray = " + ns::hexAddress(a) + "> = ( )");
    a->release();
}

TEST_F(ArrayTest, CopyIsShallow) {
    CCArray* a = make("ABC");
    auto* copy = static_cast<CCArray*>(a->copy());
    ASSERT_NE(copy, a);
    EXPECT_EQ(labels(copy), "A B C");
    EXPECT_EQ(copy->objectAtIndex(0), item('A'));
    // A is held by the fixture, by a and by the copy, which makes 3.
    EXPECT_EQ(item('A')->retainCount(), 3u);
    // Removing from the copy leaves the original's slots as they were.
    copy->removeObjectAtIndex(0);
    EXPECT_EQ(labels(a), "A B C");
    copy->release();
    a->release();
}

TEST_F(ArrayTest, ArchiveRoundTripUnderNSArrayKey) {
    CCArray* a = make("CAEB");
    RecordingCoder coder;
    a->encodeWithCoder(&coder);
    // Only the nsarray key is written.
    EXPECT_EQ(coder.keys, std::vector<std::string>{"nsarray"});
    // The coder's own retains keep the items alive after the array is released.
    a->release();

    // Decoding goes through the factory registered under the class name.
    const NSCoder::Factory* factory = NSCoder::factoryForClass("CCArray");
    ASSERT_NE(factory, nullptr);
    auto* decoded = static_cast<CCArray*>((*factory)(&coder));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(labels(decoded), "C A E B");
    EXPECT_EQ(decoded->objectAtIndex(1), item('A'));
    decoded->release();

    // Nothing stored under the key decodes to an empty array.
    RecordingCoder blank;
    auto* empty = static_cast<CCArray*>((*factory)(&blank));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);
    empty->release();
}

TEST_F(ArrayTest, ReleasingTheArrayReleasesEverySlot) {
    int before = deaths;
    auto* extra = new Item("X", &deaths);
    CCArray* a = make("AA");
    a->addObject(extra);
    a->addObject(extra);
    // Releasing the creating reference leaves extra held only by its two slots.
    extra->release();
    EXPECT_EQ(extra->retainCount(), 2u);
    // A is held by the fixture and by two slots.
    EXPECT_EQ(item('A')->retainCount(), 3u);
    // Releasing the array releases each slot once, so extra reaches zero and is destroyed: exactly
    // one death.
    a->release();
    EXPECT_EQ(deaths, before + 1);
    deaths = before;  // the fixture counts its own five
}

TEST_F(ArrayTest, FailedGrowthKeepsTheOldBuffer) {
    CCArray* a = make("AB", 2);
    // The buffer address is kept to show that a failed growth leaves the buffer in place.
    NSObject** buffer = a->data->objects;
    {
        ScopedFailingRealloc failing;
        try {
            // The array is full at capacity 2, so C needs growth, which the failing realloc
            // refuses.
            a->addObject(item('C'));
            FAIL() << "growth without memory must fail";
        } catch (const ns::PreconditionFailure& f) {
            EXPECT_EQ(f.text, "ccArrayDoubleCapacity failed. Not enough memory");
            EXPECT_EQ(f.function, "void ccArrayDoubleCapacity(ccArray *)");
        }
        // With the returning handler, each of the four calls that need growth reports once and
        // adds nothing.
        ReturningHandler handler;
        a->addObject(item('C'));
        a->insertObject(item('D'), 0);
        CCArray* more = make("DE", 2);
        a->addObjectsFromArray(more);
        a->addObjectsFromNSArray({item('E')});
        more->release();
        EXPECT_EQ(handler.failures.size(), 4u);
    }
    EXPECT_EQ(a->data->objects, buffer);
    EXPECT_EQ(a->capacity(), 2u);
    EXPECT_EQ(labels(a), "A B");
    // C's count of 1 shows that none of the failed adds took a reference.
    EXPECT_EQ(item('C')->retainCount(), 1u);

    // Memory is back: growth works on the kept buffer.
    a->addObject(item('C'));
    EXPECT_EQ(labels(a), "A B C");
    a->release();
}

TEST_F(ArrayTest, FailedShrinkKeepsTheOldBuffer) {
    CCArray* a = make("AB", 8);
    NSObject** buffer = a->data->objects;
    {
        ScopedFailingRealloc failing;
        try {
            // Shrinking from 8 slots to 2 needs a realloc, and that realloc fails.
            a->reduceMemoryFootprint();
            FAIL() << "shrinking without memory must fail";
        } catch (const ns::PreconditionFailure& f) {
            EXPECT_EQ(f.text, "could not reallocate the memory");
            EXPECT_EQ(f.function, "void ccArrayShrink(ccArray *)");
        }
    }
    EXPECT_EQ(a->data->objects, buffer);
    EXPECT_EQ(a->capacity(), 8u);
    EXPECT_EQ(labels(a), "A B");
    a->release();
}

TEST(Array, GrowthBeyond32BitsIsRefusedBeforeAllocating) {
    ccArray* arr = ccArrayNew(1);
    ASSERT_NE(arr, nullptr);
    // A null object fills the only slot, so any extra room needs growth.
    ccArrayAppendObject(arr, nullptr);
    {
        ReturningHandler handler;
        // Room for count + UINT32_MAX does not fit in 32 bits, so the request is refused before
        // allocating, and the capacity stays 1.
        EXPECT_FALSE(ccArrayEnsureExtraCapacity(arr, UINT32_MAX));
        ASSERT_EQ(handler.failures.size(), 1u);
        EXPECT_EQ(handler.failures[0].text, "ccArrayDoubleCapacity failed. Not enough memory");
    }
    EXPECT_EQ(arr->capacity, 1u);
    // Five more on top of one makes 6; doubling 1 to 2 to 4 to 8 gives capacity 8.
    EXPECT_TRUE(ccArrayEnsureExtraCapacity(arr, 5));
    EXPECT_EQ(arr->capacity, 8u);
    ccArrayFree(arr);
}

TEST_F(ArrayTest, RecordOperations) {
    ccArray* arr = ccArrayNew(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->capacity, 1u);
    ccArrayAppendObject(arr, item('A'));
    EXPECT_THROW(ccArrayAppendObject(arr, item('B')), ns::PreconditionFailure);  // no room, no resize
    ccArrayAppendObjectWithResize(arr, item('B'));
    // Appending the record to itself copies its two slots once: A B A B.
    ccArrayAppendArrayWithResize(arr, arr);
    EXPECT_EQ(arr->count, 4u);
    EXPECT_EQ(ccArrayGetIndexOfObject(arr, item('B')), 1u);
    EXPECT_TRUE(ccArrayContainsObject(arr, item('A')));
    // Fast removal of the first A moves the last slot, B, into index 0.
    ccArrayFastRemoveObject(arr, item('A'));  // [B, B, A]
    EXPECT_EQ(arr->objects[0], item('B'));
    EXPECT_EQ(arr->objects[2], item('A'));
    ccArraySwapObjectsAtIndexes(arr, 0, 2);
    EXPECT_EQ(arr->objects[0], item('A'));
    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(arr->count, 0u);
    // Removing all objects keeps the capacity of 4.
    EXPECT_EQ(arr->capacity, 4u);
    ccArrayFree(arr);
    // Freeing a null record is accepted.
    ccArrayFree(nullptr);
}
