// The remote configuration: how reply texts become sections, and what a
// launch runs on when the server answers, fails or was never reached.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "services/ConfigValue.h"
#include "services/VarnelConfigs.h"

namespace {

class VarnelConfigsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setAppHomePath(home.str());
        NSUserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        VarnelConfigs::purgeSharedInstance();
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath("");
    }
    static VarnelConfigs* configs() { return VarnelConfigs::sharedInstance(); }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    TempDir home;
};

struct Section {
    std::string name;
    std::optional<std::vector<std::string>> priority;  // nullopt: unknown section
    int initial = 0, interval = 0, max = 0;
};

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
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class VarnelConfigsParse : public VarnelConfigsTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(VarnelConfigsParse, StoresTheSectionsOfTheLines) {
    configs()->configParser(GetParam().text);
    for (const Section& s : GetParam().want) expectSection(configs(), s);
}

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

TEST_F(VarnelConfigsTest, ALaterTextReplacesItsSectionsAndKeepsTheOthers) {
    configs()->configParser(kVarnelConfigsBuiltInText);
    configs()->configParser("name=rhythm;;;enable=false;;;initial=7;;;\nname=more;;;enable=true;;;\n");
    expectSection(configs(), {"rhythm", Strings{"rhythm", "false"}, 7, 0, 0});
    expectSection(configs(), {"g6", Strings{"g6", "true"}, 1, 5, 0});
    expectSection(configs(), {"more", Strings{"more", "true"}});
    EXPECT_EQ(configs()->getConfigValue("rhythm", "g6"), nullptr) << "a section's dictionary holds its own name only";
}

TEST_F(VarnelConfigsTest, StoresASectionsInitialNumberUnderItsName) {
    configs()->configParser(kVarnelConfigsBuiltInText);
    configs()->getConfigValue(std::string("g6"));
    configs()->getConfigValue(std::string("unknown"));
    EXPECT_EQ(defaults().integerForKey("g6"), 1);
    EXPECT_TRUE(defaults().objectForKey("unknown").isNull());
    EXPECT_TRUE(defaults().objectForKey("rhythm").isNull());
}

}  // namespace
