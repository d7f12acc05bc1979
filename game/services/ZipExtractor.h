#pragma once
// Unpacks a downloaded zip archive into a folder, treating every byte of it as
// hostile: entry names that climb out ("..", absolute paths, drive letters),
// symlinks and other special entries are refused, and the uncompressed sizes
// are capped per entry and in total. Everything is first written into a fresh
// staging folder; only when the whole archive has unpacked cleanly are its
// files moved into the target folder (replacing files already there), so a
// refused archive leaves nothing behind.
#include <cstdint>
#include <string>

namespace ZipExtractor {

struct Limits {
    uint64_t maxEntryBytes = 64ull << 20;
    uint64_t maxTotalBytes = 256ull << 20;
    uint64_t maxEntries = 20000;
};

enum class Result {
    Ok,
    CannotOpen,       // not a zip archive (or unreadable)
    UnsafeEntry,      // a name that escapes, a symlink or a special file
    TooLarge,         // an entry or the whole archive over the limits
    Corrupt,          // broken data, bad checksum
    WriteFailed,      // the staging folder or the target could not be written
};

const char* describe(Result result);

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
               const Limits& limits = Limits());

}  // namespace ZipExtractor
