/*
 * Maps each content-package file name to its archive path under the storage folder, writes each
 * such file there as a one-entry uncompressed zip, and records which names were written so the run
 * can report the rest. setStorageDir must run first: every archive path is joined to the folder it
 * stores, and it also clears the archive tree and stale package files of an earlier run. The
 * name-to-archive table is built once from the package list on first use and never changes.
 * zipArchive lays out local headers with file data, then the central directory, then the end
 * record.
 */
#include "AssetStorage.h"

#include <zlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "Output.h"
#include "Tables.h"

namespace fs = std::filesystem;

namespace bundlegen {

namespace {

std::string& storageDirValue() {
    static std::string dir;
    return dir;
}

// File name -> archive path under the storage folder.
const std::map<std::string, std::string>& archiveOfFile() {
    // Each entry's archive path is its link without the first character.
    static const std::map<std::string, std::string> map = [] {
        std::map<std::string, std::string> m;
        for (const PackageListEntry& e : packageListEntries()) m[e.file] = e.link.substr(1);
        return m;
    }();
    return map;
}

std::mutex writtenMutex;
std::set<std::string> written;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

void setStorageDir(const std::string& dir) {
    storageDirValue() = dir;
    std::error_code ec;
    // relative_path drops any root, so the tree removed always lies under dir; errors, such as the
    // tree being absent, are ignored through ec.
    fs::remove_all(fs::path(dir) / fs::path(kPackageLinkFolder).relative_path(), ec);
    fs::create_directories(dir);
    // Package files are served from the storage folder, so any copy an earlier run left in the
    // bundle output is deleted.
    for (const auto& [file, archive] : archiveOfFile()) fs::remove(fs::path(outputDir()) / file, ec);
}

const std::string& storageDir() { return storageDirValue(); }

bool isPackageFile(const std::string& fileName) { return archiveOfFile().count(fileName) != 0; }

void writePackageArchive(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    auto it = archiveOfFile().find(fileName);
    // Only files named in the package list have an archive path.
    if (it == archiveOfFile().end()) throw std::runtime_error(fileName + " belongs to no content package");
    fs::path path = fs::path(storageDir()) / it->second;
    fs::create_directories(path.parent_path());
    writeFile(path.string(), zipArchive({{fileName, bytes}}));
    // The set of written names is shared by every caller, so inserts and the check in
    // missingPackageArchives take the same lock.
    std::lock_guard lock(writtenMutex);
    written.insert(fileName);
}

std::vector<std::string> missingPackageArchives() {
    std::lock_guard lock(writtenMutex);
    std::vector<std::string> missing;
    for (const auto& [file, archive] : archiveOfFile())
        if (!written.count(file)) missing.push_back(file);
    return missing;
}

std::vector<uint8_t> zipArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::vector<uint8_t> out, central;
    for (const auto& [name, data] : files) {
        uint32_t crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
        // Byte offset of this local header, recorded later in the central directory entry.
        uint32_t offset = uint32_t(out.size());
        // Local header: version 2.0, no flags, stored, no date.
        put32(out, 0x04034b50);
        // Fields in order: version needed, flags, method 0 (stored), time, date; the central entry
        // repeats the same values.
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        // Compressed and uncompressed sizes are equal because the data is stored as is.
        put32(out, uint32_t(data.size()));
        put32(out, uint32_t(data.size()));
        // Name length, then zero extra-field length.
        put16(out, uint32_t(name.size()));
        put16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20);  // made on unix: the mode below is a plain file's
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, uint32_t(data.size()));
        put32(central, uint32_t(data.size()));
        put16(central, uint32_t(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // External attributes carry the unix mode in the high 16 bits.
        put32(central, 0100644u << 16);
        put32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    uint32_t centralOffset = uint32_t(out.size());
    out.insert(out.end(), central.begin(), central.end());
    // End record: disk numbers 0, entry counts on this disk and in total, directory size and
    // offset, no comment. Sizes and offsets are cut to 32 bits and counts to 16, which bounds what
    // one archive can describe.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(files.size()));
    put16(out, uint32_t(files.size()));
    put32(out, uint32_t(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

}  // namespace bundlegen
