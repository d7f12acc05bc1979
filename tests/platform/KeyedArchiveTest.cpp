/*
 * Tests the keyed archiver and unarchiver. Pastry is registered once per suite with its decode
 * function, and it encodes every field kind, a nested object and one object shared three times.
 * The fixture records Pastry::alive before each test. After draining the autorelease pool, it
 * expects the same count, so a decoded object that leaked or was freed twice fails the test. Other
 * tests read the archive's plist layout directly, archive plain plist values, and feed hand-built
 * broken archives. Each broken archive must give nullptr and log only lines starting with
 * "NSKeyedUnarchiver: ".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/Log.h"
#include "foundation/NSCoder.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

namespace fs = std::filesystem;
using Bytes = PlistValue::Bytes;

namespace {

// Counts live instances so that tests see every decoded object released.
struct Pastry : NSObject {
    // Only the constructor and the destructor change this count, so it equals the number of Pastry
    // objects not yet destroyed.
    static inline int alive = 0;
    Pastry() { ++alive; }
    // Gives up one reference for each pointer the object keeps. The shared twin is referenced
    // three times, through twinA, twinB and toppings[1], so it gets three releases.
    ~Pastry() override {
        CC_SAFE_RELEASE(filling);
        CC_SAFE_RELEASE(twinA);
        CC_SAFE_RELEASE(twinB);
        for (NSObject* o : toppings) o->release();
        --alive;
    }

    int64_t count = 0;
    std::string name;
    float weight = 0;
    bool baked = false;
    Pastry* filling = nullptr;
    Pastry* twinA = nullptr;
    Pastry* twinB = nullptr;
    std::vector<NSObject*> toppings;

    // Each field is written under its own key. filling and the twins may be null, and a shared
    // object is stored once, as ArchiveHasTheStandardLayout counts.
    void encodeWithCoder(NSCoder* c) const override {
        c->encodeInt(count, "count");
        c->encodeString(name, "name");
        c->encodeFloat(weight, "weight");
        c->encodeBool(baked, "baked");
        c->encodeObject(filling, "filling");
        c->encodeObject(twinA, "twinA");
        c->encodeObject(twinB, "twinB");
        c->encodeObjectArray(toppings, "toppings");
    }

    // Each decoded object kept in a field is retained, to match the release in the destructor.
    // Keys missing from a hand-built archive decode to zero, an empty string or null, and the
    // fields take those values.
    static NSObject* decode(NSCoder* c) {
        auto* p = new Pastry;
        p->count = c->decodeIntForKey("count");
        p->name = c->decodeStringForKey("name");
        p->weight = c->decodeFloatForKey("weight");
        p->baked = c->decodeBoolForKey("baked");
        p->filling = ns_retain(static_cast<Pastry*>(c->decodeObjectForKey("filling")));
        p->twinA = ns_retain(static_cast<Pastry*>(c->decodeObjectForKey("twinA")));
        p->twinB = ns_retain(static_cast<Pastry*>(c->decodeObjectForKey("twinB")));
        for (NSObject* o : c->decodeObjectArrayForKey("toppings")) p->toppings.push_back(o->retain());
        return p;
    }
};

// A class nobody registered.
struct Stranger : NSObject {
    // Encodes one int, but no decoder is registered for this class, so unarchiving it must fail.
    void encodeWithCoder(NSCoder* c) const override { c->encodeInt(1, "x"); }
};

// The caller owns the new pastry through its creation reference.
Pastry* makePastry(const std::string& name, int64_t count) {
    auto* p = new Pastry;
    p->name = name;
    p->count = count;
    return p;
}

// root -> filling; root.twinA == root.twinB == toppings[1]; toppings[0] a plain one.
Pastry* makeTree() {
    Pastry* root = makePastry("cookie", 3);
    root->weight = 12.5f;
    root->baked = true;
    root->filling = makePastry("jam", -1);
    // The twin's creation reference goes to twinB, and twinA and toppings[1] each take one more
    // retain. That gives three references, matching the destructor's three releases.
    Pastry* twin = makePastry("sprinkle", 7);
    root->twinA = ns_retain(twin);
    root->twinB = twin;
    root->toppings = {makePastry("nut", 1), ns_retain(twin)};
    return root;
}

class KeyedArchive : public ::testing::Test {
protected:
    // Runs once before the suite's tests, and also for KeyedArchiveBroken, which derives from this
    // fixture.
    static void SetUpTestSuite() { NSCoder::registerClass("Pastry", &Pastry::decode); }
    void SetUp() override { aliveBefore_ = Pastry::alive; }
    // Drains first, so autoreleased objects are destroyed before the live count is compared.
    void TearDown() override {
        pool_.drain();
        EXPECT_EQ(Pastry::alive, aliveBefore_) << "decoded objects leaked or were freed twice";
    }

    NSAutoreleasePool pool_;
    int aliveBefore_ = 0;
};

// Builds an archive around hand-made $objects and $top.
Bytes handArchive(PlistValue::Array objects, PlistValue top) {
    // Every hand-built archive gets the archiver name and version 100000. Only $objects and $top
    // vary.
    PlistValue::Dict d{{"$archiver", "NSKeyedArchiver"}, {"$version", 100000}};
    d["$objects"] = std::move(objects);
    d["$top"] = std::move(top);
    return PlistValue(d).toBinary();
}

PlistValue uid(uint64_t n) { return PlistValue::uid(n); }

// In the hand-built archives this entry sits at index 2, which is why pastry() points $class at
// uid(2).
PlistValue pastryClass() {
    return PlistValue(PlistValue::Dict{{"$classname", "Pastry"}, {"$classes", PlistValue::Array{"Pastry", "NSObject"}}});
}
}  // namespace

TEST_F(KeyedArchive, RoundTripKeepsFieldsNestingAndSharing) {
    Pastry* tree = makeTree();
    Bytes data = NSKeyedArchiver::archivedDataWithRootObject(tree);
    tree->release();
    ASSERT_FALSE(data.empty());

    auto* back = static_cast<Pastry*>(NSKeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->className(), "Pastry");
    EXPECT_EQ(back->name, "cookie");
    EXPECT_EQ(back->count, 3);
    EXPECT_FLOAT_EQ(back->weight, 12.5f);
    EXPECT_TRUE(back->baked);
    ASSERT_NE(back->filling, nullptr);
    EXPECT_EQ(back->filling->name, "jam");
    EXPECT_EQ(back->filling->count, -1);
    EXPECT_EQ(back->filling->filling, nullptr);
    ASSERT_EQ(back->toppings.size(), 2u);
    EXPECT_EQ(static_cast<Pastry*>(back->toppings[0])->name, "nut");
    // One object encoded three times comes back as one object.
    ASSERT_NE(back->twinA, nullptr);
    EXPECT_EQ(back->twinA, back->twinB);
    EXPECT_EQ(back->toppings[1], back->twinA);
    EXPECT_EQ(back->twinA->name, "sprinkle");
    // Four pastries are live: root, filling, nut and the one shared sprinkle. The test never
    // releases back, yet TearDown expects the count to return to its start after the drain. back
    // must therefore come out autoreleased.
    EXPECT_EQ(Pastry::alive, aliveBefore_ + 4);
}

TEST_F(KeyedArchive, ArchiveHasTheStandardLayout) {
    Pastry* tree = makeTree();
    PlistValue archive = PlistValue::fromBinary(NSKeyedArchiver::archivedDataWithRootObject(tree));
    tree->release();
    EXPECT_EQ(archive["$archiver"].asString(), "NSKeyedArchiver");
    EXPECT_EQ(archive["$version"], PlistValue(100000));
    const PlistValue& objects = archive["$objects"];
    // Index 0 of $objects holds the "$null" placeholder.
    EXPECT_EQ(objects[0].asString(), "$null");
    uint64_t rootUID = archive["$top"]["root"].asUID();
    const PlistValue& root = objects[rootUID];
    // Numbers and booleans sit inline in the object's dictionary. Strings are separate entries
    // referenced by UID.
    EXPECT_EQ(root["count"], PlistValue(3));  // numbers inline
    EXPECT_TRUE(root["baked"].isBool());
    EXPECT_EQ(objects[root["name"].asUID()].asString(), "cookie");  // strings as objects
    const PlistValue& cls = objects[root["$class"].asUID()];
    EXPECT_EQ(cls["$classname"].asString(), "Pastry");
    EXPECT_EQ(cls["$classes"][0].asString(), "Pastry");
    const PlistValue& toppings = objects[root["toppings"].asUID()];
    EXPECT_EQ(objects[toppings["$class"].asUID()]["$classname"].asString(), "NSArray");
    EXPECT_EQ(toppings["NS.objects"].count(), 2u);
    // Four distinct pastries are stored once each, and the class entry once.
    int pastries = 0, classEntries = 0;
    for (const PlistValue& o : objects.asArray()) {
        if (o["$class"].asUID() == root["$class"].asUID()) ++pastries;
        if (o["$classname"].asString() == "Pastry") ++classEntries;
    }
    // Four pastry entries instead of six show that the twin encoded three times is stored once.
    EXPECT_EQ(pastries, 4);
    EXPECT_EQ(classEntries, 1);
}

TEST_F(KeyedArchive, FileRoundTripIsBinaryAndAtomic) {
    TempDir temp("zc-archive");
    const fs::path& dir = temp.path();
    std::string path = (dir / "box.sav").string();
    Pastry* tree = makeTree();
    ASSERT_TRUE(NSKeyedArchiver::archiveRootObjectToFile(tree, path));
    tree->release();
    std::vector<uint8_t> head(8);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fread(head.data(), 1, 8, f), 8u);
    fclose(f);
    // The first eight bytes are the binary property list header.
    EXPECT_EQ(std::string(head.begin(), head.end()), "bplist00");
    auto* back = static_cast<Pastry*>(NSKeyedUnarchiver::unarchiveObjectWithFile(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->twinA->name, "sprinkle");
    // The folder holds only the archive, so the file write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(KeyedArchive, PlainValuesAsCollections) {
    PlistValue settings(PlistValue::Dict{
        {"names", PlistValue::Array{"a", "b", "a"}},
        {"scores", PlistValue::Dict{{"1", 10}, {"2", 2.5}, {"flag", true}}},
        {"blob", PlistValue::data(Bytes{1, 0, 2})},
        {"when", PlistValue::date(1300000000.5)},
        {"skipped", nullptr},
    });
    NSKeyedArchiver archiver;
    archiver.encodePlist(settings, "settings");
    archiver.encodePlist(PlistValue(PlistValue::Array{}), "empty");
    archiver.encodeInt(5, "five");
    // archive() and encodedData() are read only after finishEncoding.
    archiver.finishEncoding();

    const PlistValue& objects = archiver.archive()["$objects"];
    const PlistValue& dict = objects[archiver.archive()["$top"]["settings"].asUID()];
    EXPECT_EQ(objects[dict["$class"].asUID()]["$classname"].asString(), "NSDictionary");
    // Four keys, not five: the "skipped" entry with a null value is left out, which is why
    // expected removes it before comparing.
    EXPECT_EQ(dict["NS.keys"].count(), 4u);
    EXPECT_EQ(dict["NS.objects"].count(), 4u);

    NSKeyedUnarchiver unarchiver(PlistValue::fromBinary(archiver.encodedData()));
    ASSERT_TRUE(unarchiver.isValid());
    PlistValue expected = settings;
    expected.remove("skipped");
    EXPECT_EQ(unarchiver.decodePlistForKey("settings"), expected);
    EXPECT_EQ(unarchiver.decodePlistForKey("empty"), PlistValue(PlistValue::Array{}));
    // A value written with encodeInt reads back as a number through decodePlistForKey, and a
    // missing key gives null.
    EXPECT_EQ(unarchiver.decodePlistForKey("five"), PlistValue(5));
    EXPECT_TRUE(unarchiver.decodePlistForKey("missing").isNull());
    EXPECT_EQ(unarchiver.decodeIntForKey("five"), 5);
    // Wrong kinds decode softly and are no error.
    EXPECT_EQ(unarchiver.decodeIntForKey("settings"), 0);
    EXPECT_EQ(unarchiver.decodeStringForKey("five"), "");
    EXPECT_FALSE(unarchiver.hasError());
}

TEST_F(KeyedArchive, NullRootAndUnregisteredClass) {
    LogCapture log;
    // A null root archives and unarchives to nullptr. Together with the Stranger case, exactly two
    // log lines are expected, and the second names the unregistered class.
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(nullptr)),
              nullptr);
    auto* stranger = new Stranger;
    Bytes data = NSKeyedArchiver::archivedDataWithRootObject(stranger);
    stranger->release();
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(data), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("Stranger"), std::string::npos) << log.lines[1];
}

// ---------------------------------------------------------------------------

struct BrokenArchive {
    const char* name;
    Bytes data;
};

// good is a valid archive, cut to two thirds of its length for the Truncated case. The other cases
// either break the header or build $objects by hand.
std::vector<BrokenArchive> brokenArchives() {
    // Sets $class to UID 2, where pastryClass() is placed in every hand-built array that uses it.
    auto pastry = [](PlistValue::Dict keys) {
        keys["$class"] = uid(2);
        return PlistValue(keys);
    };
    auto top = [](uint64_t root) { return PlistValue(PlistValue::Dict{{"root", uid(root)}}); };
    Pastry* tree = makeTree();
    Bytes good = NSKeyedArchiver::archivedDataWithRootObject(tree);
    tree->release();

    std::vector<BrokenArchive> cases;
    cases.push_back({"NotAPlist", Bytes{'n', 'o', 'p', 'e'}});
    cases.push_back({"Truncated", Bytes(good.begin(), good.begin() + good.size() * 2 / 3)});
    cases.push_back({"PlainPlist", PlistValue(PlistValue::Dict{{"root", 1}}).toBinary()});
    cases.push_back({"OtherArchiver", [] {
                         PlistValue::Dict d{{"$archiver", "Other"}, {"$top", PlistValue::Dict{}},
                                            {"$objects", PlistValue::Array{"$null"}}};
                         return PlistValue(d).toBinary();
                     }()});
    cases.push_back({"ObjectsNotAnArray", [] {
                         PlistValue::Dict d{{"$archiver", "NSKeyedArchiver"}, {"$top", PlistValue::Dict{}},
                                            {"$objects", "x"}};
                         return PlistValue(d).toBinary();
                     }()});
    // The root UID 99 lies past the three entries, and in the next case the root is the integer 1
    // instead of a UID.
    cases.push_back({"RootOutOfRange", handArchive({"$null", pastry({}), pastryClass()}, top(99))});
    cases.push_back({"RootNotAReference",
                     handArchive({"$null", pastry({}), pastryClass()}, PlistValue(PlistValue::Dict{{"root", 1}}))});
    cases.push_back({"RootIsAString", handArchive({"$null", "text"}, top(1))});
    cases.push_back({"ClassOutOfRange", handArchive({"$null", PlistValue(PlistValue::Dict{{"$class", uid(50)}})}, top(1))});
    cases.push_back({"ClassWithoutName", handArchive({"$null", pastry({}), PlistValue(PlistValue::Dict{})}, top(1))});
    cases.push_back({"NestedOutOfRange",
                     handArchive({"$null", pastry({{"filling", uid(1000)}}), pastryClass()}, top(1))});
    cases.push_back({"StringOutOfRange", handArchive({"$null", pastry({{"name", uid(7)}}), pastryClass()}, top(1))});
    // In the Cycle case, entry 1's filling is entry 3 and entry 3's filling is entry 1. In
    // SelfReference, entry 1 is its own filling.
    cases.push_back({"Cycle", handArchive({"$null", pastry({{"filling", uid(3)}}), pastryClass(),
                                           pastry({{"filling", uid(1)}})},
                                          top(1))});
    cases.push_back({"SelfReference", handArchive({"$null", pastry({{"filling", uid(1)}}), pastryClass()}, top(1))});
    // toppings points at entry 3, whose NS.objects lists a valid pastry at 4 and then UID 400,
    // which lies past the five entries.
    cases.push_back({"ArrayElementOutOfRange",
                     handArchive({"$null", pastry({{"toppings", uid(3)}}), pastryClass(),
                                  PlistValue(PlistValue::Dict{{"NS.objects", PlistValue::Array{uid(4), uid(400)}}}),
                                  pastry({})},
                                 top(1))});
    cases.push_back({"ArrayWithoutObjects",
                     handArchive({"$null", pastry({{"toppings", uid(3)}}), pastryClass(), "not an array"}, top(1))});
    // A chain of 2000 objects, each the filling of the one before.
    PlistValue::Array chain{"$null", "unused", pastryClass()};
    // Entries 3 to 2002 each name the next entry as their filling, and entry 2003 is a plain
    // pastry. Decoding from root 3 therefore nests 2001 pastries, which the unarchiver must
    // refuse.
    for (uint64_t i = 3; i < 2003; ++i) chain.push_back(pastry({{"filling", uid(i + 1)}}));
    chain.push_back(pastry({}));
    cases.push_back({"NestedTooDeeply", handArchive(chain, top(3))});
    return cases;
}

// Deriving from KeyedArchive applies the class registration and the live-count check to the broken
// inputs too.
class KeyedArchiveBroken : public KeyedArchive, public ::testing::WithParamInterface<BrokenArchive> {};

TEST_P(KeyedArchiveBroken, AnswersNullWithALogLine) {
    LogCapture log;
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(GetParam().data), nullptr);
    EXPECT_FALSE(log.lines.empty());
    // rfind with start position 0 matches only at the beginning, so each line must start with the
    // prefix.
    for (const std::string& l : log.lines) EXPECT_EQ(l.rfind("NSKeyedUnarchiver: ", 0), 0u) << l;
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeyedArchiveBroken, ::testing::ValuesIn(brokenArchives()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyedArchive, MissingFileAnswersNull) {
    LogCapture log;
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithFile("/nonexistent/zc/box.sav"), nullptr);
    // A missing file gives nullptr and exactly one log line.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(KeyedArchive, CollectionContainingItselfIsAnError) {
    PlistValue nsArray(PlistValue::Dict{{"$classname", "NSArray"}, {"$classes", PlistValue::Array{"NSArray"}}});
    // Entry 1 is an NSArray whose objects are the number 5 at entry 3, then entry 1 itself twice.
    PlistValue loop(PlistValue::Dict{{"NS.objects", PlistValue::Array{uid(3), uid(1), uid(1)}}, {"$class", uid(2)}});
    Bytes data = handArchive({"$null", loop, nsArray, 5}, PlistValue(PlistValue::Dict{{"list", uid(1)}}));
    LogCapture log;
    NSKeyedUnarchiver unarchiver(data);
    ASSERT_TRUE(unarchiver.isValid());
    // Decoding keeps the 5 and drops both references to the array itself. That sets hasError and
    // logs a single line, not one line per reference.
    EXPECT_EQ(unarchiver.decodePlistForKey("list"), PlistValue(PlistValue::Array{5}));
    EXPECT_TRUE(unarchiver.hasError());
    EXPECT_EQ(log.lines.size(), 1u);
}
