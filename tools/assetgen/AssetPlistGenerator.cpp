/*
 * Builds and writes the asset dictionary. filesFromDirectory collects the regular files under a
 * folder, in sorted order. buildDictionaryFromFiles turns each file name into a key, a resolution
 * tag and an extension. Only h/m/mp3/wav files create entries, while a later file with a known key
 * only adds its resolution flag. mergeData then overwrites "override" and "version" on generated
 * keys, and the result is written to the caches path. generatedData_ carries the dictionary
 * between these steps, so the merge must come after the build.
 */
#include "AssetPlistGenerator.h"

#include <algorithm>
#include <filesystem>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"

namespace {

// The entry type of an extension; 0 for files that are not entered.
int typeOfExtension(const std::string& ext) {
    // Comparison is exact, so "H" or "MP3" give 0.
    if (ext == "h" || ext == "m") return 1;
    if (ext == "mp3" || ext == "wav") return 2;
    return 0;
}

}  // namespace

std::string AssetPlistGenerator::outputPath() { return ns::cachesPath() + "/Plist/" + kOutputName + ".plist"; }

bool AssetPlistGenerator::generatePlistFromBuildWithMerging(const PlistValue& merge) {
    return generateFromFiles(filesFromDirectory(ns::bundlePath()), merge);
}

bool AssetPlistGenerator::generatePlistFromPath(const std::string& folder, const PlistValue& merge) {
    return generateFromFiles(filesFromDirectory(folder), merge);
}

// Each call replaces generatedData_ and merges only when merge is not null. Either a
// folder-creation or a write failure is logged and returns false.
bool AssetPlistGenerator::generateFromFiles(const std::vector<std::string>& paths, const PlistValue& merge) {
    generatedData_ = buildDictionaryFromFiles(paths);
    if (!merge.isNull()) mergeData(merge);
    std::string path = outputPath();
    std::string error;
    std::string folder = path.substr(0, path.rfind('/'));
    if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true, &error)) {
        NSLog("assetgen: cannot create %s: %s", folder.c_str(), error.c_str());
        return false;
    }
    if (!generatedData_.writeFile(path)) {
        NSLog("assetgen: cannot write %s", path.c_str());
        return false;
    }
    NSLog("assetgen: wrote %s", path.c_str());
    return true;
}

std::vector<std::string> AssetPlistGenerator::filesFromDirectory(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    namespace fs = std::filesystem;
    // A listing error stops the walk; files found before it are still returned, and the error is
    // logged. Folders that cannot be opened for permission reasons are skipped rather than ending
    // the walk.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        if (it->is_regular_file(typeError)) files.push_back(it->path().string());
    }
    if (ec) NSLog("assetgen: cannot list %s: %s", folder.c_str(), ec.message().c_str());
    // Sorting fixes which file of a key comes first, and that file decides the entry's type and
    // extension.
    std::sort(files.begin(), files.end());
    return files;
}

std::string AssetPlistGenerator::extensionFromFileName(const std::string& fileName) {
    size_t dot = fileName.find('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

PlistValue AssetPlistGenerator::buildDictionaryFromFiles(const std::vector<std::string>& paths) const {
    PlistValue assets(PlistValue::Dict{});
    for (const std::string& path : paths) {
        std::string name = path.substr(path.rfind('/') + 1);
        std::string ext = extensionFromFileName(name);
        std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
        size_t at = stem.find('@');
        std::string key = stem.substr(0, at);
        std::string tag = at == std::string::npos ? "sd" : stem.substr(at + 1);

        auto& dict = assets.mutableDict();
        if (auto it = dict.find(key); it != dict.end()) {
            evaluateResolution(it->second, tag);
            continue;
        }
        int type = typeOfExtension(ext);
        // Files of other types never create an entry, but they can flag one that already exists.
        if (type == 0) continue;
        PlistValue entry(PlistValue::Dict{});
        entry.set("type", type);
        entry.set("version", "1");
        entry.set("extension", ext);
        evaluateResolution(entry, tag);
        dict.emplace(key, std::move(entry));
    }
    return assets;
}

void AssetPlistGenerator::evaluateResolution(PlistValue& entry, const std::string& tag) {
    static const std::pair<const char*, const char*> kFlags[] = {
        {"hd", "iphonehd"}, {"sd", "iphonesd"}, {"ipadhd", "ipadhd"}, {"ipadsd", "ipadsd"}};
    // An unknown tag such as "2x" sets no flag.
    for (const auto& [name, flag] : kFlags)
        if (tag == name) entry.set(flag, "1");
}

// Merge entries whose keys were not generated are ignored, and only the two listed fields are
// copied.
void AssetPlistGenerator::mergeData(const PlistValue& merge) {
    auto& generated = generatedData_.mutableDict();
    for (const auto& [key, overrides] : merge.asDict()) {
        auto it = generated.find(key);
        if (it == generated.end()) continue;
        for (const char* field : {"override", "version"})
            if (overrides.hasKey(field)) it->second.set(field, overrides[field]);
    }
}
