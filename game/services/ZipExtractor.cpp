/*
 * Extracts an archive in stages. unpackAll first walks the entry headers and checks the entry
 * count, the sizes and the disk cost against Limits. It then walks them again and writes each
 * entry into a fresh staging folder through unpackCurrent. canMoveInto checks the destination for
 * type clashes, and moveInto renames the staged files into place and records what it brought in
 * Unpacked. The StagingFolder guard deletes the staging folder when extract returns, whatever the
 * result. Disk cost is counted with diskBytes for each file and kDiskBlock for each folder, and
 * carried between entries as `charged`.
 */
#include "services/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace ZipExtractor {

namespace {

// Bit 0 of an entry's general-purpose flag marks it as encrypted in the zip format; such entries
// are refused as Corrupt.
constexpr uint64_t kFlagEncrypted = 1;

// Removes the staging folder however the extraction ended.
struct StagingFolder {
    // Empty until mkdtemp succeeds, so a failed creation leaves the destructor nothing to remove.
    std::string path;
    ~StagingFolder() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Loops because write may take fewer bytes than asked for; EINTR retries, and any other error
// fails.
bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

// Only plain files and folders come out of an archive.
bool isSpecialEntry(uint64_t externalAttributes) {
    // Unix mode bits sit in the upper 16 bits of the external attributes. A type of 0 (an archive
    // written without Unix modes) counts as plain; a symlink entry yields S_IFLNK and is refused.
    uint32_t type = uint32_t(externalAttributes >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// `charged` is what the archive's entries so far take on disk; this entry adds
// its own as its bytes arrive.
Result unpackCurrent(unzFile zip, const fs::path& target, uint64_t declaredSize, uint64_t& total, uint64_t& charged,
                     const Limits& limits) {
    // Even an empty file costs a block (diskBytes(0) is 4096), so the room is checked before the
    // file is created.
    if (charged + diskBytes(0) > limits.room) return Result::NoRoom;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Result::Corrupt;
    // The target was removed just before this call, so O_EXCL and O_NOFOLLOW make a file or link
    // that reappears here fail instead of being written through.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return Result::WriteFailed;
    }
    Result result = Result::Ok;
    uint64_t written = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            result = Result::Corrupt;
            break;
        }
        written += uint64_t(n);
        total += uint64_t(n);
        // Checked chunk by chunk against the bytes actually decompressed, not the header, so a
        // stream that outgrows its declared size stops at the first chunk that passes it.
        if (written > declaredSize || written > limits.maxEntryBytes || total > limits.maxTotalBytes) {
            result = Result::TooLarge;
            break;
        }
        // Charged as the bytes arrive; e.g. with charged 8192 and room 12288, a file that reaches
        // 4097 bytes costs 8192, the total is 16384, and the entry stops as NoRoom.
        if (charged + diskBytes(written) > limits.room) {
            result = Result::NoRoom;
            break;
        }
        if (!writeAll(fd, buffer.data(), size_t(n))) {
            result = Result::WriteFailed;
            break;
        }
    }
    // Added after the loop whatever the outcome, so later entries see what this one took.
    charged += diskBytes(written);
    // A stream that ends before its declared size is damaged; the checksum is
    // only checked once everything declared has been read.
    if (result == Result::Ok && written != declaredSize) result = Result::Corrupt;
    // close can report a deferred write error, so it counts whenever no earlier failure has been
    // recorded.
    if (::close(fd) != 0 && result == Result::Ok) result = Result::WriteFailed;
    int closed = unzCloseCurrentFile(zip);  // reports a checksum mismatch
    if (result == Result::Ok && closed != UNZ_OK) result = Result::Corrupt;
    return result;
}

// Every folder an entry's name makes (its own, if it is one, and those above
// it), as paths relative to the folder unpacked into.
void addFoldersOf(const std::string& name, std::set<std::string>& folders) {
    // E.g. "a/b/c.txt" adds "a" and "a/b", and "a/b/" adds the same two.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        folders.insert(name.substr(0, slash));
}

// The first pass refuses on headers alone, before anything is written. The second pass walks the
// same entries and writes them into staging.
Result unpackAll(unzFile zip, const fs::path& staging, const fs::path& destination, const Limits& limits) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return Result::Corrupt;
    // The count is refused before any entry header is read.
    if (global.number_entry > limits.maxEntries) return Result::TooLarge;

    // What the entries would take on disk is weighed against the room before a
    // byte is written; an entry that writes more than it declared is stopped below.
    uint64_t declaredTotal = 0;
    uint64_t declaredDisk = 0;
    std::set<std::string> folders;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip)) {
        if (status != UNZ_OK) return Result::Corrupt;
        unz_file_info64 info{};
        // The first call only learns the length of the name; the second fills a string of that
        // length.
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Result::Corrupt;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return Result::Corrupt;
        if (info.uncompressed_size > limits.maxEntryBytes) return Result::TooLarge;
        declaredTotal += info.uncompressed_size;
        if (declaredTotal > limits.maxTotalBytes) return Result::TooLarge;
        addFoldersOf(name, folders);
        // Folder entries (trailing '/') are charged through `folders` instead, so a folder that is
        // both named and implied by a file costs one block.
        if (name.empty() || name.back() != '/') declaredDisk += diskBytes(info.uncompressed_size);
    }
    // A folder already in place costs nothing more. (Unsafe names are refused below.)
    uint64_t foldersDisk = 0;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // Short-circuits: an unsafe folder name is charged a block without being looked up under
        // the destination; the entry itself is refused in the second pass.
        if (!isSafeEntryName(folder) || !fs::exists(fs::symlink_status(destination / folder, ec)))
            foldersDisk += kDiskBlock;
    }
    // E.g. three 1-byte files and one new folder need 3 * 4096 + 4096 = 16384 bytes of room.
    if (declaredDisk + foldersDisk > limits.room) return Result::NoRoom;

    uint64_t total = 0;
    // Starts from the folders' cost, so the entries' blocks add on top of it, as in the first
    // pass's total.
    uint64_t charged = foldersDisk;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip)) {
        if (status != UNZ_OK) return Result::Corrupt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Result::Corrupt;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return Result::Corrupt;

        bool isFolder = !name.empty() && name.back() == '/';
        std::string relative = isFolder ? name.substr(0, name.size() - 1) : name;
        // Checked per entry in the second pass, so good entries before an unsafe one are already
        // staged; the whole staging folder is discarded on return.
        if (!isSafeEntryName(relative) || isSpecialEntry(info.external_fa)) return Result::UnsafeEntry;
        if (info.flag & kFlagEncrypted) return Result::Corrupt;

        // relative has passed isSafeEntryName, so target stays under staging.
        fs::path target = staging / relative;
        std::error_code ec;
        if (isFolder) {
            fs::create_directories(target, ec);
            // symlink_status rather than status, so a link to a folder does not pass as a folder.
            if (ec || !fs::is_directory(fs::symlink_status(target, ec))) return Result::WriteFailed;
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) return Result::WriteFailed;
        // A name given twice: the later entry wins, as it would when unpacked in place.
        fs::remove(target, ec);
        Result r = unpackCurrent(zip, target, info.uncompressed_size, total, charged, limits);
        if (r != Result::Ok) return r;
    }
    return Result::Ok;
}

// Checks that every staged file and folder can take its place before anything moves.
bool canMoveInto(const fs::path& staging, const fs::path& destination) {
    std::error_code ec;
    // A clash is a staged folder over an existing non-folder, or a staged file over an existing
    // folder; a file over a file or a link is allowed because rename replaces it.
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path target = destination / fs::relative(it->path(), staging);
        fs::file_status existing = fs::symlink_status(target, ec);
        // A failed lookup counts as nothing being there, and the error is cleared so it does not
        // end the walk.
        ec.clear();
        if (!fs::exists(existing)) continue;
        if (it->is_directory(ec)) {
            if (!fs::is_directory(existing)) return false;  // a file or a link where a folder goes
        } else if (fs::is_directory(existing)) {
            return false;
        }
    }
    // An iteration error also refuses the move.
    return !ec;
}

bool moveInto(const fs::path& staging, const fs::path& destination, Unpacked& unpacked) {
    std::error_code ec;
    // The iterator yields each folder before its contents, so every folder exists at the
    // destination before files are renamed into it.
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path relative = fs::relative(it->path(), staging);
        fs::path target = destination / relative;
        std::error_code statError;
        bool existed = fs::exists(fs::symlink_status(target, statError));
        if (it->is_directory(ec)) {
            // create_directory does not fail on a folder that already exists, and canMoveInto has
            // checked that anything there is a folder; only new folders are recorded.
            fs::create_directory(target, ec);
            if (ec) return false;
            if (!existed) {
                unpacked.created.push_back(relative.generic_string() + "/");
                unpacked.diskBytes += kDiskBlock;
            }
        } else {
            // The size is read before rename, because the staged path is gone afterwards.
            uint64_t size = it->file_size(ec);
            if (ec) return false;
            // rename replaces a file (or a link itself) atomically and never follows a link.
            fs::rename(it->path(), target, ec);
            if (ec) return false;
            unpacked.diskBytes += diskBytes(size);
            unpacked.files.push_back(relative.generic_string());
            if (!existed) unpacked.created.push_back(relative.generic_string());
        }
    }
    return !ec;
}

}  // namespace

const char* describe(Result result) {
    switch (result) {
    case Result::Ok: return "ok";
    case Result::CannotOpen: return "not a zip archive";
    case Result::UnsafeEntry: return "an entry would be written outside the folder or is not a plain file";
    case Result::TooLarge: return "the archive unpacks to more than allowed";
    case Result::Corrupt: return "the archive is damaged";
    case Result::WriteFailed: return "the files could not be written";
    case Result::NoRoom: return "the archive unpacks to more than the room left for it";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

uint64_t maxArchiveBytes(const Limits& limits) {
    // E.g. the default 256 MiB total gives 268435456 + 33554432 + 65536 = 302055424 bytes.
    return limits.maxTotalBytes + limits.maxTotalBytes / 8 + (64u << 10);
}

bool isSafeEntryName(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.front() == '/') return false;
    if (name.find(':') != std::string::npos) return false;  // drive letters and their kin
    size_t start = 0;
    // `<=` lets the part after the last '/' be checked too; a trailing '/' leaves an empty last
    // part and is refused, as is "a//b".
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

Result extract(const std::string& archivePath, const std::string& destination, const std::string& stagingParent,
               const Limits& limits, Unpacked* unpacked) {
    Unpacked ignored;
    Unpacked& report = unpacked ? *unpacked : ignored;
    // Cleared first, so a caller's report never keeps values from an earlier call.
    report = Unpacked();
    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip) return Result::CannotOpen;

    std::error_code ec;
    fs::create_directories(stagingParent, ec);
    std::string pattern = stagingParent + "/unzip-XXXXXX";
    StagingFolder staging;
    // mkdtemp replaces the X's in place, so `pattern` becomes the folder's path.
    if (!ec && ::mkdtemp(pattern.data())) staging.path = pattern;
    if (staging.path.empty()) {
        unzClose(zip);
        return Result::WriteFailed;
    }

    Result result = unpackAll(zip, staging.path, destination, limits);
    // The archive is closed before anything moves; unpackAll's result alone decides whether to go
    // on.
    unzClose(zip);
    if (result != Result::Ok) return result;

    fs::create_directories(destination, ec);
    // The destination must end up a real folder, not a link to one.
    if (ec || !fs::is_directory(fs::symlink_status(destination, ec))) return Result::WriteFailed;
    if (!canMoveInto(staging.path, destination)) return Result::WriteFailed;
    if (!moveInto(staging.path, destination, report)) return Result::WriteFailed;
    return Result::Ok;
}

}  // namespace ZipExtractor
