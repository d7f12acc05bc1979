// Localized texts: the preferred language's table first, then English, then
// the given value, then the key itself; no table name means "Localizable".
#include <gtest/gtest.h>

#include "TempDir.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/NSBundle.h"

namespace {

// Builds the text of a plist-XML strings table with one key and string per pair. Keys and values
// are pasted in unescaped, so they must contain no markup characters.
std::string stringsFile(std::initializer_list<std::pair<const char*, const char*>> entries) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (auto [k, v] : entries) xml += std::string("<key>") + k + "</key><string>" + v + "</string>\n";
    return xml + "</dict>\n</plist>\n";
}

TEST(LocalizedString, LooksUpThePreferredLanguageThenEnglishThenTheKey) {
    TempDir bundle("zc-strings");
    bundle.write("en.lproj/Localizable.strings", stringsFile({{"Back", "Back"}, {"letsEat", "letsEat"}}));
    // The Chinese table lacks "Back", so that lookup has to fall through to the English table.
    bundle.write("zh-Hans.lproj/Localizable.strings", stringsFile({{"letsEat", "nextCompact"}}));
    bundle.write("en.lproj/Other.strings", stringsFile({{"Back", "Return"}}));
    // Points the main bundle at the temporary folder until the path is reset at the end of the
    // test, so later tests do not read these tables.
    ns::setBundlePath(bundle.str());

    struct Case {
        const char* language;
        const char* key;
        const char* value;
        const char* table;
        const char* want;
    } cases[] = {
        {"zh-Hans", "letsEat", "", "", "nextCompact"},
        {"zh-Hans", "Back", "", "", "Back"},
        {"zh-Hans", "letsEat", "", "Localizable", "nextCompact"},
        {"en", "letsEat", "", "", "letsEat"},
        {"fr", "letsEat", "", "", "letsEat"},
        {"en", "Missing", "", "", "Missing"},
        {"en", "Missing", "Fallback", "", "Fallback"},
        {"en", "Back", "", "Other", "Return"},
        {"en", "", "v", "", "v"},
    };
    for (const Case& c : cases) {
        DeviceProfile profile = DeviceProfile::current();
        profile.preferredLanguage = c.language;
        // The changed language holds only for one pass of the loop, so each case sets its own.
        ScopedDeviceProfile scoped(profile);
        EXPECT_EQ(NSBundle::mainBundle().localizedStringForKey(c.key, c.value, c.table), c.want)
            << c.language << " " << c.key << " [" << c.table << "]";
    }
    ns::setBundlePath("");
}

}  // namespace
