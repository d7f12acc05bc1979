#pragma once
// Unpacks a downloaded zip archive into a folder, treating every byte of it as
// hostile: entry names that climb out ("..", absolute paths, drive letters),
// symlinks and other special entries are refused, and the uncompressed sizes
// are capped per entry and in total. Everything is first written into a fresh
// staging folder; only when the whole archive has unpacked cleanly are its
// files moved into the target folder (replacing files already there), so a
// refused archive leaves nothing behind.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ZipExtractor {

struct Limits {
    uint64_t maxEntryBytes = 64ull << 20;
    uint64_t maxTotalBytes = 256ull << 20;
    uint64_t maxEntries = 20000;
    // What this archive may still add to a budget it shares with others (a
    // package's archives together), counted as the disk pays for its entries
    // (`diskBytes`); checked before anything is written.
    uint64_t room = std::numeric_limits<uint64_t>::max();
};

enum class Result {
    Ok,
    CannotOpen,       // not a zip archive (or unreadable)
    UnsafeEntry,      // a name that escapes, a symlink or a special file
    TooLarge,         // an entry or the whole archive over the limits
    Corrupt,          // broken data, bad checksum
    WriteFailed,      // the staging folder or the target could not be written
    NoRoom,           // within its own limits, but more than `room`
};

// What an archive that unpacked brought into the folder (paths relative to it).
struct Unpacked {
    uint64_t diskBytes = 0;             // what its files and the folders it created take on disk
    std::vector<std::string> files;     // every file written, new or replacing one
    std::vector<std::string> created;   // the files and folders that were not there before (folders end in "/")
};

const char* describe(Result result);

// The disk gives a file or a folder at least a block: a storage of a great many
// tiny entries costs far more than their bytes. A file costs its size rounded up
// to a block, and at least one (an empty file too); a folder costs one block.
constexpr uint64_t kDiskBlock = 4096;
constexpr uint64_t diskBytes(uint64_t fileSize) {
    if (fileSize > std::numeric_limits<uint64_t>::max() - kDiskBlock) return std::numeric_limits<uint64_t>::max();
    return fileSize <= kDiskBlock ? kDiskBlock : (fileSize + kDiskBlock - 1) / kDiskBlock * kDiskBlock;
}

// The largest archive file that can unpack within the limits: its total plus
// an eighth for the entries' headers (and a little for tiny limits). A download
// of an archive is stopped once it passes this size.
uint64_t maxArchiveBytes(const Limits& limits);

// True when `name` is a relative path that stays inside the folder it is
// unpacked into: no empty name, no leading "/" or "\", no drive letter, no
// "." or ".." component, no NUL.
bool isSafeEntryName(const std::string& name);

// Unpacks `archivePath` into `destination` (created when missing). `stagingParent`
// is where the staging folder is made; it must be on the same filesystem as
// `destination`. On any failure nothing in `destination` has changed.
Result extract(const std::string& archivePath, const std::string& destination, const std::string& stagingParent,
               const Limits& limits = Limits(), Unpacked* unpacked = nullptr);

}  // namespace ZipExtractor
