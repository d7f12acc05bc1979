// bundlegen: makes the game's bundle (pictures, sprite sheets, tables, sounds
// and fonts) in the given folder, and the content packages' archives as the
// asset storage serves them in the storage folder (default: "asset-storage"
// beside the bundle). The output depends only on this program and the font
// files, so every run writes the same bytes.
//
//   bundlegen [--fonts DIR] [--jobs N] [--storage DIR] OUTPUT_DIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AssetStorage.h"
#include "Canvas.h"
#include "Output.h"
#include "Pictures.h"
#include "Sheets.h"
#include "Sounds.h"
#include "Tables.h"
#include "text/FontTable.h"

using namespace bundlegen;

namespace {

void usage() { std::fprintf(stderr, "usage: bundlegen [--fonts DIR] [--jobs N] [--storage DIR] OUTPUT_DIR\n"); }

// Into the bundle, or into its archive on the asset storage when a content package holds it.
void writePicture(const PictureJob& picture, int scale, const std::string& file) {
    cairo_surface_t* s = renderPicture(picture, scale);
    try {
        if (isPackageFile(file))
            writePackageArchive(file, encodePNG(s));
        else
            writePNG(s, outputPath(file));
    } catch (...) {
        cairo_surface_destroy(s);
        throw;
    }
    cairo_surface_destroy(s);
}

}  // namespace

int main(int argc, char** argv) {
    std::string fontDir = "/usr/share/fonts/truetype/dejavu";
    std::string out;
    std::string storage;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--fonts" && i + 1 < argc) {
            fontDir = argv[++i];
        } else if (a == "--storage" && i + 1 < argc) {
            storage = argv[++i];
        } else if (a == "--jobs" && i + 1 < argc) {
            threads = unsigned(std::max(1, std::atoi(argv[++i])));
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            usage();
            return 2;
        }
    }
    if (out.empty()) {
        usage();
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    std::filesystem::create_directories(out);
    setOutputDir(out);
    if (storage.empty()) {
        std::filesystem::path bundle = std::filesystem::absolute(out).lexically_normal();
        if (!bundle.has_filename()) bundle = bundle.parent_path();  // "out/" names the folder too
        storage = (bundle.parent_path() / "asset-storage").string();
    }
    setStorageDir(storage);
    initFonts(fontDir);

    std::vector<AssetPicture> pictures = itemPictures();
    for (AssetPicture& p : scenePictures()) pictures.push_back(std::move(p));
    std::vector<SheetJob> sheets = sheetJobs();
    std::vector<SheetLayout> layouts;
    for (const SheetJob& s : sheets) layouts.push_back(packSheet(s));
    std::vector<PictureJob> loose = loosePictures();
    PictureJob digits = statisticsDigits();

    std::vector<Job> jobs;
    // The slow ones first, so that the workers finish together.
    for (const SoundEntry& e : soundEntries()) jobs.push_back([file = e.file] { writeSound(file); });
    for (size_t i = 0; i < sheets.size(); ++i)
        for (int scale : {2, 1}) jobs.push_back([&, i, scale] { writeSheet(sheets[i], layouts[i], scale); });
    for (const AssetPicture& p : pictures) {
        jobs.push_back([&p] { writePicture(p.picture, 2, p.picture.name + "@hd.png"); });
        if (!p.hdOnly) jobs.push_back([&p] { writePicture(p.picture, 1, p.picture.name + ".png"); });
    }
    for (const PictureJob& p : loose) jobs.push_back([&p] { writePicture(p, 1, p.name); });
    jobs.push_back([&] { writePicture(digits, 1, digits.name + ".png"); });
    jobs.push_back([&] { writePicture(digits, 2, digits.name + "-hd.png"); });
    jobs.push_back([&] { writeAssetCatalogue(pictures, sheets); });
    jobs.push_back(writeItemCatalogues);
    jobs.push_back(writeSoundTable);
    jobs.push_back(writeDeviceTable);
    jobs.push_back(writeAnimationLists);
    jobs.push_back(writeOutlineLists);
    jobs.push_back(writePackageLists);
    jobs.push_back(writeFontMap);
    jobs.push_back(writeStringTable);
    jobs.push_back(writeInfoPlist);
    jobs.push_back([&] {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].name == "zuli") writeTitleAnimationFrames(sheets[i], layouts[i]);
    });
    jobs.push_back([] {
        // Every face Fonts.plist names; a missing one is an error, not a silent fallback.
        std::set<std::string> files;
        for (const FontTableEntry& e : kFontTable) files.insert(e.file);
        for (const std::string& from : files) {
            if (!std::filesystem::exists(from))
                throw std::runtime_error("the font " + from + " is not installed (scripts/apt-packages.txt lists its package)");
            copyFile(from, outputPath("fonts/" + std::string(fontFileName(from.c_str()))));
        }
    });
    jobs.push_back([] { writeNotificationBell(); });

    std::vector<std::string> errors = runJobs(jobs, threads);
    for (const std::string& file : missingPackageArchives())
        errors.push_back("the content package file " + file + " is drawn by no job");
    for (const std::string& e : errors) std::fprintf(stderr, "bundlegen: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("bundlegen: %zu jobs in %.2f s into %s (content packages into %s)\n", jobs.size(), seconds, out.c_str(),
                storage.c_str());
    return 0;
}
