#pragma once
// Writes the plist "DownloadList" (in the caches' "Plist" folder): every media
// file found in a folder and in the bundle, under its base name, with the
// storage link it would be fetched from. Nothing reads it back; it is the
// list a maintainer uploads the storage from.
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class DownloadListGenerator : public NSObject {
public:
    DownloadListGenerator() = default;
    bool init() { return true; }

    // Links point at "<base>.zip" when on (the default), else at the file itself.
    bool isZipOnly() const { return isZipOnly_; }
    void setIsZipOnly(bool v) { isZipOnly_ = v; }

    // The entries for the files of `cachePath` then of the bundle whose
    // extension (the name without its base and ".") is one of `fileTypes`.
    PlistValue listWithFileTypes(const std::vector<std::string>& fileTypes, const std::string& cachePath) const;
    // Builds the list and writes it; false when it could not be written.
    bool generatePlistWithFileTypes(const std::vector<std::string>& fileTypes, const std::string& cachePath);

protected:
    ~DownloadListGenerator() override = default;

private:
    bool isZipOnly_ = true;
};
