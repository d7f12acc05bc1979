// The maintainer's list of media files: names from the download folder and the
// bundle under their base name, with the storage link of each.
#include <gtest/gtest.h>

#include <string>

#include "DownloadTestSupport.h"
#include "data/PlistHelper.h"
#include "services/DownloadListGenerator.h"

using namespace downloadfx;

namespace {

TEST(DownloadListGeneratorTest, ListsMediaFilesOfTheFolderThenTheBundleWithTheirLinks) {
    DownloadEnvironment env;
    // The asset storage setting points at the loopback server, so every expected link starts with
    // the server's base address plus this fixed path.
    std::string storage = env.server.baseURL() + "/usa-iphone-mossgable-asyncdownload/asset";
    // notes.txt and noext have none of the requested extensions. Together with atlas.plist in the
    // bundle, they are why the lists hold five keys and not eight.
    for (const char* name : {"dough.png", "sheet.pvr.ccz", "notes.txt", "tune.mp3", "noext", "same.jpg"})
        env.home.write(std::string("Asset/") + name, "x");
    for (const char* name : {"click.wav", "same.png", "atlas.plist"}) env.bundle.write(name, "x");

    auto* generator = new DownloadListGenerator;
    generator->init();
    // The first call uses the generator's default mode, in which each link is the key plus ".zip"
    // (checked below). After setIsZipOnly(false), each link names the file itself.
    PlistValue zips = generator->listWithFileTypes({"png", "jpg", "pvr.ccz", "wav", "mp3"}, env.home.at("Asset"));
    generator->setIsZipOnly(false);
    PlistValue plain = generator->listWithFileTypes({"png", "jpg", "pvr.ccz", "wav", "mp3"}, env.home.at("Asset"));
    // Asked for png only, the written list holds dough but not tune.mp3. It is read back below
    // from PlistHelper::writePath("DownloadList").
    ASSERT_TRUE(generator->generatePlistWithFileTypes({"png"}, env.home.at("Asset")));
    generator->release();

    struct Case {
        const char* key;
        const char* fileToCheck;
        const char* plainLink;
    } cases[] = {
        {"dough", "dough.png", "/dough.png"},       {"sheet", "sheet.pvr.ccz", "/sheet.pvr.ccz"},
        {"tune", "tune.mp3", "/tune.mp3"},          {"click", "click.wav", "/click.wav"},
        {"same", "same.png", "/same.png"},  // the bundle's name comes later and wins
    };
    // std::size(cases) is five: dough, sheet, tune, click and same.
    EXPECT_EQ(zips.count(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(zips[c.key]["fileToCheck"].asString(), c.fileToCheck);
        EXPECT_EQ(zips[c.key]["link"].asString(), storage + "/" + c.key + ".zip");
        EXPECT_EQ(plain[c.key]["link"].asString(), storage + c.plainLink);
    }
    PlistValue written = PlistValue::readFile(PlistHelper::writePath("DownloadList"));
    EXPECT_TRUE(written.hasKey("dough"));
    EXPECT_FALSE(written.hasKey("tune"));
}

}  // namespace
