/*
 * Tests the shared settings object, which is saved as a property list under the application home.
 * Each test points the home at a temporary directory and resets the shared object, so the next
 * standardUserDefaults() call reads the file afresh, and a reset followed by reads behaves like
 * reopening the file. The tests cover typed getters and their fallbacks, registered defaults,
 * broken files kept aside, clamped counters and many threads. They also cover writes handed to a
 * background thread, which they watch through a hook that runs just before the atomic rename.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/PlistValue.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so the bytes compare exactly with what was written.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test gets an application home of its own and a defaults object read afresh.
class UserDefaults : public ::testing::Test {
protected:
    // The reset comes before the home changes, so no object loaded from another home is kept.
    void SetUp() override {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath(home_);
    }
    // Reset again first, so nothing loaded from this test's home reaches the next test.
    void TearDown() override {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath("");
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    // Declared before home_, so it is built first and home_ can take its path.
    TempDir homeDir_{"zc-defaults"};
    std::string home_ = homeDir_.str();
};
}  // namespace

// synchronize writes the file under Library/Preferences in the home; after the reset, every typed
// value, the nested dictionary included, is read back from disk.
TEST_F(UserDefaults, ValuesSurviveAReopen) {
    defaults().setBool(true, "soundIsOn");
    defaults().setInteger(41, "logCount");
    defaults().setFloat(0.75f, "soundSfxVolume");
    defaults().setString("a@b.c", "firstEmail");
    defaults().setObject(PlistValue(PlistValue::Dict{{"1", "x"}}), "cookieToPublish");
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(NSUserDefaults::filePath(), (fs::path(home_) / "Library/Preferences/ZuliCookie.plist").string());
    EXPECT_TRUE(fs::exists(NSUserDefaults::filePath()));

    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(defaults().boolForKey("soundIsOn"));
    EXPECT_EQ(defaults().integerForKey("logCount"), 41);
    EXPECT_FLOAT_EQ(defaults().floatForKey("soundSfxVolume"), 0.75f);
    EXPECT_EQ(defaults().stringForKey("firstEmail"), "a@b.c");
    EXPECT_EQ(defaults().objectForKey("cookieToPublish")["1"].asString(), "x");
}

// "12" reads as 12 and as true, "YES" as true, 2.5 as the integer 2 and the text "2.5", and true
// as the text "1". An array or a missing key gives 0, false and "", and a missing key's object is
// null.
TEST_F(UserDefaults, TypedGettersConvertLikeThePlatform) {
    defaults().setString("12", "text number");
    defaults().setString("YES", "text yes");
    defaults().setFloat(2.5f, "real");
    defaults().setBool(true, "flag");
    defaults().setObject(PlistValue(PlistValue::Array{1}), "list");
    EXPECT_EQ(defaults().integerForKey("text number"), 12);
    EXPECT_TRUE(defaults().boolForKey("text number"));
    EXPECT_TRUE(defaults().boolForKey("text yes"));
    EXPECT_EQ(defaults().integerForKey("real"), 2);
    EXPECT_EQ(defaults().stringForKey("real"), "2.5");
    EXPECT_EQ(defaults().stringForKey("flag"), "1");
    EXPECT_EQ(defaults().integerForKey("list"), 0);
    EXPECT_FALSE(defaults().boolForKey("list"));
    EXPECT_EQ(defaults().stringForKey("list"), "");
    EXPECT_TRUE(defaults().objectForKey("missing").isNull());
    EXPECT_EQ(defaults().integerForKey("missing"), 0);
    EXPECT_FALSE(defaults().boolForKey("missing"));
    EXPECT_EQ(defaults().stringForKey("missing"), "");
}

// A registered value answers only while nothing is stored: removing the stored false shows true
// again. synchronize writes only the stored values, so the file holds just logCount.
TEST_F(UserDefaults, RegisteredDefaultsAnswerButAreNeverWritten) {
    defaults().registerDefaults({{"transition", true}, {"soundBgmVolume", 0.5}});
    EXPECT_TRUE(defaults().boolForKey("transition"));
    defaults().setBool(false, "transition");
    EXPECT_FALSE(defaults().boolForKey("transition"));
    defaults().removeObjectForKey("transition");
    EXPECT_TRUE(defaults().boolForKey("transition"));  // the registered value shows again
    defaults().setInteger(1, "logCount");
    ASSERT_TRUE(defaults().synchronize());
    PlistValue stored = PlistValue::readFile(NSUserDefaults::filePath());
    EXPECT_EQ(stored, PlistValue(PlistValue::Dict{{"logCount", 1}}));
}

// Storing a null value removes the key, and after the write and reload the key is still absent.
TEST_F(UserDefaults, SettingNullRemoves) {
    defaults().setInteger(3, "n");
    defaults().setObject(PlistValue(), "n");
    EXPECT_TRUE(defaults().objectForKey("n").isNull());
    ASSERT_TRUE(defaults().synchronize());
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(defaults().objectForKey("n").isNull());
}

// An unreadable file reads as empty, and it is logged and kept byte for byte at path +
// ".unreadable". The next write replaces the main file. A later broken file goes to
// ".unreadable-2", so the first kept copy is never overwritten.
TEST_F(UserDefaults, BrokenFileReadsEmptyAndIsKeptAside) {
    const std::string path = NSUserDefaults::filePath();
    const std::string garbage = "bplist00 this is not a property list";
    std::ofstream(path, std::ios::binary) << garbage;
    LogCapture log;
    EXPECT_TRUE(defaults().objectForKey("logCount").isNull());
    EXPECT_TRUE(log.contains("kept as " + path + ".unreadable"));
    EXPECT_EQ(slurp(path + ".unreadable"), garbage);
    // The next real change writes a sound file; the kept one stays as it was.
    defaults().setInteger(2, "logCount");
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(PlistValue::readFile(path)["logCount"].asInt(), 2);
    EXPECT_EQ(slurp(path + ".unreadable"), garbage);
    // A second broken file does not replace the first kept one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "second";
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults().integerForKey("logCount"), 0);
    EXPECT_EQ(slurp(path + ".unreadable"), garbage);
    EXPECT_EQ(slurp(path + ".unreadable-2"), "second");
}

// Each key holds a type its getter cannot use: a dictionary or text such as "loud" for a bool,
// "loud" or an array for a float, "12 apples" or data for an integer, a dictionary for a string.
// These read as unset, giving false, 0 or "" at first and the registered default once one exists.
// Usable text such as "0.75", "NO" or "-3" still beats the default.
TEST_F(UserDefaults, ValuesOfTheWrongTypeCountAsUnset) {
    struct Case {
        const char* key;
        PlistValue stored;
    };
    const std::vector<Case> cases{
        {"flag", PlistValue(PlistValue::Dict{{"on", true}})},
        {"flag text", "loud"},
        {"volume", "loud"},
        {"volume list", PlistValue(PlistValue::Array{1.0})},
        {"count", "12 apples"},
        {"count data", PlistValue::data(std::string("12").data(), 2)},
        {"name", PlistValue(PlistValue::Dict{})},
    };
    for (const Case& c : cases) defaults().setObject(c.stored, c.key);
    // Without a registered default: false, 0, "".
    EXPECT_FALSE(defaults().boolForKey("flag"));
    EXPECT_FALSE(defaults().boolForKey("flag text"));
    EXPECT_EQ(defaults().floatForKey("volume"), 0.0f);
    EXPECT_EQ(defaults().floatForKey("volume list"), 0.0f);
    EXPECT_EQ(defaults().integerForKey("count"), 0);
    EXPECT_EQ(defaults().integerForKey("count data"), 0);
    EXPECT_EQ(defaults().stringForKey("name"), "");
    // With one, the default answers.
    defaults().registerDefaults({{"flag", true},
                                 {"flag text", true},
                                 {"volume", 0.5},
                                 {"volume list", 0.25},
                                 {"count", 7},
                                 {"count data", 8},
                                 {"name", "cookie"}});
    EXPECT_TRUE(defaults().boolForKey("flag"));
    EXPECT_TRUE(defaults().boolForKey("flag text"));
    EXPECT_FLOAT_EQ(defaults().floatForKey("volume"), 0.5f);
    EXPECT_FLOAT_EQ(defaults().floatForKey("volume list"), 0.25f);
    EXPECT_EQ(defaults().integerForKey("count"), 7);
    EXPECT_EQ(defaults().integerForKey("count data"), 8);
    EXPECT_EQ(defaults().stringForKey("name"), "cookie");
    // Values of the right type, text included, still win over the default.
    defaults().setString("0.75", "volume");
    defaults().setString("NO", "flag");
    defaults().setString("-3", "count");
    EXPECT_FLOAT_EQ(defaults().floatForKey("volume"), 0.75f);
    EXPECT_FALSE(defaults().boolForKey("flag"));
    EXPECT_EQ(defaults().integerForKey("count"), -3);
}

// incrementIntegerForKey stores and returns the value plus one; unset or non-numeric values count
// as 0, and the result stops at INT64_MAX. So 41 gives 42, -1 gives 0, INT64_MAX stays, 1e300
// clamps to INT64_MAX and "many" gives 1. Each case first overwrites the key, so the cases do not
// depend on each other.
TEST_F(UserDefaults, CountersCountOnAndStopAtTheLargestInteger) {
    struct Case {
        const char* name;
        PlistValue stored;
        int64_t want;
    };
    const std::vector<Case> cases{
        {"never set", PlistValue(), 1},
        {"counting", 41, 42},
        {"negative", -1, 0},
        {"largest integer", INT64_MAX, INT64_MAX},
        {"huge real", 1e300, INT64_MAX},
        {"no number", "many", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setObject(c.stored, "counter");
        EXPECT_EQ(defaults().incrementIntegerForKey("counter"), c.want);
        EXPECT_EQ(defaults().integerForKey("counter"), c.want);
    }
}

// A readable file whose top level is an array, not a dictionary, is treated as broken: reads come
// back empty and something is logged.
TEST_F(UserDefaults, FileOfTheWrongShapeCountsAsBroken) {
    ASSERT_TRUE(PlistValue(PlistValue::Array{1, 2}).writeFile(NSUserDefaults::filePath()));
    LogCapture log;
    EXPECT_TRUE(defaults().objectForKey("0").isNull());
    EXPECT_FALSE(log.lines.empty());
}

// Eight threads each set, read back and now and then write their own 200 keys through the shared
// object. After they join, one final write and a reload must return all 1600 values.
TEST_F(UserDefaults, ConcurrentWritersAndReaders) {
    constexpr int kThreads = 8, kKeys = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kKeys; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                NSUserDefaults::standardUserDefaults().setInteger(i, key);
                (void)NSUserDefaults::standardUserDefaults().integerForKey(key);
                if (i % 50 == 0) NSUserDefaults::standardUserDefaults().synchronize();
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(defaults().synchronize());
    NSUserDefaults::resetStandardUserDefaults();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(defaults().integerForKey("k" + std::to_string(t) + "_" + std::to_string(i)), i);
}

namespace {
// The threads that wrote the file, through the atomic write's hook.
std::mutex writersMutex;
// Appended to from the writing thread and read by the test, hence the mutex.
std::vector<std::thread::id> writers;
// Runs as the hook just before the temporary file is renamed over the settings file, so each entry
// is one write reaching its rename.
void recordWriter(const std::string&) {
    std::lock_guard<std::mutex> lock(writersMutex);
    writers.push_back(std::this_thread::get_id());
}
}  // namespace

// A write handed over is done on the settings' own thread, once however often
// it is asked for before it starts; it never writes older values over newer.
TEST_F(UserDefaults, SynchronizeSoonWritesOnItsOwnThread) {
    // The list is global, so entries from earlier runs are cleared first.
    writers.clear();
    ns::setBeforeAtomicRename(recordWriter);
    defaults().setInteger(1, "logCount");
    defaults().synchronizeSoon();
    defaults().setInteger(2, "logCount");
    defaults().synchronizeSoon();
    // Two requests made before the write starts may be merged, so at most two writes are expected,
    // none of them on the test thread, and the file holds the later value 2.
    defaults().waitForPendingWrites();
    {
        std::lock_guard<std::mutex> lock(writersMutex);
        ASSERT_FALSE(writers.empty());
        EXPECT_LE(writers.size(), 2u);
        for (std::thread::id id : writers) EXPECT_NE(id, std::this_thread::get_id());
    }
    EXPECT_EQ(PlistValue::readFile(NSUserDefaults::filePath())["logCount"].asInt(), 2);

    // Nothing changed: nothing is written.
    const size_t written = writers.size();
    // Nothing changed since the last write, so this request must not rewrite the file.
    defaults().synchronizeSoon();
    defaults().waitForPendingWrites();
    EXPECT_EQ(writers.size(), written);

    // A synchronize() after it writes the newest values whatever the order.
    defaults().setInteger(3, "logCount");
    defaults().synchronizeSoon();
    defaults().setInteger(4, "logCount");
    // The background write asked for with 3 must not end up over this synchronous write of 4.
    EXPECT_TRUE(defaults().synchronize());
    defaults().waitForPendingWrites();
    // Cleared so the hook does not run in later tests.
    ns::setBeforeAtomicRename(nullptr);
    EXPECT_EQ(PlistValue::readFile(NSUserDefaults::filePath())["logCount"].asInt(), 4);
}

namespace {
// A write that stops before its rename until the test has used the values.
std::promise<void>* writing = nullptr;
std::shared_future<void> usedMeanwhile;
bool waitedForTheTest = false;
// Tells the test the write has reached its rename, then blocks for up to 60 seconds until the test
// has used the values. It records whether that signal came in time, and the time limit keeps a
// failure from hanging the run.
void holdWrite(const std::string&) {
    writing->set_value();
    waitedForTheTest = usedMeanwhile.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}
}  // namespace

// Values answer and take changes while the file is being written.
TEST_F(UserDefaults, ValuesAnswerWhileTheFileIsWritten) {
    // The globals point at these, so the hook is removed before they leave scope.
    std::promise<void> inWrite, used;
    writing = &inWrite;
    usedMeanwhile = used.get_future().share();
    ns::setBeforeAtomicRename(holdWrite);
    defaults().setInteger(5, "logCount");
    defaults().synchronizeSoon();
    ASSERT_EQ(inWrite.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // If these calls had to wait for the write, the test could not signal the hook, the hook would
    // time out and waitedForTheTest would be false.
    EXPECT_EQ(defaults().integerForKey("logCount"), 5);
    defaults().setInteger(6, "logCount");
    used.set_value();
    defaults().waitForPendingWrites();
    ns::setBeforeAtomicRename(nullptr);
    EXPECT_TRUE(waitedForTheTest) << "the values waited for the disk";
    // The held write was already under way before the change to 6, so the file shows 5 and the 6
    // waits for synchronize.
    EXPECT_EQ(PlistValue::readFile(NSUserDefaults::filePath())["logCount"].asInt(), 5);
    EXPECT_TRUE(defaults().synchronize()) << "the change made meanwhile is still to be written";
    EXPECT_EQ(PlistValue::readFile(NSUserDefaults::filePath())["logCount"].asInt(), 6);
}
