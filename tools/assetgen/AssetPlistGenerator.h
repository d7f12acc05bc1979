#pragma once
// Developer tool: the "Assets" dictionary of a folder's files by base name
// (the name up to its first "@"), with the file type (1 source "h"/"m",
// 2 sound "mp3"/"wav"), "version", "extension" and resolution flags from the
// tag after "@" ("iphonehd", "iphonesd", "ipadhd", "ipadsd"), optionally
// merged with hand-kept "override" and "version" values. Written to
// Library/Caches/Plist/Assets.plist.
#include <string>
#include <vector>

#include "foundation/PlistValue.h"

class AssetPlistGenerator {
public:
    // Every file under the bundle folder. `merge` may be null (no merge).
    bool generatePlistFromBuildWithMerging(const PlistValue& merge);
    // Every file under `folder`.
    bool generatePlistFromPath(const std::string& folder, const PlistValue& merge);

    // Full paths of the files under the folder at any depth, sorted.
    static std::vector<std::string> filesFromDirectory(const std::string& folder);
    // All text after the first "."; "" without one.
    static std::string extensionFromFileName(const std::string& fileName);
    PlistValue buildDictionaryFromFiles(const std::vector<std::string>& paths) const;
    // Sets the flag of a resolution tag ("hd", "sd", "ipadhd", "ipadsd") in the entry.
    static void evaluateResolution(PlistValue& entry, const std::string& tag);
    // Copies "override" and "version" of the merge entries whose keys are generated.
    void mergeData(const PlistValue& merge);

    const PlistValue& generatedData() const { return generatedData_; }

    static constexpr const char* kOutputName = "Assets";
    // Library/Caches/Plist/Assets.plist
    static std::string outputPath();

private:
    bool generateFromFiles(const std::vector<std::string>& paths, const PlistValue& merge);

    PlistValue generatedData_;
};
