// The persistent user id: where it comes from, that it stays, and the vendor
// identifier derived from a machine id file.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "RunLoopPump.h"
#include "TempDir.h"
#include "foundation/NSUserDefaults.h"
#include "services/vnErrorLog.h"
#include "services/vnUDID.h"

namespace {

// A usable machine id of 32 lower-case hex digits and a newline, which the tests below vary.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef\n";

bool isUpperUuid(const std::string& s) {
    // regex_match must cover the whole string, so lower-case digits or any extra characters fail.
    static const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(s, form);
}

class vnUDIDTest : public ::testing::Test {
protected:
    // Each test starts with no shared instance, no stored id, and a machine-id path in its own
    // directory where no file exists yet.
    void SetUp() override {
        vnUDID::purgeSharedInstance();
        NSUserDefaults::standardUserDefaults().removeObjectForKey(vnUDID::kDefaultsKey);
        vnUDID::setMachineIdPath(dir.at("machine-id"));
    }
    void TearDown() override {
        // Pending work runs before the shared instances are dropped.
        pumpUntilIdle();
        vnUDID::purgeSharedInstance();
        vnErrorLog::purgeSharedInstance();
        vnUDID::setMachineIdPath("");
        NSUserDefaults::standardUserDefaults().removeObjectForKey(vnUDID::kDefaultsKey);
    }
    // A new launch: the shared id and the defaults in memory are forgotten.
    std::string relaunch() {
        vnUDID::purgeSharedInstance();
        NSUserDefaults::resetStandardUserDefaults();
        // The id comes from a fresh instance, so comparing it with an earlier id shows it was read
        // back from storage.
        return vnUDID::defaultUdid()->getUdid();
    }

    TempDir dir{"zc-udid"};
};

TEST_F(vnUDIDTest, TheIdComesFromTheStoreElseTheVendorElseIsGenerated) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool machineId;
        enum { Stored, Vendor, Generated } from;
    };
    // A non-empty stored id wins, even when there is no machine id. An empty one counts as
    // missing. Next comes the vendor identifier, and a new id is generated only when both are
    // missing.
    const Case cases[] = {
        {"stored id wins over the vendor", std::string("11111111-2222-3333-4444-555555555555"), true, Case::Stored},
        {"stored id without a vendor", std::string("11111111-2222-3333-4444-555555555555"), false, Case::Stored},
        {"nothing stored", std::nullopt, true, Case::Vendor},
        {"an empty stored id is missing", std::string(""), true, Case::Vendor},
        {"no vendor identifier", std::nullopt, false, Case::Generated},
        {"empty and no vendor identifier", std::string(""), false, Case::Generated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vnUDID::purgeSharedInstance();
        // The previous case's file is removed first, so only this case's setting counts.
        std::filesystem::remove(dir.at("machine-id"));
        if (c.machineId) dir.write("machine-id", kMachineId);
        NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
        if (c.stored) defaults.setString(*c.stored, vnUDID::kDefaultsKey);
        else defaults.removeObjectForKey(vnUDID::kDefaultsKey);

        std::string id = vnUDID::defaultUdid()->getUdid();
        switch (c.from) {
            case Case::Stored: EXPECT_EQ(id, *c.stored); break;
            case Case::Vendor: EXPECT_EQ(id, vnUDID::vendorIdentifier().value_or("none")); break;
            case Case::Generated: EXPECT_TRUE(isUpperUuid(id)) << id; break;
        }
        // Written back on every creation.
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey(vnUDID::kDefaultsKey), id);
    }
}

TEST_F(vnUDIDTest, AGeneratedIdIsStoredAndReusedByLaterLaunches) {
    std::string first = vnUDID::defaultUdid()->getUdid();
    ASSERT_TRUE(isUpperUuid(first)) << first;
    EXPECT_EQ(relaunch(), first);
    // A machine id that turns up later does not change an id already given out.
    dir.write("machine-id", kMachineId);
    EXPECT_EQ(relaunch(), first);
}

TEST_F(vnUDIDTest, GeneratedIdsAreUpperCaseUuidsAndDiffer) {
    std::string a = vnUDID::generateUdid();
    std::string b = vnUDID::generateUdid();
    EXPECT_TRUE(isUpperUuid(a)) << a;
    EXPECT_TRUE(isUpperUuid(b)) << b;
    // Two calls in a row must give different ids.
    EXPECT_NE(a, b);
}

TEST_F(vnUDIDTest, TheVendorIdentifierIsAStableUuidThatHidesTheMachineId) {
    dir.write("machine-id", kMachineId);
    std::optional<std::string> id = vnUDID::vendorIdentifier();
    ASSERT_TRUE(id);
    EXPECT_TRUE(isUpperUuid(*id)) << *id;
    // Index 14 is the first character of the third group.
    EXPECT_EQ((*id)[14], '4');  // a version 4 form
    EXPECT_EQ(vnUDID::vendorIdentifier(), id);
    // The identifier must not show the start of the machine id.
    EXPECT_EQ(id->find("01234567"), std::string::npos);

    dir.write("machine-id", "fedcba9876543210fedcba9876543210\n");
    // A different machine id gives a different identifier.
    EXPECT_NE(vnUDID::vendorIdentifier(), id);
    // Upper-case digits name the same machine.
    dir.write("machine-id", "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(vnUDID::vendorIdentifier(), id);
}

TEST_F(vnUDIDTest, AnUnusableMachineIdGivesNoVendorIdentifier) {
    // The contents are: no file, empty, too short, a non-hex digit, too long, all zeros, and a
    // word.
    const std::optional<std::string> contents[] = {
        std::nullopt,  // no file
        std::string(""),
        std::string("0123456789abcdef\n"),
        std::string("0123456789abcdef0123456789abcdeg\n"),
        std::string("0123456789abcdef0123456789abcdef00\n"),
        std::string("00000000000000000000000000000000\n"),
        std::string("uninitialized\n"),
    };
    for (const auto& text : contents) {
        SCOPED_TRACE(text.value_or("(no file)"));
        // The file is removed each time, so the no-file case really has none.
        std::filesystem::remove(dir.at("machine-id"));
        if (text) dir.write("machine-id", *text);
        EXPECT_EQ(vnUDID::vendorIdentifier(), std::nullopt);
    }
}

TEST_F(vnUDIDTest, ThreadsAskingAtOnceGetOneInstance) {
    std::vector<vnUDID*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Eight threads call defaultUdid together, and all must get the same pointer, so the instance
    // is created only once.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = vnUDID::defaultUdid(); });
    for (auto& t : threads) t.join();
    for (vnUDID* u : seen) EXPECT_EQ(u, seen[0]);
}

}  // namespace
