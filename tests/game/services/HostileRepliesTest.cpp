// The platform clients against replies that would swamp a client keeping
// whatever it is sent: the clients carry on, the process holds little more
// than usual, and neither the preferences nor the log take the reply in.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "ConfigServerTestSupport.h"
#include "LogCapture.h"
#include "ProcessMemory.h"
#include "services/vnEventLogs.h"

namespace {

// One mebibyte is 1 << 20 = 1 048 576 bytes; the limits below are multiples of it.
constexpr uint64_t kReplyMiB = 1 << 20;

struct HostileCase {
    const char* name;
    FakeReply reply;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Combines the config server fixture with a parameter, so every hostile reply runs through the
// same body.
class HostileReplies : public ConfigServerTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    void TearDown() override {
        // The event log is purged before the base TearDown purges the config clients and stops the
        // server.
        vnEventLogs::purgeSharedInstance();
        ConfigServerTest::TearDown();
    }
};

TEST_P(HostileReplies, LeaveTheClientsRunningOnLittleMemoryWithNothingCachedOrLoggedInBulk) {
    const HostileCase& c = GetParam();
    // All three scripts get the same reply, so the general config, game config and event log
    // clients each receive it.
    for (const char* script : {"v2getGeneralConfig.php", "getGameConfig.php", "logEvent.php"})
        server.setScriptReply(script, c.reply);
    // The cached e-mail pop-up reply is stored and flushed before any request. The checks below
    // show the hostile reply neither replaced it nor grew the defaults file.
    defaults().setString(kEmailPopupReply, kDefaultsResultFromLink);
    defaults().synchronize();
    LogCapture log;
    // Watching starts after setup, so growth() covers only the downloads. If the memory cannot be
    // measured, the test stops here.
    PeakMemoryWatch memory;
    ASSERT_TRUE(memory.usable());

    VarnelConfigs::sharedInstance()->downloadConfigsAsync("com.vararuzirod.cookies2");
    GameConfigParser::sharedInstance()->downloadConfigFromServer();
    vnEventLogs* events = vnEventLogs::sharedInstance();
    events->logEvent("hostile", "1");
    ASSERT_TRUE(settle());
    // settle() covers only the two config clients. The event log is waited for separately, until
    // it has no request under way and is not saving.
    ASSERT_TRUE(pumpUntil([events] { return events->requestsUnderWay() == 0 && !events->isSaving(); }));
    pumpUntilIdle();

    // The bound, 32 MiB, is below both the 50 MiB text and the 1 GiB that the gzip bomb expands
    // to.
    EXPECT_LT(memory.growth(), 32 * kReplyMiB);
    size_t logged = 0;
    for (const std::string& line : log.lines) logged += line.size();
    EXPECT_LT(logged, 8u * 1024) << "the log took the reply in";
    EXPECT_EQ(defaults().objectForKey(kDefaultsResultFromLink).asString(), kEmailPopupReply);
    defaults().synchronize();
    // After one more synchronize, the defaults file must stay under 16 KiB.
    EXPECT_LT(std::filesystem::file_size(NSUserDefaults::filePath()), 16u * 1024);
    ConfigValue* email = VarnelConfigs::sharedInstance()->getConfigValue("emailpopup", "emailpopup");
    EXPECT_NE(email, nullptr) << "a refused or empty reply leaves the game on its cached configuration";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReplies,
    ::testing::Values(HostileCase{"FiftyMegabytesOfText", FakeHostile::randomText(50 * kReplyMiB)},
                      HostileCase{"GzipBombOfOneGigabyte", FakeHostile::gzipBomb(1024 * kReplyMiB)},
                      HostileCase{"JunkJustUnderTheLimit", FakeHostile::randomText(500 * 1024)}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
