// Where the player's data and caches go: a named home keeps everything
// together; otherwise the XDG base directories decide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "foundation/AppPaths.h"

namespace {

// Sets (or unsets, with nullopt) environment variables and puts them back.
class EnvRestorer {
public:
    // Saves the variable's current value before changing it, so the destructor can put it back.
    // Setting the same name twice saves twice, and the second save holds the first new value.
    void set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvRestorer() {
        // Restores newest first, so a name set twice ends at the value saved first, which is the
        // value it had before this object touched it.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // Each entry is a variable name and its earlier value. nullopt means the variable was unset,
    // so restoring unsets it again.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// HOME points into the temporary folder, so the default paths land there and never touch the real
// home folder.
TEST(AppPaths, DataAndCachesFollowTheXdgFoldersUnlessAHomeIsNamed) {
    TempDir t("zc-paths");
    const std::string home = t.at("user");
    struct Case {
        const char* name;
        std::optional<std::string> appHome, dataHome, cacheHome;
        std::string wantHome, wantCaches;
    };
    // In the third case "data" is relative and "" is empty, and both fall back to the folders
    // under HOME, as in the first case. In the fourth case ZC_APP_HOME overrides both XDG
    // variables and holds the caches itself.
    const std::vector<Case> cases{
        {"defaults", std::nullopt, std::nullopt, std::nullopt, home + "/.local/share/ZuliCookie",
         home + "/.cache/ZuliCookie"},
        {"XDG folders", std::nullopt, t.at("data"), t.at("cache"), t.at("data") + "/ZuliCookie",
         t.at("cache") + "/ZuliCookie"},
        {"relative XDG folders are ignored", std::nullopt, "data", "", home + "/.local/share/ZuliCookie",
         home + "/.cache/ZuliCookie"},
        {"a named home holds its caches", t.at("app"), t.at("data"), t.at("cache"), t.at("app"),
         t.at("app") + "/Library/Caches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The restorer is created inside the loop body, so each case starts from the environment
        // the test began with and no case's variables carry into the next.
        EnvRestorer env;
        env.set("HOME", home);
        env.set("ZC_APP_HOME", c.appHome);
        env.set("XDG_DATA_HOME", c.dataHome);
        env.set("XDG_CACHE_HOME", c.cacheHome);
        EXPECT_EQ(ns::appHomePath(), c.wantHome);
        EXPECT_EQ(ns::cachesPath(), c.wantCaches);
        EXPECT_EQ(ns::preferencesPath(), c.wantHome + "/Library/Preferences");
        EXPECT_EQ(ns::documentsPath(), c.wantHome + "/Documents");
        // The caches folder sits under a fresh temporary folder, so it exists only if one of the
        // calls above creates it on disk.
        EXPECT_TRUE(std::filesystem::is_directory(c.wantCaches));
    }
}

}  // namespace
