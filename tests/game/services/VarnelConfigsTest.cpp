// The remote configuration: how reply texts become sections, and what a
// launch runs on when the server answers, fails or was never reached.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ConfigServerTestSupport.h"
#include "LogCapture.h"
#include "ScopedAppHome.h"
#include "ScopedHttpDeadline.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "services/ConfigValue.h"
#include "services/VarnelConfigs.h"

namespace {

// Each test builds the configuration fresh through sharedInstance, and TearDown purges it so
// parsed sections never carry over.
class VarnelConfigsTest : public ::testing::Test {
protected:
    void TearDown() override {
        VarnelConfigs::purgeSharedInstance();
    }
    static VarnelConfigs* configs() { return VarnelConfigs::sharedInstance(); }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    ScopedAppHome home;
};

// The expected state of one section. With priority set to nullopt, the section must give a null
// priority and no ConfigValue.
struct Section {
    std::string name;
    std::optional<std::vector<std::string>> priority;  // nullopt: unknown section
    int initial = 0, interval = 0, max = 0;
};

// The priority is read as an array of strings, which are the section line's values in order, such
// as name then enable. The ConfigValue is looked up with the section name as both section and key.
void expectSection(VarnelConfigs* configs, const Section& want) {
    SCOPED_TRACE("section \"" + want.name + "\"");
    PlistValue priority = configs->getPriorityForSection(want.name);
    ConfigValue* value = configs->getConfigValue(want.name, want.name);
    if (!want.priority) {
        EXPECT_TRUE(priority.isNull());
        EXPECT_EQ(value, nullptr);
        return;
    }
    ASSERT_TRUE(priority.isArray());
    std::vector<std::string> got;
    for (const PlistValue& v : priority.asArray()) got.push_back(v.asString());
    EXPECT_EQ(got, *want.priority);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->initialNumber(), want.initial);
    EXPECT_EQ(value->intervalTime(), want.interval);
    EXPECT_EQ(value->maxValue(), want.max);
}

using Strings = std::vector<std::string>;

struct ParseCase {
    const char* name;
    const char* text;
    std::vector<Section> want;
};
// Failure output names the case instead of dumping its fields.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class VarnelConfigsParse : public VarnelConfigsTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(VarnelConfigsParse, StoresTheSectionsOfTheLines) {
    configs()->configParser(GetParam().text);
    for (const Section& s : GetParam().want) expectSection(configs(), s);
}

// As the cases show, fields three to five supply initial, interval and max by position, so extra=9
// and the tail are ignored. "-2kg" yields -2, while "3=4" and "abc" yield 0. A field without "="
// adds no priority value but keeps its position, as with "enable" in section d. Lines whose first
// field lacks exactly one "=" value are skipped, and so is the status line.
INSTANTIATE_TEST_SUITE_P(
    Texts, VarnelConfigsParse,
    ::testing::Values(
        ParseCase{"BuiltIn",
                  kVarnelConfigsBuiltInText,
                  {{"rhythm", Strings{"rhythm", "true"}, 1, 1, 0},
                   {"g6", Strings{"g6", "true"}, 1, 5, 0},
                   {"emailpopup", std::nullopt},
                   {"ratemepopup", std::nullopt},
                   {"v2featuredapp", std::nullopt}}},
        ParseCase{"SixthFieldAndTailIgnored",
                  "name=x;;;enable=true;;;initial=3;;;interval=2;;;max=5;;;extra=9;;;max=7\n",
                  {{"x", Strings{"x", "true"}, 3, 2, 5}}},
        ParseCase{"BadNumbersGiveZero",
                  "name=y;;;enable=true;;;initial=3=4;;;interval=abc;;;max=-2kg;;;\n",
                  {{"y", Strings{"y", "true"}, 0, 0, -2}}},
        ParseCase{"LastLineWithoutNewlineLost",
                  "name=a;;;enable=true;;;initial=1;;;\nname=b;;;enable=true;;;initial=1;;;",
                  {{"a", Strings{"a", "true"}, 1, 0, 0}, {"b", std::nullopt}}},
        ParseCase{"SingleLineYieldsNothing", "name=a;;;enable=true;;;initial=1;;;", {{"a", std::nullopt}}},
        ParseCase{"FieldNamesDoNotMatter", "a=rhythm;;;b=true;;;c=4;;;\n", {{"rhythm", Strings{"rhythm", "true"}, 4}}},
        ParseCase{"StatusLineSkipped",
                  "status=ok;;;\nname=emailpopup;;;enable=true;;;initial=2;;;interval=3;;;max=1;;;\n",
                  {{"ok", std::nullopt}, {"status", std::nullopt}, {"emailpopup", Strings{"emailpopup", "true"}, 2, 3, 1}}},
        ParseCase{"NameOnly", "name=solo;;;\n", {{"solo", Strings{"solo"}}}},
        ParseCase{"ErrorReplyYieldsNothing", "Error::0000002\n", {{"Error::0000002", std::nullopt}}},
        ParseCase{"LinesTheServerNeverSendsAreSkipped",
                  "name=a;;;enable=true;;;initial=1;;;\n"
                  "plain text\n"
                  "name;;;enable=true;;;initial=8;;;\n"
                  "name=b=c;;;enable=true;;;initial=8;;;\n"
                  "name=d;;;enable;;;initial=4;;;\n",
                  {{"a", Strings{"a", "true"}, 1},
                   {"plain text", std::nullopt},
                   {"b", std::nullopt},
                   {"c", std::nullopt},
                   {"d", Strings{"d"}, 4}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The second text replaces rhythm as a whole and adds more, while g6 from the first text survives.
TEST_F(VarnelConfigsTest, ALaterTextReplacesItsSectionsAndKeepsTheOthers) {
    configs()->configParser(kVarnelConfigsBuiltInText);
    configs()->configParser("name=rhythm;;;enable=false;;;initial=7;;;\nname=more;;;enable=true;;;\n");
    expectSection(configs(), {"rhythm", Strings{"rhythm", "false"}, 7, 0, 0});
    expectSection(configs(), {"g6", Strings{"g6", "true"}, 1, 5, 0});
    expectSection(configs(), {"more", Strings{"more", "true"}});
    // The two-argument lookup only finds a section's own name as the key, so asking rhythm for g6
    // gives null.
    EXPECT_EQ(configs()->getConfigValue("rhythm", "g6"), nullptr) << "a section's dictionary holds its own name only";
}

// The one-argument lookup stores the section's initial number in user defaults under the section
// name. It does so only for a known section that was asked for, so rhythm, which was never asked
// for, stays unset.
TEST_F(VarnelConfigsTest, StoresASectionsInitialNumberUnderItsName) {
    configs()->configParser(kVarnelConfigsBuiltInText);
    configs()->getConfigValue(std::string("g6"));
    configs()->getConfigValue(std::string("unknown"));
    EXPECT_EQ(defaults().integerForKey("g6"), 1);
    EXPECT_TRUE(defaults().objectForKey("unknown").isNull());
    EXPECT_TRUE(defaults().objectForKey("rhythm").isNull());
}

// --- against the server

const char* const kOtherReply = "status=ok;;;\nname=ratemepopup;;;enable=true;;;initial=1;;;interval=1;;;max=1;;;\n";
const char* const kGeneralConfig = "/varnelPlatform/v2getGeneralConfig.php";

// These constants give the expected states used by the fetch cases: present or absent, either from
// the reply or from the built-in text.
const Section kEmailKnown{"emailpopup", Strings{"emailpopup", "true"}, 2, 3, 1};
const Section kEmailUnknown{"emailpopup", std::nullopt};
const Section kRateMeKnown{"ratemepopup", Strings{"ratemepopup", "true"}, 1, 1, 1};
const Section kRhythmBuiltIn{"rhythm", Strings{"rhythm", "true"}, 1, 1, 0};
const Section kRhythmUnknown{"rhythm", std::nullopt};

struct FetchCase {
    const char* name;
    std::optional<std::string> cached;  // "result_from_link" before the launch
    // didResetBefore seeds kDefaultsDidReset as true before the launch, so the cases show whether
    // the fetch sets it, clears it or leaves it alone.
    bool didResetBefore;
    std::optional<FakeReply> reply;     // nullopt: the connection drops
    std::optional<std::string> wantCached;
    bool wantDidReset;
    const char* wantLog;  // a line the fetch writes, or nullptr
    std::vector<Section> want;
};
void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }

class VarnelConfigsFetch : public ConfigServerTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(VarnelConfigsFetch, RunsOnTheReplyTheCacheOrTheBuiltInText) {
    const FetchCase& c = GetParam();
    if (c.cached) defaults().setString(*c.cached, kDefaultsResultFromLink);
    if (c.didResetBefore) defaults().setBool(true, kDefaultsDidReset);
    // Without a reply, the next request to the script has its connection dropped, and only that
    // one request.
    if (c.reply) server.setScriptReply("v2getGeneralConfig.php", *c.reply);
    else server.failNext(kGeneralConfig, 1, FakeReply::drop());
    std::optional<ScopedHttpDeadline> deadline;
    // Only a dripping reply gets the half-second deadline, which ends it by timing out instead of
    // by completion.
    if (c.reply && c.reply->kind == FakeReply::Kind::Drip) deadline.emplace(0.5);

    LogCapture log;
    VarnelConfigs* configs = VarnelConfigs::sharedInstance();
    configs->downloadConfigsAsync("com.vararuzirod.cookies2");
    // Nothing is parsed before the reply's callback runs, which shows that downloadConfigsAsync
    // does not parse synchronously.
    EXPECT_TRUE(configs->getPriorityForSection("rhythm").isNull()) << "nothing before the callback";
    ASSERT_TRUE(settle());

    PlistValue cached = defaults().objectForKey(kDefaultsResultFromLink);
    // A missing key maps to nullopt, so "no cache" and "cached text" compare directly against
    // wantCached.
    EXPECT_EQ(cached.isNull() ? std::nullopt : std::optional<std::string>(cached.asString()), c.wantCached);
    EXPECT_EQ(defaults().boolForKey(kDefaultsDidReset), c.wantDidReset);
    if (c.wantLog) { EXPECT_TRUE(log.has(c.wantLog)) << c.wantLog; }
    for (const Section& s : c.want) expectSection(configs, s);
    EXPECT_EQ(requestsAfterALongWait(), 1u) << "one fetch per launch, never retried";
}

// As traced through the cases, a reply with sections that differs from the cache is cached and
// sets didReset. A reply equal to the cache logs "nothing change" and clears didReset. An HTTP 500
// body still counts as a reply. Empty, dropped, too large or never-ending replies keep the cache
// and leave didReset as it was. Without a usable cache, the built-in text is parsed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VarnelConfigsFetch,
    ::testing::Values(
        FetchCase{"ANewReplyIsCachedAndParsed", std::nullopt, false, FakeReply::text(kEmailPopupReply),
                  kEmailPopupReply, true, nullptr, {kEmailKnown, kRhythmUnknown}},
        FetchCase{"TheSameReplyChangesNothing", kEmailPopupReply, true, FakeReply::text(kEmailPopupReply),
                  kEmailPopupReply, false, "nothing change", {kEmailKnown}},
        FetchCase{"AnErrorReplyLeavesTheLaunchOnItsGoodCache", kEmailPopupReply, true,
                  FakeReply::text("Error::0000002\n"), kEmailPopupReply, true,
                  "VarnelConfigs: the reply holds no configuration; the cached one is kept",
                  {kEmailKnown, kRhythmUnknown}},
        FetchCase{"AnErrorReplyWithoutCacheUsesTheBuiltInText", std::nullopt, false,
                  FakeReply::text("Error::0000002\n"), std::nullopt, false,
                  "No Values Fetched we'll use the default", {kRhythmBuiltIn, kEmailUnknown}},
        // An older game cached any reply.
        FetchCase{"ACacheWithoutSectionsCountsAsNone", "Error::0000002\n", false, std::nullopt,
                  "Error::0000002\n", false, "No Values Fetched we'll use the default",
                  {kRhythmBuiltIn, kEmailUnknown}},
        FetchCase{"AReplyAsEmptyAsItsCacheUsesTheBuiltInText", "Error::0000002\n", true,
                  FakeReply::text("Error::0000002\n"), "Error::0000002\n", false, "nothing change",
                  {kRhythmBuiltIn, kEmailUnknown}},
        FetchCase{"AReplyPastTheSizeLimitFallsBackOnTheCache", kEmailPopupReply, true,
                  FakeHostile::randomText(HttpRequest::kDefaultMaxResponseBytes + 1), kEmailPopupReply, true, nullptr,
                  {kEmailKnown}},
        FetchCase{"ACacheTooLargeForAnyReplyIsDroppedForTheBuiltInText",
                  std::string(HttpRequest::kDefaultMaxResponseBytes + 1, 'x'), false, std::nullopt, std::nullopt,
                  false, "VarnelConfigs: the cached configuration is too large; it is dropped",
                  {kRhythmBuiltIn, kEmailUnknown}},
        FetchCase{"AnErrorStatusStillCountsAsAReply", kEmailPopupReply, false, FakeReply::text(kOtherReply, 500),
                  kOtherReply, true, nullptr, {kRateMeKnown, kEmailUnknown}},
        FetchCase{"AnEmptyReplyFallsBackOnTheCache", kEmailPopupReply, false, FakeReply::text(""), kEmailPopupReply,
                  false, nullptr, {kEmailKnown}},
        FetchCase{"AFailureFallsBackOnTheCache", kEmailPopupReply, true, std::nullopt, kEmailPopupReply, true, nullptr,
                  {kEmailKnown, kRhythmUnknown}},
        FetchCase{"AReplyThatNeverEndsFallsBackOnTheCacheAtItsDeadline", kEmailPopupReply, true,
                  FakeReply::drip(0.02), kEmailPopupReply, true, nullptr, {kEmailKnown, kRhythmUnknown}},
        FetchCase{"AFailureWithoutCacheUsesTheBuiltInText", std::nullopt, false, std::nullopt, std::nullopt, false,
                  "No Values Fetched we'll use the default", {kRhythmBuiltIn, kEmailUnknown}}),
    [](const ::testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

// The query carries exactly appName then uid, and the log line holds the full request URL with
// both.
TEST_F(ConfigServerTest, TheGeneralConfigurationAsksWithTheAppNameAndTheUserId) {
    LogCapture log;
    VarnelConfigs::sharedInstance()->downloadConfigsAsync("com.vararuzirod.cookies2");
    ASSERT_TRUE(settle());
    const std::string uid = vnUDID::defaultUdid()->getUdid();
    ASSERT_FALSE(uid.empty());
    std::vector<RecordedRequest> sent = server.requestsTo(kGeneralConfig);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].queryRaw, (FakeFieldList{{"appName", "com.vararuzirod.cookies2"}, {"uid", uid}}));
    EXPECT_TRUE(log.has(server.scriptURL("v2getGeneralConfig.php") + "?appName=com.vararuzirod.cookies2&uid=" + uid));
}

// The decoded query still holds exactly two fields, so the "&" and the space in the app name stay
// inside its value.
TEST_F(ConfigServerTest, AnAppNameCannotAddFieldsToTheRequest) {
    VarnelConfigs::sharedInstance()->downloadConfigsAsync("a&uid=forged b");
    ASSERT_TRUE(settle());
    std::vector<RecordedRequest> sent = server.requestsTo(kGeneralConfig);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, (FakeFieldList{{"appName", "a&uid=forged b"}, {"uid", vnUDID::defaultUdid()->getUdid()}}));
}

// The reply arrives only after the configuration is purged. The pump must still end idle, and a
// fresh instance must not show the late reply's sections.
TEST_F(ConfigServerTest, ForgettingTheConfigurationWhileItsRequestWaitsIsSafe) {
    server.setScriptReply("v2getGeneralConfig.php", FakeReply::stall());
    VarnelConfigs::sharedInstance()->downloadConfigsAsync("com.vararuzirod.cookies2");
    ASSERT_TRUE(server.waitForRequests(1));
    VarnelConfigs::purgeSharedInstance();
    server.releaseStalled();
    EXPECT_TRUE(pumpUntilIdle());
    EXPECT_TRUE(VarnelConfigs::sharedInstance()->getPriorityForSection("rhythm").isNull());
}

}  // namespace
