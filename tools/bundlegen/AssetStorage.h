#pragma once
// The content packages as the asset storage serves them: each file of a
// package's download list is a zip archive of its own under the list's link,
// in a folder beside the bundle, and the bundle goes without it. Serving that
// folder over HTTP (README: "Content packages") gives the game real downloads.
#include <cstdint>
#include <string>
#include <vector>

namespace bundlegen {

// The storage folder; set once by main before any job runs. Clears the
// archives of an earlier run, and the package files an earlier bundle held.
void setStorageDir(const std::string& dir);
const std::string& storageDir();

// Whether the bundle file of that name belongs to a content package.
bool isPackageFile(const std::string& fileName);
// Writes the package file as its archive in the storage folder.
void writePackageArchive(const std::string& fileName, const std::vector<uint8_t>& bytes);
// The package files no job has written; each is an error of the run.
std::vector<std::string> missingPackageArchives();

// A zip archive holding the files at its root, stored uncompressed (the files are PNGs).
std::vector<uint8_t> zipArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

}  // namespace bundlegen
