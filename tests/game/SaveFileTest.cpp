// The save file: the archive tree of a hand-built file, round trips, missing
// keys, background saving with a queued save, unreadable files kept aside, and
// a process killed in the middle of a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LogCapture.h"
#include "RunLoopPump.h"
#include "Support/CCArray.h"
#include "FileBytes.h"
#include "TempDir.h"
#include "data/UserData.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "model/CookieFoodGenerator.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Ingredients.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"

namespace fs = std::filesystem;

namespace {


// Copies the string byte for byte, so escapes such as `\x89` keep their value.
PlistValue::Bytes bytesOf(const std::string& s) { return PlistValue::Bytes(s.begin(), s.end()); }

// Counts completion calls so tests can check how many saves reported back.
class SaveDelegate : public NSObject, public UserDataDelegate {
public:
    void _didFinishSaving() override { ++calls; }
    int calls = 0;
};

// A delegate that does not adopt the protocol.
class SilentDelegate : public NSObject {};

// A cookie with something in every component.
Food* makeCookie(int dough, std::vector<int> ingredients, int shape, int red, std::string frostingBytes,
                 std::string toppingId) {
    // Fills every component. Green is set to -2 times red, so red -10 decodes as green 20.
    Food* food = newFoodObject<Food>();
    CookieFoodGenerator* generator = newFoodObject<CookieFoodGenerator>();
    generator->generateComponentsForFood(food);
    generator->release();
    food->dough()->setDoughId(dough);
    for (int i : ingredients) food->ingredients()->addIngredients(i);
    food->shape()->setShapeId(shape);
    food->temperature()->setRed(red);
    food->temperature()->setGreen(-2 * red);
    food->frosting()->addFrosting(FoodRecord({{"imageData", PlistValue::data(bytesOf(frostingBytes))}, {"id", "3"}}));
    food->toppings()->addToppings(
        FoodRecord({{"id", toppingId}, {"position", "{12.5, 40}"}, {"rotation", "45.000000"}}));
    return food;
}

// Builds keyed archives by hand, the way the platform writes them.
struct ArchiveBuilder {
    // Index 0 holds `$null`, as in the platform's archives, so the first added object gets UID 1.
    PlistValue::Array objects{PlistValue("$null")};
    // Class entries are shared: each class name is written once and referenced by every object of
    // that class.
    std::map<std::string, uint64_t> classes;

    uint64_t add(PlistValue v) {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }
    static PlistValue ref(uint64_t i) { return PlistValue::uid(i); }
    // Memoised by name. The `chain` is only used the first time a name is seen.
    uint64_t cls(const std::string& name, PlistValue::Array chain) {
        auto it = classes.find(name);
        if (it != classes.end()) return it->second;
        return classes[name] = add(PlistValue::Dict{{"$classname", name}, {"$classes", std::move(chain)}});
    }
    // Adds the `$class` reference into the object's own keys, giving it the class chain {name,
    // NSObject}.
    uint64_t object(const std::string& className, PlistValue::Dict keys) {
        keys["$class"] = ref(cls(className, {className, "NSObject"}));
        return add(std::move(keys));
    }
    uint64_t array(const std::vector<uint64_t>& items) {
        PlistValue::Array refs;
        for (uint64_t i : items) refs.push_back(ref(i));
        return add(PlistValue::Dict{{"NS.objects", refs},
                                    {"$class", ref(cls("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}))}});
    }
    // Each key string is stored as its own object. Keys and values go into parallel reference
    // arrays, as in an archived dictionary.
    uint64_t dict(const std::vector<std::pair<std::string, uint64_t>>& entries) {
        PlistValue::Array keys, values;
        for (auto& [k, v] : entries) {
            keys.push_back(ref(add(k)));
            values.push_back(ref(v));
        }
        return add(PlistValue::Dict{
            {"NS.keys", keys},
            {"NS.objects", values},
            {"$class", ref(cls("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"}))}});
    }
    // Wraps the table in the top-level keyed-archive dictionary, with the root reference under
    // `$top`, and encodes it as a binary property list.
    PlistValue::Bytes finish(uint64_t root) {
        PlistValue archive(PlistValue::Dict{{"$archiver", "NSKeyedArchiver"},
                                            {"$version", 100000},
                                            {"$top", PlistValue::Dict{{"root", ref(root)}}},
                                            {"$objects", objects}});
        return archive.toBinary();
    }
};

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setAppHomePath(home.string());
        NSUserDefaults::resetStandardUserDefaults();
        // Read after the home path is set, because the save path lies under that home.
        savePath = UserData::savePath();
    }
    void TearDown() override {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath("");
    }

    // Saves and waits for the completion on the main thread.
    static void saveAndWait(UserData* user) {
        user->saveGameState();
        ASSERT_TRUE(pumpUntil([user] { return !user->isSaving(); }));
    }

    // The test takes its own reference to the loaded save and releases it when done.
    static UserData* reload() {
        UserData* user = UserData::loadGameState();
        return ns_retain(user);
    }

    // `home` is declared after `temp`, so it is initialised after it and `temp.path()` is ready.
    TempDir temp{"zc-save"};
    fs::path home = temp.path();
    std::string savePath;
};

TEST_F(SaveFileTest, PathIsTheSaveFileInTheDocumentsFolder) {
    EXPECT_EQ(fs::path(savePath), fs::path(ns::documentsPath()) / "ZuliCookie2.sav");
}

TEST_F(SaveFileTest, HandBuiltArchiveWithOneCookieOfEveryComponentDecodes) {
    ArchiveBuilder b;
    const PlistValue::Bytes png = bytesOf("\x89PNG fake frosting layer");
    uint64_t dough = b.object("Dough", {{"doughId", 4}});
    // The id "7" appears twice. The decoded list must keep duplicates and their order.
    uint64_t ids = b.array({b.add("7"), b.add("12"), b.add("7")});
    // The key is written as the decoder looks it up, as the ingredient check below confirms.
    uint64_t ingredients = b.object("Ingredients", {{"ingredienstArray", ArchiveBuilder::ref(ids)}});
    uint64_t shape = b.object("Shape", {{"shapeId", 3}});
    uint64_t temperature = b.object("Temperature", {{"red", -40}, {"green", -20}, {"blue", 0}});
    uint64_t frostingRecord = b.dict({{"imageData", b.add(PlistValue::data(png))}, {"id", b.add("2")}});
    uint64_t frosting = b.object("Frosting", {{"frostingArray", ArchiveBuilder::ref(b.array({frostingRecord}))}});
    uint64_t topping =
        b.dict({{"id", b.add("5_2")}, {"position", b.add("{100, 150.5}")}, {"rotation", b.add("30.000000")}});
    uint64_t toppings = b.object("Toppings", {{"toppingsArray", ArchiveBuilder::ref(b.array({topping}))}});
    uint64_t components = b.dict({{"doughComponent", dough},
                                  {"ingredientComponent", ingredients},
                                  {"shapeComponent", shape},
                                  {"temperatureComponent", temperature},
                                  {"frostingComponent", frosting},
                                  {"toppingComponent", toppings}});
    uint64_t food = b.object("Food", {{"components", ArchiveBuilder::ref(components)}});
    uint64_t root = b.object("UserData", {{"downloadedPremiumPackage1", true},
                                          {"downloadedPremiumPackage2", false},
                                          {"usingVnServer", true},
                                          {"foodArray", ArchiveBuilder::ref(b.array({food}))},
                                          {"numberOfCookies", 6}});
    // The hand-built file is written before any save, so the documents folder must be created
    // first.
    fs::create_directories(fs::path(savePath).parent_path());
    writeFileBytes(savePath, b.finish(root));

    UserData* user = reload();
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->downloadedPremiumPackage1());
    EXPECT_FALSE(user->downloadedPremiumPackage2());
    EXPECT_TRUE(user->usingVnServer());
    EXPECT_EQ(user->numberOfCookies(), 6);
    ASSERT_EQ(user->foodArray()->count(), 1u);
    auto* cookie = dynamic_cast<Food*>(user->foodArray()->objectAtIndex(0));
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(cookie->components().size(), 6u);

    ASSERT_NE(cookie->dough(), nullptr);
    EXPECT_EQ(cookie->dough()->doughId(), 4);
    EXPECT_EQ(cookie->dough()->color(), (ccColor3B{0, 0, 0}));  // black until a scene colours it
    EXPECT_EQ(cookie->dough()->config(), nullptr);
    ASSERT_NE(cookie->ingredients(), nullptr);
    EXPECT_EQ(cookie->ingredients()->ingredientsArray(), (std::vector<std::string>{"7", "12", "7"}));
    ASSERT_NE(cookie->shape(), nullptr);
    EXPECT_EQ(cookie->shape()->shapeId(), 3);
    ASSERT_NE(cookie->temperature(), nullptr);
    EXPECT_EQ(cookie->temperature()->red(), -40);
    EXPECT_EQ(cookie->temperature()->green(), -20);
    EXPECT_EQ(cookie->temperature()->blue(), 0);
    ASSERT_NE(cookie->frosting(), nullptr);
    // The archive holds no frosting id, so it decodes as 0.
    EXPECT_EQ(cookie->frosting()->frostingId(), 0);
    ASSERT_EQ(cookie->frosting()->frostingArray().size(), 1u);
    EXPECT_EQ(cookie->frosting()->frostingArray()[0]["imageData"].asData(), png);
    EXPECT_EQ(cookie->frosting()->frostingArray()[0]["id"].asString(), "2");
    ASSERT_NE(cookie->toppings(), nullptr);
    ASSERT_EQ(cookie->toppings()->toppingsArray().size(), 1u);
    EXPECT_EQ(cookie->toppings()->toppingsArray()[0]["id"].asString(), "5_2");
    EXPECT_EQ(cookie->toppings()->toppingsArray()[0]["position"].asString(), "{100, 150.5}");
    EXPECT_EQ(cookie->toppings()->toppingsArray()[0]["rotation"].asString(), "30.000000");
    user->release();
}

TEST_F(SaveFileTest, SavedFileRoundTripsAndHasTheArchiveTree) {
    UserData* user = reload();
    user->setDownloadedPremiumPackage2(true);
    user->setNumberOfCookies(2);
    Food* first = makeCookie(2, {7, 7, 1}, 5, -10, "first picture", "3");
    Food* second = makeCookie(9, {}, 1, 0, "second picture", "4_1");
    user->foodArray()->addObject(first);
    user->foodArray()->addObject(second);
    first->release();
    second->release();
    saveAndWait(user);
    user->release();

    // The tree: "$archiver", "$top" root, class names, and the components as a keyed dictionary.
    PlistValue archive = PlistValue::fromData(readFileBytes(savePath));
    ASSERT_TRUE(archive.isDict());
    EXPECT_EQ(archive["$archiver"].asString(), "NSKeyedArchiver");
    const PlistValue& objects = archive["$objects"];
    // Follows a UID reference into the `$objects` table. `classOf` goes one step further, to the
    // class entry's name.
    auto entry = [&](const PlistValue& ref) -> const PlistValue& { return objects[size_t(ref.asUID())]; };
    auto classOf = [&](const PlistValue& e) { return entry(e["$class"])["$classname"].asString(); };
    const PlistValue& root = entry(archive["$top"]["root"]);
    EXPECT_EQ(classOf(root), "UserData");
    EXPECT_EQ(root["numberOfCookies"].asInt(), 2);
    EXPECT_TRUE(root["downloadedPremiumPackage2"].asBool());
    const PlistValue& foods = entry(root["foodArray"])["NS.objects"];
    ASSERT_EQ(foods.count(), 2u);
    const PlistValue& food = entry(foods[0]);
    EXPECT_EQ(classOf(food), "Food");
    const PlistValue& components = entry(food["components"]);
    // The save writes the components under the class name NSDictionary, while the hand-built files
    // use NSMutableDictionary; both decode.
    EXPECT_EQ(classOf(components), "NSDictionary");
    std::map<std::string, std::string> keyToClass;
    // `NS.keys` and `NS.objects` are parallel, so key i names the component at object i.
    for (size_t i = 0; i < components["NS.keys"].count(); ++i)
        keyToClass[entry(components["NS.keys"][i]).asString()] = classOf(entry(components["NS.objects"][i]));
    EXPECT_EQ(keyToClass, (std::map<std::string, std::string>{{"doughComponent", "Dough"},
                                                               {"ingredientComponent", "Ingredients"},
                                                               {"shapeComponent", "Shape"},
                                                               {"temperatureComponent", "Temperature"},
                                                               {"frostingComponent", "Frosting"},
                                                               {"toppingComponent", "Toppings"}}));

    UserData* loaded = reload();
    EXPECT_TRUE(loaded->downloadedPremiumPackage2());
    EXPECT_FALSE(loaded->downloadedPremiumPackage1());
    EXPECT_EQ(loaded->numberOfCookies(), 2);
    ASSERT_EQ(loaded->foodArray()->count(), 2u);
    auto* a = static_cast<Food*>(loaded->foodArray()->objectAtIndex(0));
    auto* b = static_cast<Food*>(loaded->foodArray()->objectAtIndex(1));
    EXPECT_EQ(a->dough()->doughId(), 2);
    EXPECT_EQ(a->ingredients()->ingredientsArray(), (std::vector<std::string>{"7", "7", "1"}));
    EXPECT_EQ(a->shape()->shapeId(), 5);
    EXPECT_EQ(a->temperature()->red(), -10);
    // Green was set to -2 × -10 = 20 in `makeCookie`.
    EXPECT_EQ(a->temperature()->green(), 20);
    EXPECT_EQ(a->frosting()->frostingArray()[0]["imageData"].asData(), bytesOf("first picture"));
    EXPECT_EQ(a->toppings()->toppingsArray()[0]["position"].asString(), "{12.5, 40}");
    EXPECT_EQ(b->dough()->doughId(), 9);
    EXPECT_TRUE(b->ingredients()->ingredientsArray().empty());
    EXPECT_EQ(b->toppings()->toppingsArray()[0]["id"].asString(), "4_1");
    loaded->release();
}

TEST_F(SaveFileTest, MissingKeysDecodeAsDefaults) {
    ArchiveBuilder b;
    uint64_t dough = b.object("Dough", {});
    // A Food with no `components` key decodes with an empty component map. One with only a dough
    // has null for the rest, e.g. its shape.
    uint64_t emptyFood = b.object("Food", {});
    uint64_t partFood = b.object("Food", {{"components", ArchiveBuilder::ref(b.dict({{"doughComponent", dough}}))}});
    uint64_t root = b.object("UserData", {{"foodArray", ArchiveBuilder::ref(b.array({emptyFood, partFood}))}});
    fs::create_directories(fs::path(savePath).parent_path());
    writeFileBytes(savePath, b.finish(root));

    UserData* user = reload();
    EXPECT_FALSE(user->downloadedPremiumPackage1());
    EXPECT_FALSE(user->usingVnServer());
    EXPECT_EQ(user->numberOfCookies(), 0);
    ASSERT_EQ(user->foodArray()->count(), 2u);
    EXPECT_TRUE(static_cast<Food*>(user->foodArray()->objectAtIndex(0))->components().empty());
    auto* part = static_cast<Food*>(user->foodArray()->objectAtIndex(1));
    ASSERT_NE(part->dough(), nullptr);
    EXPECT_EQ(part->dough()->doughId(), 0);
    EXPECT_EQ(part->shape(), nullptr);
    user->release();

    // A save without "foodArray" starts with an empty list that can be appended to.
    ArchiveBuilder bare;
    // A save holding only a count, with no cookie list at all.
    writeFileBytes(savePath, bare.finish(bare.object("UserData", {{"numberOfCookies", 3}})));
    user = reload();
    ASSERT_NE(user->foodArray(), nullptr);
    EXPECT_EQ(user->foodArray()->count(), 0u);
    EXPECT_EQ(user->numberOfCookies(), 3);
    user->release();
}

TEST_F(SaveFileTest, FirstLaunchStartsEmptyAndTheFirstSaveCreatesTheFile) {
    ASSERT_FALSE(fs::exists(savePath));
    UserData* user = reload();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->foodArray()->count(), 0u);
    EXPECT_EQ(user->numberOfCookies(), 0);
    saveAndWait(user);
    user->release();

    PlistValue archive = PlistValue::fromData(readFileBytes(savePath));
    const PlistValue& objects = archive["$objects"];
    // Resolves the root through `$top`, then its list through the root's `foodArray` reference.
    const PlistValue& root = objects[size_t(archive["$top"]["root"].asUID())];
    EXPECT_EQ(root["numberOfCookies"].asInt(), 0);
    EXPECT_EQ(objects[size_t(root["foodArray"].asUID())]["NS.objects"].count(), 0u);
}

// Records the writes of the save step; can hold the first one until released.
struct RecordingWriter {
    std::mutex m;
    std::condition_variable cv;
    // When set, the first write blocks inside the writer until `released` becomes true.
    bool holdFirst = false;
    bool released = false;
    bool firstStarted = false;
    bool result = true;
    // Writes running at this moment. `maxActive` records the highest value seen, to show that
    // writes never overlap.
    int active = 0;
    int maxActive = 0;
    std::vector<PlistValue> archives;

    // Stands in place of the save's write step. It records every archive it is handed, then writes
    // the file only if `result` is true. Because `&&` short-circuits, a false `result` leaves the
    // disk untouched.
    UserData::ArchiveWriter writer() {
        return [this](const std::string& path, const PlistValue::Bytes& bytes) {
            std::unique_lock<std::mutex> lock(m);
            maxActive = std::max(maxActive, ++active);
            // `archives` is empty only before the first push, so only the first write can be held.
            if (holdFirst && archives.empty()) {
                firstStarted = true;
                cv.notify_all();
                // The wait gives up the mutex, letting the main thread lock it to see
                // `firstStarted` and set `released`.
                cv.wait(lock, [this] { return released; });
            }
            archives.push_back(PlistValue::fromData(bytes));
            --active;
            return result && ns::writeFileAtomically(path, bytes);
        };
    }
    size_t writes() {
        std::lock_guard<std::mutex> lock(m);
        return archives.size();
    }
    // Cookies in the n-th write.
    size_t cookiesIn(size_t n) {
        std::lock_guard<std::mutex> lock(m);
        const PlistValue& a = archives.at(n);
        const PlistValue& objects = a["$objects"];
        const PlistValue& root = objects[size_t(a["$top"]["root"].asUID())];
        return objects[size_t(root["foodArray"].asUID())]["NS.objects"].count();
    }
};

TEST_F(SaveFileTest, RequestsDuringASaveCollapseIntoOneMoreSave) {
    UserData* user = reload();
    RecordingWriter recorder;
    recorder.holdFirst = true;
    user->setArchiveWriter(recorder.writer());
    SaveDelegate delegate;
    user->setDelegate(&delegate);
    // The retain count of the idle save, used below to check that every save has let go of it.
    const uint32_t idle = user->retainCount();

    user->saveGameState();
    {
        std::unique_lock<std::mutex> lock(recorder.m);
        // Waits, for up to 60 seconds, until the worker is inside the first write, so the requests
        // below land during a save.
        ASSERT_TRUE(recorder.cv.wait_for(lock, std::chrono::seconds(60), [&] { return recorder.firstStarted; }));
    }
    // While the first save is being written: a cookie is stored and three more saves are asked for.
    Food* cookie = makeCookie(1, {2}, 1, 0, "layer", "1");
    user->foodArray()->addObject(cookie);
    cookie->release();
    // These three requests during the first write add up to one more save: two writes and two
    // completions in all.
    user->saveGameState();
    user->saveGameState();
    user->saveGameState();
    EXPECT_TRUE(user->isSaving());
    {
        std::lock_guard<std::mutex> lock(recorder.m);
        recorder.released = true;
    }
    recorder.cv.notify_all();

    ASSERT_TRUE(pumpUntil([&] { return delegate.calls == 2 && !user->isSaving(); }));
    // Every save holds the user data until its completion has run: then nothing else may follow.
    ASSERT_TRUE(pumpUntil([&] { return user->retainCount() == idle; }));
    EXPECT_EQ(recorder.writes(), 2u);
    // A maximum of 1 shows the queued save started only after the first write returned.
    EXPECT_EQ(recorder.maxActive, 1);
    EXPECT_EQ(delegate.calls, 2);
    // Each save wrote the state of the moment it started.
    EXPECT_EQ(recorder.cookiesIn(0), 0u);
    EXPECT_EQ(recorder.cookiesIn(1), 1u);
    user->setDelegate(nullptr);
    user->release();
}

TEST_F(SaveFileTest, DelegatesThatDoNotAnswerAreNotSentAndAFailedWriteStillCompletes) {
    UserData* user = reload();
    RecordingWriter recorder;
    // Every write reports failure and nothing reaches disk.
    recorder.result = false;
    user->setArchiveWriter(recorder.writer());
    LogCapture log;

    SilentDelegate silent;
    // This delegate has no completion method, so the save must not call one on it.
    user->setDelegate(&silent);
    saveAndWait(user);
    user->setDelegate(nullptr);
    saveAndWait(user);

    SaveDelegate delegate;
    user->setDelegate(&delegate);
    saveAndWait(user);
    EXPECT_EQ(delegate.calls, 1);
    // All three saves reached the writer, failed or not, with no delegate and with either kind of
    // delegate.
    EXPECT_EQ(recorder.writes(), 3u);
    EXPECT_TRUE(log.contains("could not write the save file"));
    // The failed writes never created the file, because the recorder skipped the real write.
    EXPECT_FALSE(fs::exists(savePath));
    user->setDelegate(nullptr);
    user->release();
}

TEST_F(SaveFileTest, ChangesAfterASaveStartedDoNotReachIt) {
    UserData* user = reload();
    RecordingWriter recorder;
    recorder.holdFirst = true;
    user->setArchiveWriter(recorder.writer());
    Food* cookie = makeCookie(3, {1, 2}, 2, 0, "layer", "1");
    user->foodArray()->addObject(cookie);
    user->saveGameState();
    {
        std::unique_lock<std::mutex> lock(recorder.m);
        ASSERT_TRUE(recorder.cv.wait_for(lock, std::chrono::seconds(60), [&] { return recorder.firstStarted; }));
    }
    // The main thread changes the stored cookie and the list while the worker writes.
    cookie->ingredients()->addIngredients(9);
    cookie->dough()->setDoughId(8);
    user->foodArray()->removeAllObjects();
    // The cookie is released only after its list entry is gone. The save's snapshot must not
    // depend on this object.
    cookie->release();
    {
        std::lock_guard<std::mutex> lock(recorder.m);
        recorder.released = true;
    }
    recorder.cv.notify_all();
    ASSERT_TRUE(pumpUntil([&] { return !user->isSaving(); }));
    user->release();

    UserData* loaded = reload();
    ASSERT_EQ(loaded->foodArray()->count(), 1u);
    auto* saved = static_cast<Food*>(loaded->foodArray()->objectAtIndex(0));
    EXPECT_EQ(saved->dough()->doughId(), 3);
    EXPECT_EQ(saved->ingredients()->ingredientsArray(), (std::vector<std::string>{"1", "2"}));
    loaded->release();
}

TEST_F(SaveFileTest, FinishPendingSavesWritesEverythingAskedForWithoutTheRunLoop) {
    UserData* user = reload();
    RecordingWriter recorder;
    user->setArchiveWriter(recorder.writer());
    SaveDelegate delegate;
    user->setDelegate(&delegate);
    const uint32_t idle = user->retainCount();

    user->saveGameState();
    Food* cookie = makeCookie(6, {}, 2, 0, "layer", "2");
    user->foodArray()->addObject(cookie);
    cookie->release();
    // Requested while the first save may still be running, so it is queued.
    user->saveGameState();  // queued behind the first

    // Runs both saves and their completions on the spot, without pumping the run loop. The second
    // write holds the added cookie.
    user->finishPendingSaves();
    EXPECT_FALSE(user->isSaving());
    EXPECT_EQ(recorder.writes(), 2u);
    EXPECT_EQ(delegate.calls, 2);
    EXPECT_EQ(recorder.cookiesIn(1), 1u);

    // The completions posted by the worker (each lets go of the user data) find the saves already finished.
    ASSERT_TRUE(pumpUntil([&] { return user->retainCount() == idle; }));
    EXPECT_EQ(delegate.calls, 2);
    EXPECT_EQ(recorder.writes(), 2u);
    user->finishPendingSaves();  // idle: returns at once
    user->setDelegate(nullptr);
    user->release();

    UserData* loaded = reload();
    EXPECT_EQ(loaded->foodArray()->count(), 1u);
    loaded->release();
}

// A completion the run loop drops unrun (cancelled at its end) still lets go of the user data.
TEST_F(SaveFileTest, ASaveWhoseCompletionIsDroppedUnrunLetsGoOfTheUserData) {
    UserData* user = reload();
    const uint32_t idle = user->retainCount();
    user->saveGameState();
    user->finishPendingSaves();
    // Cancels pending run-loop work instead of running it, and expects the dropped completion to
    // release the user data anyway.
    EXPECT_TRUE(cancelUntil([&] { return user->retainCount() == idle; })) << user->retainCount();
    user->release();
}

TEST_F(SaveFileTest, UnreadableFilesAreKeptAsideAndTheGameStartsEmpty) {
    // A valid archive cut short, and one whose root is not a save.
    PlistValue::Bytes valid;
    {
        UserData* user = reload();
        // The frosting layer of 4000 bytes makes the archive long, so its first half is a sizeable
        // prefix cut short.
        Food* cookie = makeCookie(2, {1}, 1, 0, std::string(4000, 'x'), "1");
        user->foodArray()->addObject(cookie);
        cookie->release();
        valid = UserData::archiveFor(user).toBinary();
        user->release();
    }
    Food* food = makeCookie(1, {}, 1, 0, "p", "1");
    // A well-formed keyed archive whose root is a Food, not a save.
    PlistValue::Bytes wrongRoot = NSKeyedArchiver::archivedDataWithRootObject(food);
    food->release();
    // A valid property list that is not a keyed archive at all.
    PlistValue notAnArchive(PlistValue::Dict{{"hello", "world"}});

    struct Case {
        const char* name;
        PlistValue::Bytes bytes;
    };
    const std::vector<Case> cases{
        {"garbage", bytesOf("this is no property list at all")},
        {"truncated", PlistValue::Bytes(valid.begin(), valid.begin() + valid.size() / 2)},
        {"empty", {}},
        {"not a keyed archive", notAnArchive.toBinary()},
        {"root is no save", wrongRoot},
    };
    fs::create_directories(fs::path(savePath).parent_path());
    // Earlier set-aside copies are not removed, so case n keeps its file under suffix `-n` from
    // the second case on, e.g. the third case, "empty", uses `.unreadable-3`.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        writeFileBytes(savePath, c.bytes);
        LogCapture log;
        UserData* user = reload();
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->foodArray()->count(), 0u);
        fs::path kept = savePath + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_EQ(readFileBytes(kept), c.bytes);
        EXPECT_TRUE(log.contains("cannot be read"));
        // The launch's save writes a fresh file; the kept one stays.
        saveAndWait(user);
        user->release();
        EXPECT_EQ(readFileBytes(kept), c.bytes);
        UserData* again = reload();
        EXPECT_EQ(again->foodArray()->count(), 0u);
        again->release();
    }
}

TEST_F(SaveFileTest, KillingTheProcessInTheMiddleOfASaveKeepsThePreviousFile) {
    UserData* user = reload();
    Food* cookie = makeCookie(5, {3}, 4, 0, "small", "2");
    user->foodArray()->addObject(cookie);
    cookie->release();
    saveAndWait(user);
    user->release();
    // The file of a completed save, which the killed save must leave unchanged.
    const PlistValue::Bytes before = readFileBytes(savePath);
    ASSERT_FALSE(before.empty());

    const fs::path docs = fs::path(savePath).parent_path();
    const std::string path = savePath;
    // Runs the block in a child process that must die by SIGKILL. The parent's file checks run
    // afterwards.
    EXPECT_EXIT(
        {
            // Dies once the save's temporary file is written, before it takes the file's place.
            ns::setBeforeAtomicRename([](const std::string& temporary) {
                // The hook sees the temporary file's path before the rename. Only a temporary
                // named after the save file triggers the kill.
                if (fs::path(temporary).filename().string().rfind("ZuliCookie2.sav.", 0) == 0) raise(SIGKILL);
            });
            UserData* big = UserData::loadGameState();
            Food* heavy = makeCookie(1, {}, 1, 0, std::string(16u << 20, 'f'), "1");
            big->foodArray()->addObject(heavy);
            big->saveGameState();
            for (;;) {
                std::error_code ec;
                // Reaching this means the rename happened and the kill never fired. Exit code 3
                // then fails the death-test expectation.
                if (fs::file_size(path, ec) > (1u << 20)) _exit(3);  // saved: the process was not stopped
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        ::testing::KilledBySignal(SIGKILL), "");

    // The earlier save's bytes survived the killed write.
    EXPECT_EQ(readFileBytes(savePath), before);
    UserData* loaded = reload();
    // The next start clears away what the killed save left behind.
    for (const auto& e : fs::directory_iterator(docs))
        EXPECT_EQ(e.path().filename().string(), "ZuliCookie2.sav");
    ASSERT_EQ(loaded->foodArray()->count(), 1u);
    EXPECT_EQ(static_cast<Food*>(loaded->foodArray()->objectAtIndex(0))->dough()->doughId(), 5);
    loaded->release();
}

}  // namespace
