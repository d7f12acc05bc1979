// The save file with damage in it: one damaged cookie costs only that cookie,
// the file as it was is kept aside, and saving never re-initialises the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RunLoopPump.h"
#include "Support/CCArray.h"
#include "TempDir.h"
#include "data/UserData.h"
#include "foundation/AppPaths.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSUserDefaults.h"
#include "model/CookieFoodGenerator.h"
#include "model/Dough.h"
#include "model/Food.h"

namespace fs = std::filesystem;

namespace {

Food* makeCookie(int dough) {
    Food* food = newFoodObject<Food>();
    CookieFoodGenerator* generator = newFoodObject<CookieFoodGenerator>();
    generator->generateComponentsForFood(food);
    generator->release();
    food->dough()->setDoughId(dough);
    return food;
}

PlistValue::Bytes readAll(const std::string& path) {
    PlistValue::Bytes out;
    ns::readFile(path, out);
    return out;
}

void writeAll(const std::string& path, const PlistValue::Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<int> doughIds(UserData* user) {
    std::vector<int> ids;
    for (NSObject* o : *user->foodArray()) ids.push_back(static_cast<Food*>(o)->dough()->doughId());
    return ids;
}

// The archive entry of the `index`th stored cookie.
PlistValue& cookieEntry(PlistValue& archive, size_t index) {
    PlistValue::Array& objects = archive.mutableDict()["$objects"].mutableArray();
    const PlistValue& root = objects[archive["$top"]["root"].asUID()];
    const PlistValue& list = objects[root["foodArray"].asUID()];
    return objects[list["NS.objects"][index].asUID()];
}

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

    // The archive of a save with three cookies of doughs 1, 2 and 3.
    static PlistValue threeCookies() {
        UserData* user = newFoodObject<UserData>();
        for (int dough : {1, 2, 3}) {
            Food* cookie = makeCookie(dough);
            user->foodArray()->addObject(cookie);
            cookie->release();
        }
        user->setNumberOfCookies(3);
        PlistValue archive = UserData::archiveFor(user);
        user->release();
        return archive;
    }

    static void saveAndWait(UserData* user) {
        user->saveGameState();
        ASSERT_TRUE(pumpUntil([user] { return !user->isSaving(); }));
    }

    TempDir home{"zc-save-recovery"};
};

TEST_F(SaveFileRecoveryTest, ADamagedCookieIsLeftOutAndTheOthersAreKept) {
    struct Case {
        const char* name;
        std::function<void(PlistValue&)> damage;
    };
    const std::vector<Case> cases{
        {"components out of range",
         [](PlistValue& a) { cookieEntry(a, 1).set("components", PlistValue::uid(1u << 30)); }},
        {"components not a reference", [](PlistValue& a) { cookieEntry(a, 1).set("components", "oops"); }},
        {"class out of range", [](PlistValue& a) { cookieEntry(a, 1).set("$class", PlistValue::uid(1u << 30)); }},
        {"list item out of range",
         [](PlistValue& a) {
             PlistValue::Array& objects = a.mutableDict()["$objects"].mutableArray();
             const PlistValue& root = objects[a["$top"]["root"].asUID()];
             PlistValue& list = objects[root["foodArray"].asUID()];
             list.mutableDict()["NS.objects"].mutableArray()[1] = PlistValue::uid(1u << 30);
         }},
    };
    const std::string path = UserData::savePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue archive = threeCookies();
        c.damage(archive);
        const PlistValue::Bytes damaged = archive.toBinary();
        writeAll(path, damaged);

        LogCapture log;
        UserData* user = ns_retain(UserData::loadGameState());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(doughIds(user), (std::vector<int>{1, 3}));
        EXPECT_EQ(user->numberOfCookies(), 3);
        EXPECT_TRUE(log.contains("1 damaged cookie(s)"));
        const std::string kept = path + ".unreadable";
        EXPECT_EQ(readAll(kept), damaged);

        // The launch's save writes the good cookies back; the kept file stays as it was.
        saveAndWait(user);
        user->release();
        EXPECT_EQ(readAll(kept), damaged);
        UserData* again = ns_retain(UserData::loadGameState());
        EXPECT_EQ(doughIds(again), (std::vector<int>{1, 3}));
        again->release();
        fs::remove(kept);
    }
}

TEST_F(SaveFileRecoveryTest, ASoundFileIsNeitherMovedNorReported) {
    const std::string path = UserData::savePath();
    const PlistValue::Bytes sound = threeCookies().toBinary();
    writeAll(path, sound);
    LogCapture log;
    UserData* user = ns_retain(UserData::loadGameState());
    EXPECT_EQ(doughIds(user), (std::vector<int>{1, 2, 3}));
    user->release();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(readAll(path), sound);
    EXPECT_FALSE(fs::exists(path + ".unreadable"));
}

TEST_F(SaveFileRecoveryTest, DamageOutsideTheCookieListStillSendsTheWholeFileAside) {
    const std::string path = UserData::savePath();
    PlistValue archive = threeCookies();
    PlistValue::Array& objects = archive.mutableDict()["$objects"].mutableArray();
    objects[archive["$top"]["root"].asUID()].set("foodArray", PlistValue::uid(1u << 30));
    const PlistValue::Bytes damaged = archive.toBinary();
    writeAll(path, damaged);
    LogCapture log;
    UserData* user = ns_retain(UserData::loadGameState());
    EXPECT_EQ(user->foodArray()->count(), 0u);
    user->release();
    EXPECT_TRUE(log.contains("cannot be read"));
    EXPECT_EQ(readAll(path + ".unreadable"), damaged);
}

TEST_F(SaveFileRecoveryTest, SavingNeverReinitialisesTheSave) {
    // A save made without init: saving must make its queue, not reset its state.
    auto* user = new UserData();
    user->setNumberOfCookies(7);
    saveAndWait(user);
    EXPECT_EQ(user->foodArray(), nullptr);
    EXPECT_EQ(user->numberOfCookies(), 7);
    user->release();
    UserData* loaded = ns_retain(UserData::loadGameState());
    EXPECT_EQ(loaded->numberOfCookies(), 7);
    EXPECT_EQ(loaded->foodArray()->count(), 0u);

    // A second save of a loaded one keeps its cookies.
    Food* cookie = makeCookie(4);
    loaded->foodArray()->addObject(cookie);
    cookie->release();
    saveAndWait(loaded);
    saveAndWait(loaded);
    EXPECT_EQ(doughIds(loaded), (std::vector<int>{4}));
    loaded->release();
}

}  // namespace
