/*
 * Keeps one access token as a whole file under the application home. load reads the file's bytes
 * back as a string, and save either writes the token through the private-file helper or, when the
 * token is empty, deletes the file.
 */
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
#include "foundation/PrivateFile.h"

namespace {
std::string folder() { return ns::appHomePath() + "/Library/Keychain"; }
}  // namespace

std::string TwitterTokenStore::path() { return folder() + "/cachedXAuthAccessTokenKey"; }

// A missing file, an unopenable file and an empty file all give "", the same value save treats as
// no token.
std::string TwitterTokenStore::load() {
    std::ifstream in(path(), std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TwitterTokenStore::save(const std::string& token) {
    std::error_code ec;
    // std::filesystem::remove with an error_code reports no error when the file is already gone,
    // so clearing twice still returns true.
    if (token.empty()) {
        std::filesystem::remove(path(), ec);
        if (ec) NSLog("TwitterTokenStore: cannot remove the stored token: %s", ec.message().c_str());
        return !ec;
    }
    std::string error;
    const bool ok = ns::writePrivateFile(folder(), path(), token, &error);
    // Only the helper's error text goes to the log, never the token.
    if (!ok) NSLog("TwitterTokenStore: cannot write the token file: %s", error.c_str());
    return ok;
}
