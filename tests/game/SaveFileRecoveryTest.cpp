// The save file with damage in it: one damaged cookie costs only that cookie,
// a damaged value costs only itself, the file as it was is kept aside, and
// saving never re-initialises the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RunLoopPump.h"
#include "Support/CCArray.h"
#include "FileBytes.h"
#include "TempDir.h"
#include "data/UserData.h"
#include "foundation/AppPaths.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSUserDefaults.h"
#include "model/CookieFoodGenerator.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Toppings.h"

namespace fs = std::filesystem;

namespace {

// Builds a cookie from the generator's components, then gives it a dough id, one frosting record
// and one topping record. Every cookie therefore has a first record in both lists, which
// `firstRecordField` needs. The caller owns the returned food.
Food* makeCookie(int dough) {
    Food* food = newFoodObject<Food>();
    CookieFoodGenerator* generator = newFoodObject<CookieFoodGenerator>();
    generator->generateComponentsForFood(food);
    generator->release();
    food->dough()->setDoughId(dough);
    food->frosting()->addFrosting(FoodRecord({{"imageData", PlistValue::data("png", 3)}, {"id", "2"}}));
    food->toppings()->addToppings(FoodRecord({{"id", "4"}, {"position", "{12, 40}"}, {"rotation", "45.000000"}}));
    return food;
}

// Lists the dough id of each cookie in list order, so the cases can say which cookies survived,
// e.g. {1, 3} when the second is dropped. The cast assumes every list element is a Food.
std::vector<int> doughIds(UserData* user) {
    std::vector<int> ids;
    for (NSObject* o : *user->foodArray()) ids.push_back(static_cast<Food*>(o)->dough()->doughId());
    return ids;
}

// Finds and changes entries of a save's keyed archive by what they hold.
struct SaveArchive {
    // Edits go straight into the caller's archive, so that archive must outlive this helper.
    PlistValue& archive;

    // The flat `$objects` table of the keyed archive; every UID reference in the archive is an
    // index into it.
    PlistValue::Array& objects() { return archive.mutableDict()["$objects"].mutableArray(); }
    PlistValue& at(const PlistValue& ref) { return objects()[ref.asUID()]; }
    // Appends a new value and returns a UID pointing at it, e.g. with 40 objects the value lands
    // at index 40 and `uid(40)` comes back. Damage cases use this to make a field point at a value
    // of the wrong type.
    PlistValue ref(PlistValue value) {
        objects().push_back(std::move(value));
        return PlistValue::uid(objects().size() - 1);
    }
    PlistValue& root() { return at(archive["$top"]["root"]); }
    PlistValue& cookieList() { return at(root()["foodArray"]); }
    // Resolves the `index`-th reference in the cookie list's `NS.objects`. Index 1 is the cookie
    // of dough 2.
    PlistValue& cookie(size_t index) { return at(cookieList()["NS.objects"][index]); }
    // Matches components by the `$classname` of each item's class entry, not by its key in the
    // components dictionary.
    PlistValue& component(size_t cookieIndex, const std::string& className) {
        PlistValue& list = at(cookie(cookieIndex)["components"]);
        for (const PlistValue& item : list["NS.objects"].asArray())
            if (at(at(item)["$class"])["$classname"].asString() == className) return at(item);
        // On a miss the case is marked failed without stopping, and the first table entry is
        // returned so the caller still has something to edit.
        ADD_FAILURE() << "no " << className;
        return objects()[0];
    }
    // The value of `key` in the first record of a component's record list.
    PlistValue& firstRecordField(size_t cookieIndex, const std::string& className, const std::string& listKey,
                                 const std::string& key) {
        // The record is the first element of the component's list, an NS dictionary whose
        // `NS.keys` and `NS.objects` arrays run in parallel.
        PlistValue& record = at(at(component(cookieIndex, className)[listKey])["NS.objects"][size_t(0)]);
        const PlistValue::Array& keys = record["NS.keys"].asArray();
        // Returns the value slot at the matching key's index, so assigning to it replaces the
        // reference and not the value it points at. Assigning `a.ref("png")` to `imageData` makes
        // it point at a string instead of data.
        for (size_t i = 0; i < keys.size(); ++i)
            if (at(keys[i]).asString() == key) return record.mutableDict()["NS.objects"].mutableArray()[i];
        ADD_FAILURE() << "no " << key;
        return objects()[0];
    }
};

// Each test runs with its app home in a fresh temporary directory. Defaults are reset on both
// sides so no test sees another's stored values.
class SaveFileRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setAppHomePath(home.str());
        NSUserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath("");
    }

    // The archive of a save with three cookies of doughs 1, 2 and 3, both
    // packages bought and the server flag set.
    static PlistValue threeCookies() {
        UserData* user = newFoodObject<UserData>();
        for (int dough : {1, 2, 3}) {
            Food* cookie = makeCookie(dough);
            user->foodArray()->addObject(cookie);
            cookie->release();
        }
        user->setNumberOfCookies(3);
        user->setDownloadedPremiumPackage1(true);
        user->setDownloadedPremiumPackage2(true);
        user->setUsingVnServer(true);
        // The archive is taken from a real UserData, so the damage is applied to the layout the
        // game itself writes. It is taken before the user is released.
        PlistValue archive = UserData::archiveFor(user);
        user->release();
        return archive;
    }

    // A failed ASSERT here returns only from this helper, not from the calling test.
    static void saveAndWait(UserData* user) {
        user->saveGameState();
        ASSERT_TRUE(pumpUntil([user] { return !user->isSaving(); }));
    }

    TempDir home{"zc-save-recovery"};
};

// The defaulted `==` lets EXPECT_EQ compare flags, and the `<<` below lets it print them on
// failure.
struct Flags {
    bool package1, package2, server;
    bool operator==(const Flags&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "{" << f.package1 << ", " << f.package2 << ", " << f.server << "}";
}
Flags flagsOf(UserData* user) {
    return {user->downloadedPremiumPackage1(), user->downloadedPremiumPackage2(), user->usingVnServer()};
}

// Any value that cannot be read as its type is damage: a cookie is kept only
// whole, each damaged cookie is logged once, every readable top-level value is
// kept, and the file as it was is set aside before the launch's save.
TEST_F(SaveFileRecoveryTest, HostileSaveFiles) {
    using Damage = std::function<void(SaveArchive&)>;
    struct Case {
        const char* damage;
        Damage apply;
        std::vector<int> kept;
        bool setAside;
        Flags flags;
        size_t logLines;  // one per damaged cookie, and one saying what was set aside
    };
    const Flags bought{true, true, true};
    const std::vector<int> all{1, 2, 3}, withoutSecond{1, 3}, none{};
    // Most cases damage cookie 1, dough 2, so only doughs 1 and 3 should survive. The two log
    // lines are one for that cookie and one for the set-aside file.
    const std::vector<Case> cases{
        {"none", [](SaveArchive&) {}, all, false, bought, 0},
        {"components out of range", [](SaveArchive& a) { a.cookie(1).set("components", PlistValue::uid(1u << 30)); },
         withoutSecond, true, bought, 2},
        {"components a plain value", [](SaveArchive& a) { a.cookie(1).set("components", "oops"); }, withoutSecond,
         true, bought, 2},
        {"cookie class out of range", [](SaveArchive& a) { a.cookie(1).set("$class", PlistValue::uid(1u << 30)); },
         withoutSecond, true, bought, 2},
        {"list item out of range",
         [](SaveArchive& a) { a.cookieList().mutableDict()["NS.objects"].mutableArray()[1] = PlistValue::uid(1u << 30); },
         withoutSecond, true, bought, 2},
        {"frostingArray a plain value", [](SaveArchive& a) { a.component(1, "Frosting").set("frostingArray", 5); },
         withoutSecond, true, bought, 2},
        {"frosting layer without its picture",
         [](SaveArchive& a) { a.firstRecordField(1, "Frosting", "frostingArray", "imageData") = a.ref("png"); },
         withoutSecond, true, bought, 2},
        {"doughId a string", [](SaveArchive& a) { a.component(1, "Dough").set("doughId", "7"); }, withoutSecond, true,
         bought, 2},
        {"shapeId beyond 32 bits",
         [](SaveArchive& a) { a.component(1, "Shape").set("shapeId", int64_t(1) << 40); }, withoutSecond, true,
         bought, 2},
        {"temperature a real", [](SaveArchive& a) { a.component(1, "Temperature").set("red", 1e300); },
         withoutSecond, true, bought, 2},
        {"ingredients a dictionary", [](SaveArchive& a) { a.component(1, "Ingredients").set("ingredienstArray", a.ref(PlistValue::Dict{})); },
         withoutSecond, true, bought, 2},
        {"topping position a number",
         [](SaveArchive& a) { a.firstRecordField(1, "Toppings", "toppingsArray", "position") = a.ref(12); },
         withoutSecond, true, bought, 2},
        {"two cookies damaged",
         [](SaveArchive& a) {
             // Damages the first and the last cookie, so only dough 2 is kept. That gives three
             // log lines: two cookies plus the set-aside file.
             a.component(0, "Dough").set("doughId", "1");
             a.component(2, "Frosting").set("frostingArray", "none");
         },
         {2}, true, bought, 3},
        {"foodArray a plain value", [](SaveArchive& a) { a.root().set("foodArray", "oops"); }, none, true, bought, 2},
        {"foodArray out of range", [](SaveArchive& a) { a.root().set("foodArray", PlistValue::uid(1u << 30)); }, none,
         true, bought, 2},
        {"foodArray no list", [](SaveArchive& a) { a.root().set("foodArray", a.root()["$class"]); }, none, true,
         bought, 2},
        {"a package flag a string", [](SaveArchive& a) { a.root().set("downloadedPremiumPackage2", "YES"); }, all,
         true, {true, false, true}, 1},
    };
    const std::string path = UserData::savePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // A fresh undamaged archive for each case, so damages never add up across cases.
        PlistValue archive = threeCookies();
        SaveArchive edit{archive};
        c.apply(edit);
        // The exact damaged bytes are kept to compare with the set-aside copy, before and after
        // the launch's save.
        const PlistValue::Bytes damaged = archive.toBinary();
        writeFileBytes(path, damaged);

        // Created just before the load, so only the lines logged by this load and what follows are
        // counted.
        LogCapture log;
        UserData* user = ns_retain(UserData::loadGameState());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(doughIds(user), c.kept);
        EXPECT_EQ(flagsOf(user), c.flags);
        // The count is its own top-level value. It stays 3 even when every cookie is dropped.
        EXPECT_EQ(user->numberOfCookies(), 3);
        EXPECT_EQ(log.lines.size(), c.logLines) << ::testing::PrintToString(log.lines);
        const std::string kept = path + ".unreadable";
        EXPECT_EQ(fs::exists(kept), c.setAside);
        if (c.setAside) { EXPECT_EQ(readFileBytes(kept), damaged); }

        // The launch's save writes back what was kept; the set-aside file stays as it was.
        saveAndWait(user);
        user->release();
        if (c.setAside) { EXPECT_EQ(readFileBytes(kept), damaged); }
        // Reads back what the save wrote, which must hold exactly the kept cookies and flags.
        UserData* again = ns_retain(UserData::loadGameState());
        EXPECT_EQ(doughIds(again), c.kept);
        EXPECT_EQ(flagsOf(again), c.flags);
        // An unreadable written-back file would be set aside under the next suffix, `-2`, since
        // the first copy still exists.
        EXPECT_FALSE(fs::exists(path + ".unreadable-2")) << "what was written back reads whole";
        again->release();
        // Removed so the next case's set-aside copy takes the plain `.unreadable` name again.
        fs::remove(kept);
    }
}

TEST_F(SaveFileRecoveryTest, SavingNeverReinitialisesTheSave) {
    // A save made without init: saving must make its queue, not reset its state.
    auto* user = new UserData();
    user->setNumberOfCookies(7);
    saveAndWait(user);
    // The save left the list absent and the count untouched, as the comment above requires.
    EXPECT_EQ(user->foodArray(), nullptr);
    EXPECT_EQ(user->numberOfCookies(), 7);
    user->release();
    // Loading a save written without a list still yields an empty, usable list.
    UserData* loaded = ns_retain(UserData::loadGameState());
    EXPECT_EQ(loaded->numberOfCookies(), 7);
    EXPECT_EQ(loaded->foodArray()->count(), 0u);

    // A second save of a loaded one keeps its cookies.
    Food* cookie = makeCookie(4);
    loaded->foodArray()->addObject(cookie);
    cookie->release();
    saveAndWait(loaded);
    // A second save right after the first, to check that a repeated save of a loaded save keeps
    // its cookie.
    saveAndWait(loaded);
    EXPECT_EQ(doughIds(loaded), (std::vector<int>{4}));
    loaded->release();
}

}  // namespace
