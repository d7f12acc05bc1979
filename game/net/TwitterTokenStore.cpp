#include "net/TwitterTokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"

namespace {
std::string folder() { return ns::appHomePath() + "/Library/Keychain"; }
}  // namespace

std::string TwitterTokenStore::path() { return folder() + "/cachedXAuthAccessTokenKey"; }

std::string TwitterTokenStore::load() {
    std::ifstream in(path(), std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TwitterTokenStore::save(const std::string& token) {
    std::error_code ec;
    if (token.empty()) {
        std::filesystem::remove(path(), ec);
        if (ec) NSLog("TwitterTokenStore: cannot remove the stored token: %s", ec.message().c_str());
        return !ec;
    }
    std::filesystem::create_directories(folder(), ec);
    ::chmod(folder().c_str(), 0700);
    const std::string temporary = path() + ".tmp";
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        NSLog("TwitterTokenStore: cannot write the token file: %s", std::strerror(errno));
        return false;
    }
    // A umask cannot widen it, but an inherited ACL default could: say it plainly.
    ::fchmod(fd, 0600);
    size_t written = 0;
    while (written < token.size()) {
        ssize_t n = ::write(fd, token.data() + written, token.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    bool ok = written == token.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), path().c_str()) == 0;
    if (!ok) {
        NSLog("TwitterTokenStore: cannot write the token file: %s", std::strerror(errno));
        ::unlink(temporary.c_str());
    }
    return ok;
}
