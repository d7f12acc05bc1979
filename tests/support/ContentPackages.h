#pragma once
// The content packages the build generates: the bundle goes without them and
// the asset storage folder holds each package file as the zip archive its
// download list links to. Tests either serve that folder from a fake server
// (a real download) or unpack a package straight into an Asset folder (a
// package that landed earlier).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "FakePlatformServer.h"
#include "GeneratedBundle.h"
#include "foundation/PlistValue.h"
#include "services/ZipExtractor.h"

inline std::string generatedAssetStorage() {
    if (const char* env = std::getenv("ZC_ASSET_STORAGE_DIR"); env && *env) return env;
#ifdef ZC_GENERATED_ASSET_STORAGE_DIR
    return ZC_GENERATED_ASSET_STORAGE_DIR;
#else
    return "asset-storage";
#endif
}

// Every archive of the storage folder answers at its path on the server.
inline void serveAssetStorage(FakePlatformServer& server, const std::string& storage = generatedAssetStorage()) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(storage)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        server.setRoute("/" + fs::relative(entry.path(), storage).generic_string(), FakeReply::file(bytes));
    }
}

// Unpacks every file of a package list ("DownloadPackage1HiRes") into the folder.
inline void installPackage(const std::string& listName, const std::string& assetFolder) {
    namespace fs = std::filesystem;
    PlistValue list = PlistValue::readFile((fs::path(generatedBundle()) / (listName + ".plist")).string());
    if (!list.isDict() || list.count() == 0) throw std::runtime_error("no package list " + listName);
    fs::create_directories(assetFolder);
    std::string staging = assetFolder + "/../Temp";
    fs::create_directories(staging);
    for (const auto& [key, entry] : list.asDict()) {
        std::string archive = generatedAssetStorage() + entry["link"].asString();
        if (ZipExtractor::extract(archive, assetFolder, staging) != ZipExtractor::Result::Ok)
            throw std::runtime_error("cannot unpack " + archive);
    }
}
