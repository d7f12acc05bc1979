// The asset plist generators: the "hires"/"lowres" catalogue with its size
// report, the refresh of a catalogue from a folder, and the "Assets"
// dictionary of files by name.
#include <gtest/gtest.h>

#include "AssetManagerTestSupport.h"
#include "AssetPlistGenerator.h"
#include "vnAssetPlistGenerator.h"

using namespace assetfx;

namespace {

// Each test gets fresh AssetFolders, whose bundle and documents folders the generators read and
// write, and a log capture; alerts gathers every (title, message) pair raised by a generator made
// through generator(), whose callback captures this.
class AssetPlistGeneratorTest : public ::testing::Test {
protected:
    vnAssetPlistGenerator generator() {
        return vnAssetPlistGenerator(
            [this](const std::string& title, const std::string& message) { alerts.emplace_back(title, message); });
    }
    // Files of exact byte counts make the report's kilobyte figures exact: bytes(1024) reads as
    // 1.00.
    static std::string bytes(size_t n) { return std::string(n, 'x'); }
    static PlistValue entry(std::initializer_list<std::pair<const char*, const char*>> fields) {
        PlistValue e(PlistValue::Dict{});
        for (const auto& [k, v] : fields) e.set(k, v);
        return e;
    }

    AssetFolders folders;
    LogCapture quiet;  // the generators log every step
    std::vector<std::pair<std::string, std::string>> alerts;
};

}  // namespace

// Sizes in the report are bytes over 1024: PNG hires 2048 and 3072 give 2.00 and 3.00, so 5.00,
// and lowres 1024 and 512 give 1.50. JPG adds 0.00 and 4.00, so the grand totals are 5.00 and
// 5.50.
TEST_F(AssetPlistGeneratorTest, CataloguesTheBundleByTypeWithASizeReport) {
    folders.touchBundle("a.png", bytes(1024));
    folders.touchBundle("a@2x.png", bytes(2048));
    folders.touchBundle("b.png", bytes(512));
    folders.touchBundle("c@2x.png", bytes(3072));
    folders.touchBundle("d.jpg", bytes(4096));
    folders.touchBundle("notes.txt", bytes(10));

    vnAssetPlistGenerator gen = generator();
    ASSERT_TRUE(gen.generatePlistForResourceType({"png", "jpg", "plist"}, "@2x", "res"));

    // A "@2x" file fills hires and a plain one fills lowres under the shared base; a PNG base with
    // only one form gets an empty string for the other, while the JPG entry has only lowres.
    // notes.txt is of no requested type and is left out.
    PlistValue expected(PlistValue::Dict{
        {"a", entry({{"hires", "a@2x.png"}, {"lowres", "a.png"}})},
        {"b", entry({{"hires", ""}, {"lowres", "b.png"}})},
        {"c", entry({{"hires", "c@2x.png"}, {"lowres", ""}})},
        {"d", entry({{"lowres", "d.jpg"}})},
    });
    EXPECT_EQ(gen.catalogue(), expected);

    // Each type reports its own entries once; a type without files has no section.
    EXPECT_EQ(gen.report(),
              "ALL RESOURCES\tHI-RES(kb)\tLOW-RES(kb)\n"
              "\nPNG\n"
              "a\t2.00\t1.00\n"
              "b\t\t0.50\n"
              "c\t3.00\n"
              "[SUBTOTAL]\t5.00\t1.50\n"
              "\nJPG\n"
              "d\t0.00\t4.00\n"
              "[SUBTOTAL]\t0.00\t4.00\n"
              "[*GRAND TOTAL*]\t5.00\t5.50");

    // The catalogue is written as res.plist into both xcelGenerator and plistGenerator under
    // documents, and the report text goes to res.xls beside the first copy.
    fs::path excel = folders.documents() / "xcelGenerator";
    fs::path plists = folders.documents() / "plistGenerator";
    EXPECT_EQ(PlistValue::readFile((excel / "res.plist").string()), expected);
    EXPECT_EQ(PlistValue::readFile((plists / "res.plist").string()), expected);
    std::ifstream xls(excel / "res.xls");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(xls), {}), gen.report());

    ASSERT_EQ(alerts.size(), 2u);  // png and jpg
    for (const auto& [title, message] : alerts) {
        EXPECT_EQ(title, "res.plist Created");
        EXPECT_EQ(message, "GET YOUR plist HERE:\n" + (plists / "res.plist").string());
    }
}

// When two requested types share a base name, the later type's entry replaces the whole entry:
// icon.plist leaves only a lowres field, with no empty hires.
TEST_F(AssetPlistGeneratorTest, ALaterTypeReplacesAnEntryOfTheSameBase) {
    folders.touchBundle("icon.png");
    folders.touchBundle("icon.plist");
    vnAssetPlistGenerator gen = generator();
    ASSERT_TRUE(gen.generatePlistForResourceType({"png", "plist"}, "@2x", "res"));
    EXPECT_EQ(gen.catalogue()["icon"], entry({{"lowres", "icon.plist"}}));
}

TEST_F(AssetPlistGeneratorTest, RefreshesACatalogueFromAFolder) {
    PlistValue current(PlistValue::Dict{
        {"x", entry({{"hires", ""}, {"lowres", "x.png"}})},
        {"y", entry({{"hires", "y@2x.png"}, {"lowres", "y.png"}})},
        {"v", entry({{"hires", ""}, {"lowres", "v.png"}})},
        {"w", entry({{"hires", ""}, {"lowres", "w@2x.png"}})},
        {"u", entry({{"hires", "u@2x.png"}, {"lowres", "u.png"}})},
        {"z", entry({{"hires", "z-hd.png"}, {"lowres", ""}})},
    });
    current.writeFile((folders.bundle / "cat.plist").string());
    fs::path folder = folders.root / "art";
    for (const char* f : {"x@2x.png", "x.png", "y-hd.png", "y.png", "v-hd.png", "w.png", "z-hd.png"})
        writeBytes(folder / f, "x");

    ASSERT_TRUE(generator().createNewPlistFromPath(folder.string(), "cat"));
    PlistValue refreshed = PlistValue::readFile((folder / "AAAAA.plist").string());
    EXPECT_EQ(refreshed["x"], entry({{"hires", "x@2x.png"}, {"lowres", "x.png"}}));
    EXPECT_EQ(refreshed["y"], entry({{"hires", "y-hd.png"}, {"lowres", "y.png"}}));
    EXPECT_EQ(refreshed["v"], entry({{"hires", "v-hd.png"}, {"lowres", "v.png"}}));  // the file that is there
    EXPECT_EQ(refreshed["w"], entry({{"hires", "w@2x.png"}, {"lowres", "w.png"}}));
    EXPECT_EQ(refreshed["u"], current["u"]);  // nothing in the folder: unchanged
    EXPECT_EQ(refreshed["z"], current["z"]);
}

// A catalogue name with no readable file still succeeds, writing an empty dictionary and logging
// the name.
TEST_F(AssetPlistGeneratorTest, RefreshingAMissingCatalogueWritesAnEmptyOne) {
    fs::create_directories(folders.root / "art");
    LogCapture log;
    ASSERT_TRUE(generator().createNewPlistFromPath((folders.root / "art").string(), "missing"));
    EXPECT_EQ(PlistValue::readFile((folders.root / "art" / "AAAAA.plist").string()), PlistValue(PlistValue::Dict{}));
    EXPECT_TRUE(log.contains("no readable catalogue \"missing\""));
}

// extensionFromFileName keeps everything after the first dot, so a leading dot yields the rest of
// the name and no dot yields an empty string.
TEST_F(AssetPlistGeneratorTest, SplitsNamesIntoKeyExtensionAndTag) {
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {{"a.pvr.ccz", "pvr.ccz"}, {"noext", ""}, {"bell@hd.mp3", "mp3"}, {".hidden", "hidden"}};
    for (const Case& c : cases) EXPECT_EQ(AssetPlistGenerator::extensionFromFileName(c.name), c.extension) << c.name;

    // Keys are base names before any '@', and the tag after it sets one device flag: none gives
    // iphonesd, hd iphonehd, and ipadhd and ipadsd their own. Files of one key in any folder
    // merge, with the first file's type and extension kept, as bell keeps mp3.
    AssetPlistGenerator gen;
    PlistValue assets = gen.buildDictionaryFromFiles({
        "/r/Game.h",                // type 1, no tag: "sd"
        "/r/ipad/Game@ipadhd.png",  // same key: only the flag is added
        "/r/bell@hd.mp3",           // type 2
        "/r/x/bell@ipadsd.wav",
        "/r/tune@xx.wav",  // an unknown tag sets no flag
        "/r/pic.png",      // other extensions are not entered
        "/r/Makefile",
    });
    PlistValue expected(PlistValue::Dict{
        {"Game", PlistValue(PlistValue::Dict{
                     {"type", 1}, {"version", "1"}, {"extension", "h"}, {"iphonesd", "1"}, {"ipadhd", "1"}})},
        {"bell", PlistValue(PlistValue::Dict{
                     {"type", 2}, {"version", "1"}, {"extension", "mp3"}, {"iphonehd", "1"}, {"ipadsd", "1"}})},
        {"tune", PlistValue(PlistValue::Dict{{"type", 2}, {"version", "1"}, {"extension", "wav"}})},
    });
    EXPECT_EQ(assets, expected);
}

TEST_F(AssetPlistGeneratorTest, WritesTheAssetsDictionaryOfAFolderWithMergedOverrides) {
    fs::path folder = folders.root / "src";
    writeBytes(folder / "Game.m", "x");
    writeBytes(folder / "sounds" / "deep" / "bell@hd.wav", "x");
    writeBytes(folder / "sounds" / "bell.wav", "x");
    fs::create_directories(folder / "empty");

    // Recurses, lists regular files only and returns full paths in sorted order, so the empty
    // folder adds nothing.
    std::vector<std::string> files = AssetPlistGenerator::filesFromDirectory(folder.string());
    EXPECT_EQ(files, (std::vector<std::string>{(folder / "Game.m").string(), (folder / "sounds/bell.wav").string(),
                                               (folder / "sounds/deep/bell@hd.wav").string()}));

    // Only override and version are taken from the merge dictionary, and only for keys the folder
    // produced; other fields and keys absent from the folder are dropped.
    PlistValue merge(PlistValue::Dict{
        {"bell", PlistValue(PlistValue::Dict{{"override", "1"}, {"version", "3"}, {"ignored", "x"}})},
        {"notGenerated", PlistValue(PlistValue::Dict{{"override", "1"}})},
    });
    AssetPlistGenerator gen;
    ASSERT_TRUE(gen.generatePlistFromPath(folder.string(), merge));
    const PlistValue& bell = gen.generatedData()["bell"];
    EXPECT_EQ(bell["override"].asString(), "1");
    EXPECT_EQ(bell["version"].asString(), "3");
    EXPECT_FALSE(bell.hasKey("ignored"));
    EXPECT_EQ(bell["iphonesd"].asString(), "1");
    EXPECT_EQ(bell["iphonehd"].asString(), "1");
    EXPECT_EQ(gen.generatedData()["Game"]["version"].asString(), "1");
    EXPECT_FALSE(gen.generatedData().hasKey("notGenerated"));
    EXPECT_EQ(PlistValue::readFile(AssetPlistGenerator::outputPath()), gen.generatedData());
    EXPECT_EQ(AssetPlistGenerator::outputPath(), (folders.home / "Library/Caches/Plist/Assets.plist").string());

    // Without a merge dictionary the bundle's files are listed.
    folders.touchBundle("intro.mp3");
    // A null PlistValue means no merging, and the bundle's files are listed instead of a folder's.
    ASSERT_TRUE(gen.generatePlistFromBuildWithMerging(PlistValue()));
    EXPECT_TRUE(gen.generatedData().hasKey("intro"));
}
