#pragma once
// The bundle's property lists: the "Sprites" asset catalogue, the item
// catalogue files for every package state, "SoundData", "Devices", the
// animation list of the title character, the cookie-shape outline lists, the
// content-package download lists, the font map and the localized string table.
#include <string>
#include <vector>

#include "Pictures.h"
#include "Sheets.h"

namespace bundlegen {

struct SoundEntry {
    std::string name;  // the name the game plays
    std::string file;  // the file in the bundle
    bool music = false;
};
const std::vector<SoundEntry>& soundEntries();

void writeAssetCatalogue(const std::vector<AssetPicture>& pictures, const std::vector<SheetJob>& sheets);
void writeItemCatalogues();
void writeSoundTable();
void writeDeviceTable();
void writeAnimationLists();
void writeOutlineLists();
// One file of a content package's download list. The bundle leaves the file
// out; the asset storage serves it as the zip archive the link names.
struct PackageListEntry {
    int package;        // 1 or 2
    bool hiRes;         // of the "HiRes" list, else the "LowRes" one
    std::string key;    // the list's key: the picture's asset key
    std::string file;   // "fileToCheck"
    std::string link;   // the archive's path on the asset storage, from "/"
};
// Where the archives lie on the asset storage. Links start with "/": the game
// puts the storage's address (a setting) in front.
inline constexpr const char* kPackageLinkFolder = "/usa-iphone-mossgable-asyncdownload/asset";
const std::vector<PackageListEntry>& packageListEntries();
// "DownloadPackage1HiRes" and its siblings, from packageListEntries().
void writePackageLists();
void writeFontMap();
void writeStringTable();
// "Info.plist": the bundle's information dictionary (identifier, Facebook application id, URL scheme).
void writeInfoPlist();
// The eating scene's alert texts (box full, save failed), for the string table.
const std::vector<std::string>& eatingStringKeys();
// "zuliAnimation.plist" (and its "-hd" variant): the title character's frames,
// in the frames of the "zuli" sheet.
void writeTitleAnimationFrames(const SheetJob& zuli, const SheetLayout& layout);

}  // namespace bundlegen
