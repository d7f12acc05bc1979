// The game configuration: reply texts into data keys and values.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>

#include "ConfigServerTestSupport.h"
#include "LogCapture.h"
#include "ScopedHttpDeadline.h"
#include "services/GameConfigParser.h"

namespace {

using Entries = std::map<std::string, std::string>;

// Each case pairs a reply text with the key/value pairs it should parse into. The pairs are
// compared as a std::map, so the dictionary's order does not matter.
struct GameConfigCase {
    const char* name;
    const char* text;
    std::optional<Entries> want;  // nullopt: not a valid reply
};
// gtest prints the case's name in failure messages instead of the struct's raw bytes.
void PrintTo(const GameConfigCase& c, std::ostream* os) { *os << c.name; }

class GameConfigParse : public ::testing::TestWithParam<GameConfigCase> {};

TEST_P(GameConfigParse, TurnsTheDataLinesIntoADictionary) {
    // Held for the whole parse, so whatever the parser logs is captured here and not printed.
    LogCapture log;
    PlistValue got = GameConfigParser::parseResponseString(GetParam().text);
    if (!GetParam().want) {
        EXPECT_TRUE(got.isNull());
        return;
    }
    ASSERT_TRUE(got.isDict());
    Entries entries;
    for (const auto& [key, value] : got.asDict()) {
        // Every value must be a string. The map is then compared as a whole with the expected
        // pairs.
        EXPECT_TRUE(value.isString()) << key;
        entries[key] = value.asString();
    }
    EXPECT_EQ(entries, *GetParam().want);
}

// The expected results, traced from the texts: a status line alone yields one pair with an empty
// key and value. Spaces and tabs around "status" and "ok" are accepted. "dataValue=a=b" keeps only
// "a". A repeated key takes the later value. A line with only dataKey=j reuses the previous value
// "1". A final "dataValue=v" without ";;;" is not read, so k gets "". An error text, a leading
// blank line or an empty text gives null. The last argument makes each case's name its test name.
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

TEST(GameConfigParserLog, ALongReplyIsLoggedOnceAndOnlyItsBeginning) {
    std::string text = "status=ok;;;\n";
    // 20000 lines of about 30 bytes each make a reply of roughly 600 KB. It must still parse into
    // 20000 keys and produce a single log line shorter than 400 characters.
    for (int i = 0; i < 20000; ++i) text += "dataKey=k" + std::to_string(i) + ";;;dataValue=v;;;\n";
    LogCapture log;
    PlistValue got = GameConfigParser::parseResponseString(text);
    ASSERT_TRUE(got.isDict());
    EXPECT_EQ(got.asDict().size(), 20000u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_LT(log.lines[0].size(), 400u);
}

// --- against the server

const char* const kGameConfig = "/varnelPlatform/getGameConfig.php";

TEST_F(ConfigServerTest, EachReplyReplacesTheDictionaryAndAFailureKeepsIt) {
    // The drip step sends a little every 0.02 s and never finishes, so only this 2-second deadline
    // ends that request.
    ScopedHttpDeadline deadline(2.0);
    GameConfigParser* parser = GameConfigParser::sharedInstance();
    EXPECT_TRUE(parser->reponseDictionary().isNull());
    struct Step {
        std::optional<FakeReply> reply;  // nullopt: the connection drops
        std::optional<Entries> want;
        bool wantFailureLine;
    } steps[] = {
        {FakeReply::text("status=ok;;;\nappName=x;;;dataKey=k;;;dataValue=v;;;\n"), Entries{{"k", "v"}}, false},
        {std::nullopt, Entries{{"k", "v"}}, true},
        {FakeReply::drip(0.02), Entries{{"k", "v"}}, true},  // a reply that never ends, cut at its deadline
        {FakeReply::text("status=ok;;;\ndataKey=j;;;dataValue=w;;;\n", 503), Entries{{"j", "w"}}, false},
        {FakeReply::text("Error::0000001\n"), std::nullopt, false},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        // A scripted reply answers every later request. failNext makes only the next request to
        // the path drop its connection.
        if (step.reply) server.setScriptReply("getGameConfig.php", *step.reply);
        else server.failNext(kGameConfig, 1, FakeReply::drop());
        LogCapture log;
        parser->downloadConfigFromServer();
        // settle() waits until neither config client is loading, so the dictionary is read only
        // after the callback has run.
        ASSERT_TRUE(settle());
        EXPECT_EQ(log.has("No Values Fetched we'll use the default"), step.wantFailureLine);
        // Traced through the steps: the drop and the cut drip keep k=v and log the failure line.
        // The 503 reply still has a valid body and replaces the dictionary with j=w without the
        // line. The error text leaves the dictionary null.
        const PlistValue& got = parser->reponseDictionary();
        if (!step.want) {
            EXPECT_TRUE(got.isNull());
            continue;
        }
        Entries entries;
        for (const auto& [key, value] : got.asDict()) entries[key] = value.asString();
        EXPECT_EQ(entries, *step.want);
    }
    // std::size(steps) is 5: exactly one request per step, even after the clock has moved 60 s.
    EXPECT_EQ(requestsAfterALongWait(), std::size(steps)) << "a failure is not sent again";
    for (const RecordedRequest& r : server.requestsTo(kGameConfig)) {
        EXPECT_EQ(r.method, "GET");
        // The query carries appName alone, with the fixed bundle identifier.
        EXPECT_EQ(r.queryRaw, (FakeFieldList{{"appName", "com.vararuzirod.cookies2"}})) << "no user id";
    }
}

TEST_F(ConfigServerTest, TheGameConfigurationMayBeAskedForFromAWorkerThread) {
    server.setScriptReply("getGameConfig.php", FakeReply::text("status=ok;;;\ndataKey=k;;;dataValue=v;;;\n"));
    GameConfigParser* parser = GameConfigParser::sharedInstance();
    // The parser was created on the main thread at the line above, so the worker's
    // sharedInstance() returns that same object. Its reply is delivered once the main loop is
    // pumped after join.
    std::thread worker([] { GameConfigParser::sharedInstance()->downloadConfigFromServer(); });
    worker.join();
    ASSERT_TRUE(settle());
    EXPECT_EQ(parser->reponseDictionary()["k"].asString(), "v");
}

TEST_F(ConfigServerTest, ForgettingTheGameConfigurationWhileItsRequestWaitsIsSafe) {
    server.setScriptReply("getGameConfig.php", FakeReply::stall());
    GameConfigParser::sharedInstance()->downloadConfigFromServer();
    // Waiting until the server holds the request makes sure the purge happens while the request is
    // still in flight, not before it was sent.
    ASSERT_TRUE(server.waitForRequests(1));
    GameConfigParser::purgeSharedInstance();
    server.releaseStalled();
    EXPECT_TRUE(pumpUntilIdle());
    // The new shared instance is empty, so the stalled reply released after the purge landed in
    // neither parser.
    EXPECT_TRUE(GameConfigParser::sharedInstance()->reponseDictionary().isNull());
}

}  // namespace
