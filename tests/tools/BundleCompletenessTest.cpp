// The generated bundle against what the game asks of it: every name of
// tools/bundlegen/names.txt, every property list, the asset catalogue, the
// sprite sheets, the item tables of all package states, the cookie-shape
// outlines, the sound and device tables and the title animation. The content
// packages' files are not in the bundle but on the asset storage, one archive
// each: a name counts as present when the bundle or a package holds it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ContentPackages.h"
#include "GeneratedBundle.h"
#include "TempDir.h"
#include "device/DeviceProfile.h"
#include "foundation/PlistValue.h"
#include "image/ImageDecoder.h"

namespace fs = std::filesystem;

#ifndef ZC_BUNDLE_NAMES_FILE
#define ZC_BUNDLE_NAMES_FILE "tools/bundlegen/names.txt"
#endif

namespace {

// Reads the whole file; a missing file gives an empty vector.
std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The big-endian reader serves the CCZ header and the PNG size fields, the little-endian ones the
// PVR and WAV headers.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }

// "{{x,y},{w,h}}" -> x, y, w, h.
std::vector<int> numbersIn(const std::string& s) {
    // Runs of digits and '-' become numbers and any other character ends a run, so
    // "{{0,-2},{64,32}}" yields 0, -2, 64, 32; the check after the loop keeps a number that ends
    // the string.
    std::vector<int> out;
    std::string cur;
    for (char c : s) {
        if ((c >= '0' && c <= '9') || c == '-') {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(std::stoi(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::stoi(cur));
    return out;
}

// v & (v - 1) clears the lowest set bit, leaving zero only for a single bit: 64 & 63 is 0, 96 & 95
// is 64; zero is ruled out first.
bool isPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// The words a chooser cell shows for an item's "image" name (and so the key of
// its localized text): the last part, or the one before it for package
// toppings, split at capitals; up to three words, "Buttercream" spelt apart.
std::string cellText(const std::string& image) {
    // Trace: "frosting_VanillaButtercream" gives the words Vanilla and Buttercream, and so
    // "Vanilla Butter Cream". With "toppings" as the third part the part before last is taken:
    // "t_pkg1_toppings_Sprinkles_3" gives "Sprinkles". Letters before the first capital are
    // dropped, and four or more words keep only the first two.
    std::vector<std::string> parts;
    std::stringstream ss(image);
    for (std::string p; std::getline(ss, p, '_');) parts.push_back(p);
    if (parts.empty()) return "";
    std::string text = parts.back();
    if (parts.size() > 2 && parts[2] == "toppings") text = parts[parts.size() - 2];
    std::vector<std::string> words;
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) words.emplace_back();
        if (!words.empty()) words.back() += c;
    }
    if (words.empty()) return "";
    if (words.size() == 1) return words[0];
    if (words.size() == 3) return words[0] + " " + words[1] + " " + words[2];
    return words[0] + " " + (words[1] == "Buttercream" ? "Butter Cream" : words[1]);
}

// One side of a sprite sheet as sheet() loads it: the texture size from the PVR header, the frame
// dictionary and the texture name its plist points to.
struct Sheet {
    uint32_t width = 0, height = 0;
    PlistValue frames;
    std::string textureFileName;
};

// The four package states whose item tables are compared; they differ only in the table-name
// suffixes chosen below.
enum class State { Lite, Package1, Package2, All };

class BundleCompletenessTest : public ::testing::Test {
protected:
    // Every package archive of the storage, unpacked once for the suite.
    static void SetUpTestSuite() {
        // Every regular file under the storage is taken for an archive and unpacked into one
        // shared folder, so path() can find any package's file by name alone.
        packages_ = new TempDir("zc-packages");
        for (const auto& entry : fs::recursive_directory_iterator(generatedAssetStorage()))
            if (entry.is_regular_file() &&
                ZipExtractor::extract(entry.path().string(), packages_->str(), packages_->str()) != ZipExtractor::Result::Ok)
                ADD_FAILURE() << "cannot unpack " << entry.path();
    }
    static void TearDownTestSuite() {
        delete packages_;
        packages_ = nullptr;
    }

    // Runs before each test, so the catalogue and strings are read fresh; a missing bundle stops
    // the test before anything is read.
    void SetUp() override {
        dir_ = generatedBundle();
        ASSERT_TRUE(fs::is_directory(dir_)) << "no bundle at " << dir_ << " (build the \"bundle\" target)";
        catalogue_ = plist("Sprites");
        strings_ = PlistValue::readFile((fs::path(dir_) / "en.lproj" / "Localizable.strings").string());
    }

    // The file in the bundle, else in a content package.
    fs::path path(const std::string& name) const {
        fs::path inBundle = fs::path(dir_) / name;
        // The bundle wins when both hold a name; with no package folder the bundle path is
        // returned even when the file is missing there, so exists() reports false.
        return fs::exists(inBundle) || !packages_ ? inBundle : packages_->path() / name;
    }
    bool exists(const std::string& name) const { return fs::is_regular_file(path(name)); }
    PlistValue plist(const std::string& name) const { return PlistValue::readFile(path(name + ".plist").string()); }

    // Falls back to the key itself when the strings table has no string for it; "lasset" and
    // "lframe" lines rely on this.
    std::string localized(const std::string& key) const {
        const PlistValue& v = strings_[key];
        return v.isString() ? v.asString() : key;
    }

    // The files of a catalogue key, as the catalogue names them.
    std::vector<std::string> assetFiles(const std::string& key) const {
        std::vector<std::string> files;
        for (const char* which : {"hires", "lowres"}) {
            std::string f = catalogue_[key][which].asString();
            if (!f.empty()) files.push_back(f);
        }
        return files;
    }
    // A key absent from the catalogue, or with both fields empty, counts as missing; otherwise
    // each named file must exist in the bundle or a package.
    bool assetPresent(const std::string& key) const {
        std::vector<std::string> files = assetFiles(key);
        return !files.empty() && std::all_of(files.begin(), files.end(), [&](auto& f) { return exists(f); });
    }

    // Inflates a "<name>.pvr.ccz" and reads its header; false with a reason on a bad file.
    bool loadTexture(const std::string& file, uint32_t& w, uint32_t& h, std::string& why) const {
        // CCZ layout read here: 16 header bytes holding the magic, a big-endian compression type
        // at 4–5 that must be 0, a version below 3 at 6–7, and the big-endian length of the
        // inflated PVR at 12–15, then the zlib stream.
        std::vector<uint8_t> ccz = readBytes(path(file));
        // Each failure assigns why and yields false through the comma operator.
        if (ccz.size() < 16 || std::string(ccz.begin(), ccz.begin() + 4) != "CCZ!") return why = "no CCZ header", false;
        if ((ccz[4] << 8 | ccz[5]) != 0 || (ccz[6] << 8 | ccz[7]) >= 3) return why = "CCZ type or version", false;
        uLongf length = be32(&ccz[12]);
        std::vector<uint8_t> pvr(length);
        // uncompress writes the real inflated length back into length, which must equal the stated
        // one exactly.
        if (uncompress(pvr.data(), &length, ccz.data() + 16, uLong(ccz.size() - 16)) != Z_OK || length != pvr.size())
            return why = "CCZ stream does not inflate to its stated length", false;
        if (pvr.size() < 52 || le32(&pvr[44]) != 0x21525650u) return why = "no PVR tag", false;
        // PVR fields are little-endian: height at 4, width at 8, pixel type in the low byte at 16,
        // data length at 20.
        h = le32(&pvr[4]);
        w = le32(&pvr[8]);
        uint32_t type = le32(&pvr[16]) & 0xFF, dataLength = le32(&pvr[20]);
        if (type != 0x12) return why = "pixel type is not RGBA8888", false;
        // Four bytes per pixel: a 512×256 texture needs 524288 bytes, and the file must hold them
        // after the 52-byte header.
        if (dataLength != w * h * 4 || pvr.size() < 52 + dataLength) return why = "PVR data length", false;
        if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) return why = "sides are not powers of two", false;
        return true;
    }

    Sheet sheet(const std::string& key, bool hd) const {
        Sheet s;
        std::string base = key + (hd ? "@hd" : "");
        std::string why;
        EXPECT_TRUE(loadTexture(base + ".pvr.ccz", s.width, s.height, why)) << base << ": " << why;
        PlistValue list = plist(base);
        s.frames = list["frames"];
        s.textureFileName = list["metadata"]["textureFileName"].asString();
        return s;
    }

    std::string dir_;
    PlistValue catalogue_;
    PlistValue strings_;
    // Shared by every test of the suite; set up and deleted by the suite hooks, null outside them.
    static inline TempDir* packages_ = nullptr;
};

// Each file of a package list lies on the storage as the archive its link
// names, holding that file alone, and not in the bundle; the storage holds
// nothing else.
TEST_F(BundleCompletenessTest, PackageFilesAreArchivesOnTheAssetStorageAndNotInTheBundle) {
    // Links are stored without their leading slash so they match the storage paths made relative
    // at the end.
    std::set<std::string> linked;
    for (const char* name : {"DownloadPackage1HiRes", "DownloadPackage1LowRes", "DownloadPackage2HiRes", "DownloadPackage2LowRes"}) {
        SCOPED_TRACE(name);
        PlistValue list = plist(name);
        ASSERT_GT(list.count(), 0u);
        for (const auto& [key, entry] : list.asDict()) {
            std::string file = entry["fileToCheck"].asString(), link = entry["link"].asString();
            EXPECT_FALSE(fs::exists(fs::path(dir_) / file)) << file << " is in the bundle";
            // rfind from position 0 is a prefix test: every link must start in the storage's asset
            // folder.
            ASSERT_EQ(link.rfind("/usa-iphone-mossgable-asyncdownload/asset/", 0), 0u) << link;
            linked.insert(link.substr(1));
            // Each archive is unpacked alone into its own folder, so the content check sees that
            // archive only.
            TempDir one("zc-package-file");
            ASSERT_EQ(ZipExtractor::extract(generatedAssetStorage() + link, one.str(), one.str()), ZipExtractor::Result::Ok)
                << link;
            std::vector<std::string> inside;
            for (const auto& f : fs::directory_iterator(one.path())) inside.push_back(f.path().filename().string());
            EXPECT_EQ(inside, std::vector<std::string>{file}) << link;
            std::vector<uint8_t> png = readBytes(one.path() / file);
            CGImage picture;
            EXPECT_TRUE(ns::decodePNG(png.data(), png.size(), picture)) << file;
        }
    }
    // The reverse check: any storage file that no package list links fails.
    for (const auto& entry : fs::recursive_directory_iterator(generatedAssetStorage())) {
        if (entry.is_regular_file()) {
            EXPECT_TRUE(linked.count(fs::relative(entry.path(), generatedAssetStorage()).generic_string()))
                << entry.path() << " is named by no package list";
        }
    }
}

// Every asset key, frame, sound, text and file that the game asks for; the
// failure lists all that are missing at once.
TEST_F(BundleCompletenessTest, EveryListedNameIsInTheBundle) {
    // Each line is tab-separated, a kind and then a name, with a second name for frame, lframe and
    // animation; blank lines and lines starting with '#' are skipped.
    std::ifstream in(ZC_BUNDLE_NAMES_FILE);
    ASSERT_TRUE(in) << "cannot read " << ZC_BUNDLE_NAMES_FILE;
    PlistValue sounds = plist("SoundData");
    std::map<std::string, Sheet> sheets;
    std::map<std::string, PlistValue> hdFrames;
    // Sheets load lazily, once per key, so each listed sheet's texture is also checked once; the
    // hd side reads only its plist's frames.
    auto frames = [&](const std::string& key) -> const PlistValue& {
        if (!sheets.count(key)) sheets[key] = sheet(key, false);
        return sheets[key].frames;
    };
    auto framesHD = [&](const std::string& key) -> const PlistValue& {
        if (!hdFrames.count(key)) hdFrames[key] = plist(key + "@hd")["frames"];
        return hdFrames[key];
    };
    std::vector<std::string> missing;
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
        ASSERT_GE(f.size(), 2u) << "bad line: " << line;
        const std::string& kind = f[0];
        bool ok = false;
        if (kind == "asset") {
            ok = assetPresent(f[1]);
        } else if (kind == "lasset") {
            // The catalogue key is the localized text of the listed name.
            ok = assetPresent(localized(f[1]));
        } else if (kind == "sheet") {
            // A sheet needs texture and plist at both sizes, and its catalogue lowres must name
            // the normal texture.
            ok = exists(f[1] + ".pvr.ccz") && exists(f[1] + ".plist") && exists(f[1] + "@hd.pvr.ccz") &&
                 exists(f[1] + "@hd.plist") && catalogue_[f[1]]["lowres"].asString() == f[1] + ".pvr.ccz";
        } else if (kind == "frame" || kind == "lframe") {
            ASSERT_EQ(f.size(), 3u) << line;
            // Frame names carry ".png" and must be in both plists: a frame line for sheet menu and
            // name play checks "play.png" in menu and menu@hd.
            std::string name = (kind == "lframe" ? localized(f[2]) : f[2]) + ".png";
            ok = frames(f[1]).hasKey(name) && framesHD(f[1]).hasKey(name);
        } else if (kind == "animation") {
            ASSERT_EQ(f.size(), 3u) << line;
            // Looks in <name>_animation for a dictionary under the second field.
            ok = plist(f[1] + "_animation")[f[2]].isDict();
        } else if (kind == "sound") {
            // A sound resolves through SoundData's "key" to a file that must exist.
            ok = sounds[f[1]]["key"].isString() && exists(sounds[f[1]]["key"].asString());
        } else if (kind == "string") {
            ok = strings_[f[1]].isString();
        } else if (kind == "plist") {
            ok = !plist(f[1]).isNull();
        } else if (kind == "file") {
            ok = exists(f[1]);
        } else {
            // An unknown kind fails the test and is also listed as missing, since ok stays false.
            ADD_FAILURE() << "unknown kind in names file: " << line;
        }
        ++checked;
        if (!ok) missing.push_back(kind + " " + f[1] + (f.size() > 2 ? " " + f[2] : ""));
    }
    // Keeps an empty or truncated names file from passing with nothing checked.
    EXPECT_GT(checked, 100);
    std::string list;
    for (const std::string& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "the bundle lacks:" << list;
}

TEST_F(BundleCompletenessTest, EveryPropertyListParses) {
    int count = 0;
    // Walks the bundle only, not the packages; .strings files must parse as dictionaries too.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".plist" && ext != ".strings")) continue;
        std::string error;
        std::vector<uint8_t> bytes = readBytes(entry.path());
        PlistValue v = PlistValue::fromData(bytes, &error);
        EXPECT_TRUE(v.isDict()) << entry.path() << ": " << error;
        ++count;
    }
    EXPECT_GT(count, 40);
}

// Catalogue entries follow the format the asset catalogue reads, name files
// that exist, and the high-density picture has twice the pixels.
TEST_F(BundleCompletenessTest, CatalogueEntriesNameExistingFilesOfBothSizes) {
    ASSERT_TRUE(catalogue_.isDict());
    for (const auto& [key, entry] : catalogue_.asDict()) {
        std::string hires = entry["hires"].asString(), lowres = entry["lowres"].asString();
        ASSERT_FALSE(hires.empty() && lowres.empty()) << key;
        if (!hires.empty()) {
            // hires names are the key up to '@' and contain "@hd."; lowres names are the key up to
            // the first dot.
            EXPECT_EQ(hires.substr(0, hires.find('@')), key);
            EXPECT_NE(hires.find("@hd."), std::string::npos) << key;
            EXPECT_TRUE(exists(hires)) << hires;
        }
        if (!lowres.empty()) {
            EXPECT_EQ(lowres.substr(0, lowres.find('.')), key);
            EXPECT_TRUE(exists(lowres)) << lowres;
        }
        if (!hires.empty() && !lowres.empty()) {
            EXPECT_EQ(hires.substr(hires.find("@hd.") + 4), lowres.substr(lowres.find('.') + 1)) << key;
            // Only PNG pairs are measured: bytes 16 and 20 are the big-endian width and height of
            // the header, and the hires pair must be double, as 64×32 against 32×16.
            if (lowres.ends_with(".png")) {
                std::vector<uint8_t> lo = readBytes(path(lowres)), hi = readBytes(path(hires));
                ASSERT_GE(lo.size(), 24u);
                ASSERT_GE(hi.size(), 24u);
                EXPECT_EQ(be32(&hi[16]), 2 * be32(&lo[16])) << key << " width";
                EXPECT_EQ(be32(&hi[20]), 2 * be32(&lo[20])) << key << " height";
            }
        }
        // The engine would swap in a "-hd" file on its own; the catalogue does that itself.
        EXPECT_FALSE(exists(key + "-hd.png")) << key;
    }
}

TEST_F(BundleCompletenessTest, SheetsAreCczWrappedPvrWithFramesInside) {
    int sheets = 0;
    for (const auto& [key, entry] : catalogue_.asDict()) {
        // Only entries whose lowres is a .pvr.ccz are sheets; each is loaded at both sizes.
        if (!entry["lowres"].asString().ends_with(".pvr.ccz")) continue;
        ++sheets;
        Sheet lo = sheet(key, false), hi = sheet(key, true);
        EXPECT_EQ(hi.width, 2 * lo.width) << key;
        EXPECT_EQ(hi.height, 2 * lo.height) << key;
        EXPECT_EQ(lo.textureFileName, key + ".pvr.ccz");
        ASSERT_GT(lo.frames.count(), 0u) << key;
        EXPECT_EQ(lo.frames.count(), hi.frames.count()) << key;
        for (const auto& [name, frame] : lo.frames.asDict()) {
            // Each rectangle must lie inside its texture, and the hd one must double every number:
            // {{10,4},{32,16}} goes with {{20,8},{64,32}}.
            std::vector<int> r = numbersIn(frame["frame"].asString());
            std::vector<int> rh = numbersIn(hi.frames[name]["frame"].asString());
            ASSERT_EQ(r.size(), 4u) << key << " " << name;
            ASSERT_EQ(rh.size(), 4u) << key << " " << name;
            EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] > 0 && r[3] > 0 && uint32_t(r[0] + r[2]) <= lo.width &&
                        uint32_t(r[1] + r[3]) <= lo.height)
                << key << " " << name << " lies outside its texture";
            for (int i = 0; i < 4; ++i) EXPECT_EQ(rh[i], 2 * r[i]) << key << " " << name;
        }
    }
    EXPECT_GE(sheets, 10);
}

// Thumbnail entry k has id k; every id a chooser can report has a full-table
// entry in the same package state; every picture named exists.
TEST_F(BundleCompletenessTest, ItemTablesAgreeInEveryPackageState) {
    struct Table {
        const char* full;
        const char* thumbs;
    };
    // Table names are spelt as the bundle spells them.
    const Table tables[] = {{"color", "colorThumbnail"},
                            {"ingredients", "ingredientsThumbanail"},
                            {"shape", "shapeThumbnail"},
                            {"frosting", "frostingThumbnail"},
                            {"toppings", "toppingsThumbnail"}};
    const std::pair<State, const char*> states[] = {{State::Lite, "_lite"},
                                                    {State::Package1, "_liteAndPackage1"},
                                                    {State::Package2, "_liteAndPackage2"},
                                                    {State::All, "_allPackages"}};
    for (const Table& t : tables) {
        for (auto [state, suffix] : states) {
            std::string thumbsName = std::string(t.thumbs) + suffix;
            // Trace: shape in Lite reads shapeThumbnail_lite and shapeActual_allPackages, in
            // Package2 shapeActual_liteAndPackage2; color reads colorActual_allPackage except in
            // Package2, and colorThumbnail_allPackage in All.
            if (std::string(t.full) == "color" && state == State::All) thumbsName = "colorThumbnail_allPackage";
            std::string fullName = std::string(t.full) + "Actual_" +
                                   (state == State::Package2 ? "liteAndPackage2" : "allPackages");
            if (std::string(t.full) == "color" && state != State::Package2) fullName = "colorActual_allPackage";
            SCOPED_TRACE(thumbsName + " / " + fullName);
            PlistValue thumbs = plist(thumbsName), full = plist(fullName);
            ASSERT_GT(thumbs.count(), 0u);
            ASSERT_GT(full.count(), 0u);
            // Thumbnail keys must run 1 to count without gaps, each entry's id equal to its key.
            for (size_t k = 1; k <= thumbs.count(); ++k) {
                const PlistValue& e = thumbs[std::to_string(k)];
                ASSERT_TRUE(e.isDict()) << "no entry " << k;
                EXPECT_EQ(e["id"].asInt(), int64_t(k));
                std::string image = e["image"].asString();
                if (std::string(t.full) == "color") {
                    EXPECT_EQ(e["type"].asString(), "color");
                    EXPECT_TRUE(e["redChannel"].isNumber() && e["alphaChannel"].isNumber());
                } else if (e["isLocked"].asInt() == 0) {
                    EXPECT_TRUE(assetPresent(image)) << image;
                }
                // An unlocked id must resolve in the full table under the same key.
                if (e["isLocked"].asInt() == 0) {
                    const PlistValue& item = full[std::to_string(k)];
                    ASSERT_TRUE(item.isDict()) << "no full entry for id " << k;
                    if (std::string(t.full) == "color") {
                        EXPECT_TRUE(item["redChannel"].isNumber() && item["greenChannel"].isNumber() &&
                                    item["blueChannel"].isNumber());
                    } else {
                        EXPECT_TRUE(assetPresent(item["image"].asString())) << item["image"].asString();
                    }
                    if (std::string(t.full) == "ingredients") {
                        EXPECT_EQ(item["id"].asInt(), int64_t(k));
                    }
                    if (std::string(t.full) == "toppings" && item["hasSubToppings"].asInt() != 0) {
                        int64_t variants = item["subToppings"].asInt();
                        EXPECT_GE(variants, 2) << "topping " << k;
                        // Topping 4 with subToppings 3 needs entries "4_1" and "4_2", each with id
                        // equal to its key and a present picture.
                        for (int64_t v = 1; v < variants; ++v) {
                            std::string id = std::to_string(k) + "_" + std::to_string(v);
                            EXPECT_EQ(full[id]["id"].asString(), id);
                            EXPECT_TRUE(assetPresent(full[id]["image"].asString())) << id;
                        }
                    }
                } else {
                    // A locked entry's picture name needs a package marker as its second '_' part,
                    // as in x_pkg1_y.
                    std::vector<std::string> parts;
                    std::stringstream ss(image);
                    for (std::string p; std::getline(ss, p, '_');) parts.push_back(p);
                    ASSERT_GE(parts.size(), 3u) << image;
                    EXPECT_TRUE(parts[1] == "pkg1" || parts[1] == "pkg2") << image;
                }
            }
        }
    }
}

// Every chooser table of the all-packages state: each item's text, as cellText derives it, must be
// a key of the English strings.
TEST_F(BundleCompletenessTest, ChooserCellTextsAreLocalized) {
    for (const char* t : {"ingredientsThumbanail_allPackages", "shapeThumbnail_allPackages",
                          "frostingThumbnail_allPackages", "toppingsThumbnail_allPackages",
                          "colorThumbnail_allPackage"}) {
        PlistValue table = plist(t);
        ASSERT_GT(table.count(), 0u) << t;
        for (const auto& [k, e] : table.asDict()) {
            std::string text = cellText(e["image"].asString());
            EXPECT_FALSE(text.empty()) << t << " " << k;
            EXPECT_TRUE(strings_[text].isString()) << t << " " << k << ": \"" << text << "\"";
        }
    }
}

// Shape id k is the k-th outline name in case-insensitive order; every polygon
// is convex and clockwise as the hit test needs, and lies on its picture.
TEST_F(BundleCompletenessTest, OutlinesAreConvexClockwiseAndLieOnTheirShapePictures) {
    for (auto [outlines, shapes] : {std::pair{"vertexFinal", "shapeActual_allPackages"},
                                    std::pair{"vertexFinalPkg2", "shapeActual_liteAndPackage2"}}) {
        SCOPED_TRACE(outlines);
        PlistValue list = plist(outlines), table = plist(shapes);
        std::vector<std::string> names;
        for (const auto& [name, _] : list.asDict()) names.push_back(name);
        // Compares lowered copies, since the comparator takes its strings by value; shape id k
        // then goes with names[k-1].
        std::sort(names.begin(), names.end(), [](std::string a, std::string b) {
            std::transform(a.begin(), a.end(), a.begin(), ::tolower);
            std::transform(b.begin(), b.end(), b.begin(), ::tolower);
            return a < b;
        });
        ASSERT_GT(names.size(), 0u);
        for (size_t id = 1; id <= names.size(); ++id) {
            const std::string& name = names[id - 1];
            SCOPED_TRACE(name);
            std::string image = table[std::to_string(id)]["image"].asString();
            ASSERT_FALSE(image.empty()) << "no shape " << id << " for outline " << name;
            std::vector<uint8_t> png = readBytes(path(image + "@hd.png"));
            CGImage pic;
            ASSERT_TRUE(ns::decodePNG(png.data(), png.size(), pic)) << image;
            // On a 200×100 picture the point (10, 20) lands at pixel (110, 30); points off the
            // picture read as alpha 0.
            auto alphaAt = [&](double x, double y) {  // outline units: centre origin, y up
                int px = int(std::lround(pic.width / 2.0 + x)), py = int(std::lround(pic.height / 2.0 - y));
                if (px < 0 || py < 0 || px >= int(pic.width) || py >= int(pic.height)) return 0;
                return int(pic.pixels[(size_t(py) * pic.width + px) * 4 + 3]);
            };
            const PlistValue& polys = list[name];
            ASSERT_GT(polys.count(), 0u);
            for (const PlistValue& poly : polys.asArray()) {
                const PlistValue& points = poly["points"];
                ASSERT_GE(points.count(), 3u);
                EXPECT_EQ(poly["vertexNum"].asInt(), int64_t(points.count()));
                std::vector<std::pair<double, double>> v;
                for (const PlistValue& p : points.asArray()) {
                    ASSERT_EQ(p.count(), 2u);
                    v.emplace_back(p[0].asDouble(), p[1].asDouble());
                }
                double cx = 0, cy = 0;
                for (size_t i = 0; i < v.size(); ++i) {
                    auto [ax, ay] = v[i];
                    auto [bx, by] = v[(i + 1) % v.size()];
                    auto [qx, qy] = v[(i + 2) % v.size()];
                    // Cross product of edges a→b and b→q: with y up a clockwise turn is negative,
                    // as a(0,0), b(0,1), q(1,1) gives −1; collinear points pass within 1e-6.
                    EXPECT_LE((bx - ax) * (qy - by) - (by - ay) * (qx - bx), 1e-6) << "not convex and clockwise";
                    cx += ax / v.size();
                    cy += ay / v.size();
                    EXPECT_GT(alphaAt(ax * 0.97 + cx * 0.03, ay * 0.97 + cy * 0.03), 0) << "vertex off the picture";
                }
                // After the loop cx, cy is the mean of all vertices, which must be nearly opaque.
                EXPECT_GT(alphaAt(cx, cy), 200) << "polygon centre off the picture";
            }
            // The point (−w/2+1, h/2−1) maps to pixel (1, 1), just inside the top-left corner.
            EXPECT_EQ(alphaAt(-pic.width / 2.0 + 1, pic.height / 2.0 - 1), 0) << "picture corner is not clear";
        }
        // One outline per shape: the table may hold no more shapes than there are outlines.
        EXPECT_EQ(names.size(), table.count());
    }
}

TEST_F(BundleCompletenessTest, SoundTableNamesPcmWaveFiles) {
    PlistValue sounds = plist("SoundData");
    ASSERT_GT(sounds.count(), 0u);
    for (const auto& [name, entry] : sounds.asDict()) {
        SCOPED_TRACE(name);
        // cookieBGM must be type 2 and every other sound type 1.
        EXPECT_EQ(entry["type"].asInt(), name == "cookieBGM" ? 2 : 1);
        std::vector<uint8_t> wav = readBytes(path(entry["key"].asString()));
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
        EXPECT_EQ(std::string(wav.begin() + 12, wav.begin() + 16), "fmt ");
        // Little-endian header fields: format at 20, channels at 22, bits per sample at 34.
        EXPECT_EQ(le16(&wav[20]), 1) << "linear PCM";
        EXPECT_TRUE(le16(&wav[22]) == 1 || le16(&wav[22]) == 2) << "channels";
        EXPECT_EQ(le16(&wav[34]), 16) << "bits";
        EXPECT_GT(wav.size(), 44u + 2 * 1000) << "at least a few samples";
    }
}

TEST_F(BundleCompletenessTest, DeviceTableCoversTheEmulatedModelsAndBothMemoryClasses) {
    PlistValue devices = plist("Devices");
    // Each emulated model needs a row whose resolution is 3 or more exactly for the tablet idiom,
    // and 2 exactly for a phone at scale 2.
    for (const DeviceProfile& p : {DeviceProfile::phone(), DeviceProfile::phoneHD(), DeviceProfile::tablet()}) {
        const PlistValue& row = devices[p.machine];
        ASSERT_TRUE(row.isDict()) << p.machine;
        EXPECT_GT(row["memory"].asInt(), 0) << p.machine;
        int64_t res = row["resolution"].asInt();
        EXPECT_EQ(res >= 3, p.idiom == UIUserInterfaceIdiomPad) << p.machine;
        EXPECT_EQ(res == 2, p.idiom == UIUserInterfaceIdiomPhone && p.scale == 2) << p.machine;
    }
    // Low and high memory for the high-density phone and the tablet classes.
    std::set<std::pair<int64_t, bool>> seen;
    // Pairs of resolution and whether memory exceeds 256; resolutions 2 and 3 each need a low and
    // a high model.
    for (const auto& [model, row] : devices.asDict())
        seen.insert({row["resolution"].asInt(), row["memory"].asInt() > 256});
    for (int64_t res : {2, 3}) {
        EXPECT_TRUE(seen.count({res, false})) << "no low-memory model of resolution " << res;
        EXPECT_TRUE(seen.count({res, true})) << "no high-memory model of resolution " << res;
    }
}

// The error and crash reports name the build by this version: it must follow
// the project's, not a number kept somewhere else.
TEST_F(BundleCompletenessTest, InfoPlistCarriesTheProjectVersion) {
    EXPECT_EQ(plist("Info")["CFBundleVersion"].asString(), ZC_GAME_VERSION);
}

TEST_F(BundleCompletenessTest, AnimationListNamesFramesOfTheTitleSheets) {
    PlistValue list = plist("zuli_animation");
    ASSERT_GT(list.count(), 0u);
    PlistValue zuli = plist("zuli")["frames"], zuli2 = plist("zuli2")["frames"];
    for (const auto& [name, anim] : list.asDict()) {
        EXPECT_GT(anim["delay"].asFloat(), 0.0f) << name;
        std::string prefix = anim["filenamePrefix"].asString();
        // Frames are the prefix plus each comma-separated part: prefix "run" with "1,2" needs
        // run1.png and run2.png in zuli or zuli2, and more than one frame.
        std::stringstream ss(anim["animationFrames"].asString());
        int frames = 0;
        for (std::string part; std::getline(ss, part, ',');) {
            std::string frame = prefix + part + ".png";
            EXPECT_TRUE(zuli.hasKey(frame) || zuli2.hasKey(frame)) << name << ": " << frame;
            ++frames;
        }
        EXPECT_GT(frames, 1) << name;
    }
    // The loading scene's own frames file names frames of the same texture.
    PlistValue own = plist("zuliAnimation");
    EXPECT_EQ(own["metadata"]["textureFileName"].asString(), "zuli.pvr.ccz");
    for (const auto& [frame, _] : own["frames"].asDict()) EXPECT_TRUE(zuli.hasKey(frame)) << frame;
}

}  // namespace
