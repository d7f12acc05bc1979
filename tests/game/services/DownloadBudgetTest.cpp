// The ledger of what unfinished package downloads brought in: what a package
// counts and takes away is its own, whatever else lies in the folder or the
// ledger says.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "FileBytes.h"
#include "TempDir.h"
#include "foundation/PlistValue.h"
#include "services/DownloadBudget.h"

namespace fs = std::filesystem;

namespace {

class DownloadBudgetTest : public ::testing::Test {
protected:
    std::string asset(const std::string& name = "") const {
        return home.at("Asset" + (name.empty() ? "" : "/" + name));
    }
    std::string ledgerPath() const { return home.at("Plist/Unfinished.plist"); }
    static constexpr uint64_t kBlock = ZipExtractor::kDiskBlock;
    static constexpr uint64_t kLimit = 64 * kBlock;
    DownloadBudget budget(const std::string& key, uint64_t limit = kLimit) const {
        return DownloadBudget(asset(), ledgerPath(), key, limit);
    }
    PlistValue ledger() const { return PlistValue::readFile(ledgerPath()); }
    static std::set<std::string> entries(const PlistValue& ledger, const std::string& key) {
        std::set<std::string> found;
        for (const PlistValue& v : ledger[key].asArray()) found.insert(v.asString());
        return found;
    }

    TempDir home{"zc-budget"};
};

TEST_F(DownloadBudgetTest, APackageClaimsWhatItBroughtAndWhatItTookFromAnotherUnfinishedOne) {
    home.write("Asset/installed.png", "installed");  // another package's, complete
    home.write("Asset/q.png", "qq");
    DownloadBudget q = budget("q");
    q.landed({kBlock, {"q.png"}, {"q.png"}});

    home.write("Asset/p.png", "ppp");
    home.write("Asset/Sub/p2.png", std::string(5000, 'p'));
    home.write("Asset/Sub/empty.png", "");
    DownloadBudget p = budget("p");
    EXPECT_EQ(p.room(), kLimit);
    p.landed({7 * kBlock,
              {"p.png", "Sub/p2.png", "Sub/empty.png", "q.png", "installed.png"},
              {"p.png", "Sub/", "Sub/p2.png", "Sub/empty.png"}});
    EXPECT_EQ(p.room(), kLimit - 7 * kBlock);
    EXPECT_EQ(entries(ledger(), "p"), (std::set<std::string>{"p.png", "Sub/", "Sub/p2.png", "Sub/empty.png", "q.png"}));
    EXPECT_TRUE(entries(ledger(), "q").empty()) << "q.png now holds p's bytes";

    // A later try counts what is still there as the disk pays for it: the
    // folder a block, 5000 bytes two, the empty file and two bytes one each.
    fs::remove(asset("p.png"));
    EXPECT_EQ(budget("p").room(), kLimit - 5 * kBlock);

    budget("p").discard();
    EXPECT_EQ(readFileText(asset("installed.png")), "installed");
    EXPECT_FALSE(fs::exists(asset("q.png")));
    EXPECT_FALSE(fs::exists(asset("Sub")));
    EXPECT_FALSE(fs::exists(ledgerPath())) << "an empty ledger is no file";
}

TEST_F(DownloadBudgetTest, ALedgerThatNamesPathsOutsideTheFolderIsNotFollowed) {
    home.write("outside.txt", "keep");
    home.write("Asset/mine.png", "mine");
    PlistValue forged = PlistValue::Dict{};
    forged.set("p", PlistValue::Array{"../outside.txt", home.at("outside.txt"), "Asset/../../outside.txt", "",
                                      "mine.png", PlistValue(int64_t(7))});
    home.write("Plist/Unfinished.plist", forged.toXML());
    EXPECT_EQ(budget("p").room(), kLimit - kBlock);
    budget("p").discard();
    EXPECT_EQ(readFileText(home.at("outside.txt")), "keep");
    EXPECT_FALSE(fs::exists(asset("mine.png")));

    // Not a property list at all: nothing is counted and nothing breaks.
    home.write("Plist/Unfinished.plist", "garbage");
    EXPECT_EQ(budget("p").room(), kLimit);
    budget("p").finished();
}

}  // namespace
