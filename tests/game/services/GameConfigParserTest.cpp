// The game configuration: reply texts into data keys and values.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "LogCapture.h"
#include "services/GameConfigParser.h"

namespace {

using Entries = std::map<std::string, std::string>;

struct GameConfigCase {
    const char* name;
    const char* text;
    std::optional<Entries> want;  // nullopt: not a valid reply
};
void PrintTo(const GameConfigCase& c, std::ostream* os) { *os << c.name; }

class GameConfigParse : public ::testing::TestWithParam<GameConfigCase> {};

TEST_P(GameConfigParse, TurnsTheDataLinesIntoADictionary) {
    LogCapture log;
    PlistValue got = GameConfigParser::parseResponseString(GetParam().text);
    if (!GetParam().want) {
        EXPECT_TRUE(got.isNull());
        return;
    }
    ASSERT_TRUE(got.isDict());
    Entries entries;
    for (const auto& [key, value] : got.asDict()) {
        EXPECT_TRUE(value.isString()) << key;
        entries[key] = value.asString();
    }
    EXPECT_EQ(entries, *GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GameConfigParse,
    ::testing::Values(
        GameConfigCase{"StatusAlone", "status=ok;;;\n", Entries{{"", ""}}},
        GameConfigCase{"StatusWithSpacesAndTabs", " status = \tok ;;;\nappName=z;;;dataKey=k;;;dataValue=v;;;\n",
                       Entries{{"k", "v"}}},
        GameConfigCase{"ValueCutAtAFurtherEquals", "status=ok;;;\ndataKey=k;;;dataValue=a=b;;;\n",
                       Entries{{"k", "a"}}},
        GameConfigCase{"LaterLineWins", "status=ok;;;\ndataKey=k;;;dataValue=1;;;\ndataKey=k;;;dataValue=2;;;",
                       Entries{{"k", "2"}}},
        GameConfigCase{"KeyAndValueCarryOver", "status=ok;;;\ndataKey=k;;;dataValue=1;;;\ndataKey=j;;;\n",
                       Entries{{"k", "1"}, {"j", "1"}}},
        GameConfigCase{"PieceAfterTheLastSeparatorUnread", "status=ok;;;\ndataKey=k;;;dataValue=v",
                       Entries{{"k", ""}}},
        GameConfigCase{"FieldWithoutEqualsSkipped", "status=ok;;;\nbogus;;;dataKey=k;;;dataValue=v;;;\n",
                       Entries{{"k", "v"}}},
        GameConfigCase{"ErrorText", "Error::0000001\ndataKey=k;;;dataValue=v;;;\n", std::nullopt},
        GameConfigCase{"StatusNotOnTheFirstLine", "\nstatus=ok;;;\n", std::nullopt},
        GameConfigCase{"EmptyText", "", std::nullopt}),
    [](const ::testing::TestParamInfo<GameConfigCase>& info) { return std::string(info.param.name); });

}  // namespace
