#pragma once
// Files and folders, and whole-file reads and writes.
//
// Operations answer false (and, when asked, a reason in `error`) instead of
// throwing. Moving or copying onto an existing item fails, as does creating an
// existing folder without intermediate folders.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct NSFileAttributes {
    uint64_t size = 0;            // bytes; 0 for folders
    double modificationDate = 0;  // seconds since 1970
    bool isDirectory = false;
};

class NSFileManager {
public:
    static NSFileManager& defaultManager();

    // Follows symbolic links.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               std::string* error = nullptr) const;
    // Folders are removed with their contents.
    bool removeItemAtPath(const std::string& path, std::string* error = nullptr) const;
    bool moveItemAtPath(const std::string& src, const std::string& dst, std::string* error = nullptr) const;
    bool copyItemAtPath(const std::string& src, const std::string& dst, std::string* error = nullptr) const;
    // Names (not paths) of the entries, sorted; empty with an error when the path is no folder.
    std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path, std::string* error = nullptr) const;
    std::optional<NSFileAttributes> attributesOfItemAtPath(const std::string& path,
                                                           std::string* error = nullptr) const;
};

namespace ns {
// The whole file; false (and `out` emptied) when it cannot be read.
bool readFile(const std::string& path, std::vector<uint8_t>& out);
// Writes a temporary file beside `path` and renames it over `path`, so readers
// see the old or the new contents and a failed write leaves the old file.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t length);
inline bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}
inline bool writeFileAtomically(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, text.data(), text.size());
}
// Tests that kill the process in the middle of a write: called with the
// temporary file once it is written and synced, just before the rename makes it
// the file. Null (the default) for none.
using AtomicWriteHook = void (*)(const std::string& temporaryPath);
void setBeforeAtomicRename(AtomicWriteHook hook);
}  // namespace ns
