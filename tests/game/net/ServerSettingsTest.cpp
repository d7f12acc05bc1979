// Where the platform server's address comes from: the environment first, then
// the user default, then the built-in address that never resolves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "ScopedEnv.h"
#include "foundation/NSUserDefaults.h"
#include "net/ServerSettings.h"

namespace {

// One row of the table: a missing optional means that source is not set at all, while an empty
// string sets it empty; base is what both baseURL and the script prefix must start from.
struct ServerSettingCase {
    std::string name;
    std::optional<std::string> environment;
    std::optional<std::string> userDefault;
    std::string base;
};
// Lets gtest print just the row's name when a case fails, instead of the struct's raw bytes.
void PrintTo(const ServerSettingCase& c, std::ostream* os) { *os << c.name; }

class ServerSettingsTest : public ::testing::TestWithParam<ServerSettingCase> {
protected:
    // Removes the stored default after each row so one row's value cannot reach the next row
    // through the shared standard defaults.
    void TearDown() override {
        NSUserDefaults::standardUserDefaults().removeObjectForKey(ServerSettings::kUserDefaultsKey);
    }
    // Built with nullopt so each row begins with the variable absent until the test body sets it.
    ScopedEnv url{ServerSettings::kEnvironmentVariable, std::nullopt};
};

TEST_P(ServerSettingsTest, TheBaseAddressComesFromTheFirstSourceThatHoldsOne) {
    const ServerSettingCase& c = GetParam();
    // nullopt keeps the variable absent; "" sets it empty, which EmptyEnvironmentIsUnset expects
    // to be ignored in favour of the default.
    url.set(c.environment);
    if (c.userDefault) {
        NSUserDefaults::standardUserDefaults().setString(*c.userDefault, ServerSettings::kUserDefaultsKey);
    } else {
        NSUserDefaults::standardUserDefaults().removeObjectForKey(ServerSettings::kUserDefaultsKey);
    }
    EXPECT_EQ(ServerSettings::baseURL(), c.base);
    EXPECT_EQ(ServerSettings::scriptURL("logEvent.php"), c.base + "/varnelPlatform/logEvent.php");
}

// The last argument names each case after its row, so row names must be unique and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Sources, ServerSettingsTest, ::testing::Values(
    ServerSettingCase{"NothingSetIsTheInvalidHost", std::nullopt, std::nullopt, "http://platform.zc.invalid"},
    ServerSettingCase{"UserDefault", std::nullopt, "http://10.0.0.2:8080", "http://10.0.0.2:8080"},
    ServerSettingCase{"EnvironmentBeatsUserDefault", "http://127.0.0.1:9", "http://10.0.0.2:8080", "http://127.0.0.1:9"},
    ServerSettingCase{"EmptyEnvironmentIsUnset", "", "http://10.0.0.2:8080", "http://10.0.0.2:8080"},
    ServerSettingCase{"EmptyUserDefaultIsUnset", std::nullopt, "", "http://platform.zc.invalid"},
    ServerSettingCase{"TrailingSlashesDropped", "http://127.0.0.1:9//", std::nullopt, "http://127.0.0.1:9"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
