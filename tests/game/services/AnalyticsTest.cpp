// The analytics wrapper's event table, its key setting (never written
// anywhere) and the Linux client's JSON-lines file with its size cap.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScopedAppHome.h"
#include "ScopedEnv.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "services/AnalyticsClient.h"
#include "services/FileAnalyticsClient.h"
#include "services/FlurryManager.h"

namespace {

// Records session keys and event names in call order instead of sending them anywhere.
class RecordingAnalytics : public AnalyticsClient {
public:
    void startSession(const std::string& key) override { sessions.push_back(key); }
    void logEvent(const std::string& name) override { events.push_back(name); }
    std::vector<std::string> sessions;
    std::vector<std::string> events;
};

// A missing file yields an empty list rather than an error.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads raw bytes in one piece, so a search also covers text across line breaks.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every FlurryManager call in these tests reaches this recorder until TearDown.
        AnalyticsClient::setShared(&client);
    }
    void TearDown() override {
        // Cleared before the recorder is destroyed, then the singleton is purged so the next test
        // gets a new instance.
        AnalyticsClient::setShared(nullptr);
        FlurryManager::purgeSharedInstance();
    }

    LogCapture log;
    ScopedAppHome home;
    // Starts with the key variable absent so no session begins unless a test sets it.
    ScopedEnv noKey{FlurryManager::kKeyEnvironmentVariable, std::nullopt};
    RecordingAnalytics client;
};

// Scene numbers 0 and 11, social feature 5, and the load and count calls each send nothing.
TEST_F(AnalyticsTest, EachOperationSendsItsEvent) {
    struct Case {
        std::function<void(FlurryManager*)> call;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {[](FlurryManager* f) { f->launchApp(); }, {"LaunchGame"}},
        {[](FlurryManager* f) { f->loadScene(1); }, {"EnteredMainMenuScene"}},
        {[](FlurryManager* f) { f->loadScene(3); }, {"EnteredChooseIngredientScene"}},
        {[](FlurryManager* f) { f->loadScene(10); }, {"EnteredCookiesStorageScene"}},
        {[](FlurryManager* f) { f->loadScene(0); }, {}},
        {[](FlurryManager* f) { f->loadScene(11); }, {}},
        {[](FlurryManager* f) { f->pressedRateMe(); }, {"TapRateMe"}},
        {[](FlurryManager* f) { f->pressedMoreGames(); }, {"TapMoreGames"}},
        {[](FlurryManager* f) { f->loadSocialFeatures(1); }, {"PostOnFacebook"}},
        {[](FlurryManager* f) { f->loadSocialFeatures(3); }, {"PostOnTwitterIOS5"}},
        {[](FlurryManager* f) { f->loadSocialFeatures(4); }, {"SendMail"}},
        {[](FlurryManager* f) { f->loadSocialFeatures(5); }, {}},
        {[](FlurryManager* f) { f->startedMultitask(); }, {"MultiTask"}},
        {[](FlurryManager* f) { f->loadSystem(); }, {}},
        {[](FlurryManager* f) { f->load(); }, {}},
        {[](FlurryManager* f) { f->countCookiesInStorage(3); }, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Cleared per row so only that one call's events are compared.
        client.events.clear();
        cases[i].call(FlurryManager::sharedInstance());
        EXPECT_EQ(client.events, cases[i].want);
    }
    // Creating the shared instance logs this line.
    EXPECT_TRUE(log.has("FlurryManager loaded"));
    // Every scene number has its own event.
    for (int scene = 1; scene <= 10; ++scene)
        for (int other = scene + 1; other <= 10; ++other)
            EXPECT_NE(FlurryManager::sceneEvent(scene), FlurryManager::sceneEvent(other));
}

TEST_F(AnalyticsTest, TheSessionStartsOnlyWithAWellFormedKeyWhichIsNeverLogged) {
    struct Case {
        const char* env;       // nullptr: unset
        const char* defaults;  // nullptr: unset
        const char* want;      // nullptr: no session
    };
    // The environment wins over the defaults; the rejected rows show that lower case, 19
    // characters or a trailing "&" each stop the session.
    const Case cases[] = {
        {"K7Q2M9X4B1T8R3W6Z0PA", nullptr, "K7Q2M9X4B1T8R3W6Z0PA"},
        {nullptr, "Z0PAK7Q2M9X4B1T8R3W6", "Z0PAK7Q2M9X4B1T8R3W6"},
        {"K7Q2M9X4B1T8R3W6Z0PA", "Z0PAK7Q2M9X4B1T8R3W6", "K7Q2M9X4B1T8R3W6Z0PA"},
        {nullptr, nullptr, nullptr},
        {"k7q2m9x4b1t8r3w6z0pa", nullptr, nullptr},  // lower case
        {"K7Q2M9X4B1T8R3W6Z0P", nullptr, nullptr},   // 19 characters
        {"K7Q2M9X4B1T8R3W6Z0PA&", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Unset sources appear as "-" in the trace label.
        SCOPED_TRACE(std::string(c.env ? c.env : "-") + " / " + (c.defaults ? c.defaults : "-"));
        client.sessions.clear();
        if (c.env)
            setenv(FlurryManager::kKeyEnvironmentVariable, c.env, 1);
        else
            unsetenv(FlurryManager::kKeyEnvironmentVariable);
        if (c.defaults)
            NSUserDefaults::standardUserDefaults().setString(c.defaults, FlurryManager::kKeyDefaultsKey);
        else
            NSUserDefaults::standardUserDefaults().removeObjectForKey(FlurryManager::kKeyDefaultsKey);
        FlurryManager::sharedInstance()->startSession();
        EXPECT_EQ(client.sessions, c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{});
        // Even an accepted key never reaches the log.
        if (c.env) { EXPECT_FALSE(log.contains(c.env)); }
        if (c.defaults) { EXPECT_FALSE(log.contains(c.defaults)); }
    }
}

TEST_F(AnalyticsTest, TheLinuxClientWritesOneJsonLinePerEventWithoutTheKey) {
    FileAnalyticsClient file;
    // Replaces the fixture's recorder; the file client is local, so it is destroyed before
    // TearDown clears the pointer.
    AnalyticsClient::setShared(&file);
    const std::string key = "K7Q2M9X4B1T8R3W6Z0PA";
    setenv(FlurryManager::kKeyEnvironmentVariable, key.c_str(), 1);
    FlurryManager::sharedInstance()->launchApp();
    FlurryManager::sharedInstance()->startSession();
    FlurryManager::sharedInstance()->loadScene(2);
    file.logEvent("quote \" and \n newline");
    file.logEvent(std::string("bad \xff utf-8"));

    EXPECT_EQ(file.path(), ns::cachesPath() + "/analytics.jsonl");
    std::vector<std::string> lines = readLines(file.path());
    // Four lines: launch, the scene-2 event and the two direct calls; startSession writes none.
    ASSERT_EQ(lines.size(), 4u);
    const char* names[] = {"LaunchGame", "EnteredChooseDoughScene", "quote \" and \n newline"};
    // The launch event precedes startSession and so carries false.
    const bool sessions[] = {false, true, true};
    for (size_t i = 0; i < 3; ++i) {
        nlohmann::json record = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_FALSE(record.is_discarded()) << lines[i];
        EXPECT_EQ(record["event"], names[i]);
        EXPECT_EQ(record["session"], sessions[i]);
        EXPECT_TRUE(record["time"].is_number());
    }
    // The invalid UTF-8 line is only required to still be valid JSON.
    EXPECT_FALSE(nlohmann::json::parse(lines[3], nullptr, false).is_discarded());
    EXPECT_EQ(readAll(file.path()).find(key), std::string::npos);
    EXPECT_FALSE(log.contains(key));
}

TEST_F(AnalyticsTest, TheFileStaysWithinItsCap) {
    const uint64_t cap = 400;
    // A cap of 400 bytes against 100 events forces at least one rotation into the ".1" file.
    FileAnalyticsClient file(home.at("events.jsonl"), cap);
    for (int i = 0; i < 100; ++i) file.logEvent("Event" + std::to_string(i));
    namespace fs = std::filesystem;
    EXPECT_LE(fs::file_size(file.path()), cap);
    EXPECT_LE(fs::file_size(file.path() + ".1"), cap);
    // The newest event is kept, each line whole.
    std::vector<std::string> lines = readLines(file.path());
    ASSERT_FALSE(lines.empty());
    // The last line of the current file is the newest event.
    EXPECT_EQ(nlohmann::json::parse(lines.back())["event"], "Event99");
    for (const std::string& line : readLines(file.path() + ".1"))
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded());
}

TEST_F(AnalyticsTest, AnUnwritableFileIsLoggedNotThrown) {
    // The parent folder does not exist, so writing fails; logEvent must log this rather than
    // throw.
    FileAnalyticsClient file(home.at("no-such-folder/events.jsonl"));
    file.logEvent("LaunchGame");
    EXPECT_TRUE(log.contains("FileAnalyticsClient: cannot write"));
}

}  // namespace
