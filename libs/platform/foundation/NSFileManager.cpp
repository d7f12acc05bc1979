/*
 * Wraps std::filesystem and POSIX calls behind NSFileManager's error-string interface, plus ns
 * helpers for whole-file reads and durable writes. Operations report failure through the local
 * fail helpers, which fill the optional error string and return false. A move tries a rename first
 * and, across file systems, falls back to copy then remove. writeFileAtomically writes a mkstemp
 * file beside the target, syncs it, calls the optional test hook, renames it into place and then
 * syncs the folder.
 */
#include "foundation/NSFileManager.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Always answers false so callers can write return fail(...); a null error pointer just drops the
// text.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool fail(std::string* error, const std::string& what, const std::error_code& ec) {
    return fail(error, what + ": " + ec.message());
}
}  // namespace

NSFileManager& NSFileManager::defaultManager() {
    static NSFileManager manager;
    return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // An empty path or a status error counts as absent, so a path that cannot be examined answers
    // false instead of throwing.
    bool exists = !path.empty() && !ec && fs::exists(st);
    if (isDirectory) *isDirectory = exists && fs::is_directory(st);
    return exists;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          std::string* error) const {
    if (path.empty()) return fail(error, "empty path");
    std::error_code ec;
    if (withIntermediateDirectories) {
        fs::create_directories(path, ec);
        if (ec) return fail(error, "cannot create folder " + path, ec);
        // The is_directory check rejects a path that exists but is not a folder.
        if (!fs::is_directory(path, ec)) return fail(error, path + " exists and is not a folder");
        return true;
    }
    // symlink_status is used so a dangling link at the path also counts as existing.
    if (fs::exists(fs::symlink_status(path, ec))) return fail(error, path + " already exists");
    // create_directory answers false when nothing was created; that or an error code is a failure.
    if (!fs::create_directory(path, ec) || ec) return fail(error, "cannot create folder " + path, ec);
    return true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, std::string* error) const {
    std::error_code ec;
    // Checked with symlink_status, so a dangling link can still be removed; remove_all removes a
    // link itself, not its target.
    if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return fail(error, "no such item " + path);
    fs::remove_all(path, ec);
    if (ec) return fail(error, "cannot remove " + path, ec);
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& src, const std::string& dst, std::string* error) const {
    std::error_code ec;
    if (src.empty() || !fs::exists(fs::symlink_status(src, ec))) return fail(error, "no such item " + src);
    // dst must not exist even as a dangling link, so the rename never replaces anything.
    if (dst.empty() || fs::exists(fs::symlink_status(dst, ec))) return fail(error, dst + " already exists");
    fs::rename(src, dst, ec);
    if (!ec) return true;
    // Only a cross-device error falls back to copying; any other rename failure is reported as is.
    if (ec != std::errc::cross_device_link) return fail(error, "cannot move " + src, ec);
    // Another file system: copy, then remove the original only once the copy stands.
    if (!copyItemAtPath(src, dst, error)) return false;
    // If this removal fails, both src and the copy at dst remain, and the error text is the
    // removal's.
    return removeItemAtPath(src, error);
}

bool NSFileManager::copyItemAtPath(const std::string& src, const std::string& dst, std::string* error) const {
    std::error_code ec;
    if (src.empty() || !fs::exists(fs::symlink_status(src, ec))) return fail(error, "no such item " + src);
    if (dst.empty() || fs::exists(fs::symlink_status(dst, ec))) return fail(error, dst + " already exists");
    // recursive copies folders with their contents; copy_symlinks copies links as links instead of
    // what they point to.
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return fail(error, "cannot copy " + src, ec);
    return true;
}

std::vector<std::string> NSFileManager::contentsOfDirectoryAtPath(const std::string& path, std::string* error) const {
    std::vector<std::string> names;
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) {
        fail(error, path + " is not a folder");
        return names;
    }
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        fail(error, "cannot list " + path, ec);
        // A partial listing is discarded on error, so callers get every name or none.
        return {};
    }
    // Directory order is unspecified; a byte-wise sort makes it stable, e.g. "B" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<NSFileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path,
                                                                      std::string* error) const {
    struct stat st {};
    // ::stat follows links, so these are the target's attributes and a dangling link is "no such
    // item".
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        fail(error, "no such item " + path);
        return std::nullopt;
    }
    NSFileAttributes a;
    a.isDirectory = S_ISDIR(st.st_mode);
    a.size = a.isDirectory ? 0 : uint64_t(st.st_size);
    // Seconds plus nanoseconds as a fraction: tv_sec 10 and tv_nsec 500000000 give 10.5.
    a.modificationDate = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return a;
}

namespace ns {
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Only regular files are read; a folder or device fails here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // st_size only sizes the reservation; the loop reads until read returns 0, so the result does
    // not depend on the size being current.
    out.reserve(size_t(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // An interrupted read is retried; any other error empties out so nothing partial is
        // returned.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

namespace {
// Atomic so a test can install or clear the hook while other threads write.
std::atomic<AtomicWriteHook> beforeRename{nullptr};
}  // namespace

void setBeforeAtomicRename(AtomicWriteHook hook) { beforeRename.store(hook); }

bool writeFileAtomically(const std::string& path, const void* bytes, size_t length) {
    // Null bytes are allowed only with length 0, which writes an empty file.
    if (path.empty() || (!bytes && length)) return false;
    // mkstemp replaces the six X's with a unique suffix and creates the file in the target's
    // folder, so the rename stays on one file system.
    std::string tmpl = path + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    // mkstemp creates mode 0600; fchmod sets 0644 so the renamed file is readable by others.
    bool ok = ::fchmod(fd, 0644) == 0;
    const char* p = static_cast<const char*>(bytes);
    size_t left = length;
    // write may take fewer bytes than asked, so the loop advances past each partial write; a
    // return of 0 counts as failure, so the loop cannot spin.
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    // The data must be on disk before the rename makes it the file.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failed write so the descriptor is released, and a close error fails
    // the write too.
    ok = ::close(fd) == 0 && ok;
    if (AtomicWriteHook hook = beforeRename.load(); ok && hook) hook(tmpl);
    ok = ok && ::rename(tmpl.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the file at path is left as it was.
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename lives in the folder: without this a power cut may undo it.
    std::string::size_type slash = path.rfind('/');
    // The containing folder: "data.bin" gives ".", "/data.bin" gives "/", "a/b/data.bin" gives
    // "a/b".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // some file systems cannot sync a folder; the file itself is safe
        ::close(dir);
    }
    return true;
}
}  // namespace ns
