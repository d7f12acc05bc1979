/*
 * Writes a file only its owner may read by writing a sibling named path plus ".new", syncing it to
 * disk and renaming it over path. Any failure after the sibling is created removes it, so path
 * keeps its old contents.
 */
#include "foundation/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ns {
namespace {
bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // An interrupted write is retried, and a write of zero bytes counts as failure so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}
}  // namespace

bool writePrivateFile(const std::string& folder, const std::string& path, const std::string& contents,
                      std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // The umask cannot widen the mode, but an inherited default ACL could.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (error) *error = std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    return ok;
}
}  // namespace ns
