/*
 * Builds the download list from the file names found in a folder and in the bundle. It keeps the
 * names whose extension, taken as the name without "<base>.", is among the wanted types. Each kept
 * name becomes an entry under its base name, with the name to check and a storage link. The result
 * is written under "DownloadList" through PlistHelper.
 */
#include "services/DownloadListGenerator.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "data/PlistHelper.h"
#include "foundation/AppPaths.h"
#include "net/AssetStorageSettings.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> fileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Any error ends the listing quietly, so a missing folder gives no names.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    // Sorted, so the entries are visited in name order within each folder.
    std::sort(names.begin(), names.end());
    return names;
}

// Every occurrence of "<base>." taken out of the name.
std::string extensionOf(const std::string& name, const std::string& base) {
    std::string result = name;
    std::string prefix = base + ".";
    // The search resumes where the text was cut. With base "a", "a.a.png" becomes "a.png" and then
    // "png".
    for (size_t at = result.find(prefix); at != std::string::npos; at = result.find(prefix, at))
        result.erase(at, prefix.size());
    return result;
}

}  // namespace

PlistValue DownloadListGenerator::listWithFileTypes(const std::vector<std::string>& fileTypes,
                                                    const std::string& cachePath) const {
    std::string storage = AssetStorageSettings::baseURL() + AssetStorageSettings::kAssetPath;
    PlistValue list = PlistValue::Dict{};
    std::vector<std::string> names = fileNames(cachePath);
    std::vector<std::string> bundled = fileNames(ns::bundlePath());
    names.insert(names.end(), bundled.begin(), bundled.end());
    for (const std::string& name : names) {
        // The base is the text before the first dot. A name that starts with "." has an empty base
        // and is skipped.
        std::string base = name.substr(0, name.find('.'));
        if (base.empty()) continue;
        std::string extension = extensionOf(name, base);
        if (std::find(fileTypes.begin(), fileTypes.end(), extension) == fileTypes.end()) continue;
        // For "icon.pvr.ccz", the link is "<storage>/icon.zip" when zip-only, else
        // "<storage>/icon.pvr.ccz".
        std::string link = storage + "/" + (isZipOnly_ ? base + ".zip" : name);
        list.set(base, PlistValue::Dict{{"fileToCheck", name}, {"link", link}});
    }
    return list;
}

bool DownloadListGenerator::generatePlistWithFileTypes(const std::vector<std::string>& fileTypes,
                                                       const std::string& cachePath) {
    return PlistHelper::write(listWithFileTypes(fileTypes, cachePath), "DownloadList");
}
