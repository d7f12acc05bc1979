/*
 * Stores one token as a JSON object with the fields app_id, access_token and expires_at. load()
 * checks the size, the syntax and the field types, and deletes a file that fails any of these
 * checks. It then rejects a token that belongs to another app or has expired, without deleting it.
 * save() hands the text to writePrivateFile.
 */
#include "services/FacebookTokenCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/PrivateFile.h"

namespace {

constexpr const char* kPrefix = "FacebookTokenCache: ";
// A token file is a few hundred bytes; anything much larger is not ours.
constexpr std::streamoff kMaxFileSize = 64 * 1024;

std::string tokenCacheFolder() { return ns::appHomePath() + "/Library/Keychain"; }

void removeUnreadable() {
    NSLog("%sthe token cache is unreadable; it is removed", kPrefix);
    FacebookTokenCache::clear();
}

}  // namespace

std::string FacebookTokenCache::path() { return tokenCacheFolder() + "/FacebookAccessToken"; }

std::optional<FacebookToken> FacebookTokenCache::load(const std::string& appId, double now) {
    // Opening at the end lets tellg report the size before anything is read.
    std::ifstream in(path(), std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, which is treated like an oversized file.
    if (size < 0 || size > kMaxFileSize) {
        removeUnreadable();
        return std::nullopt;
    }
    in.seekg(0);
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing throws nothing; bad JSON yields a discarded value, which is caught below.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    // Gives null unless the document is an object that has the key.
    auto field = [&](const char* key) -> const nlohmann::json* {
        if (!doc.is_object()) return nullptr;
        auto it = doc.find(key);
        return it == doc.end() ? nullptr : &*it;
    };
    const nlohmann::json* app = field("app_id");
    const nlohmann::json* token = field("access_token");
    const nlohmann::json* expires = field("expires_at");
    // An empty token string counts as unreadable too.
    if (doc.is_discarded() || !app || !app->is_string() || !token || !token->is_string() ||
        token->get<std::string>().empty() || !expires || !expires->is_number()) {
        removeUnreadable();
        return std::nullopt;
    }
    FacebookToken result{app->get<std::string>(), token->get<std::string>(), expires->get<double>()};
    // Another app's token is left on disk, not deleted.
    if (result.appId != appId) return std::nullopt;
    // An expiresAt of 0 never expires; one equal to now counts as expired.
    if (result.expiresAt > 0 && result.expiresAt <= now) return std::nullopt;
    return result;
}

bool FacebookTokenCache::save(const FacebookToken& token) {
    const std::string text =
        nlohmann::json{{"app_id", token.appId}, {"access_token", token.accessToken}, {"expires_at", token.expiresAt}}
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string error;
    const bool ok = ns::writePrivateFile(tokenCacheFolder(), path(), text, &error);
    if (!ok) NSLog("%scannot write the token cache: %s", kPrefix, error.c_str());
    return ok;
}

void FacebookTokenCache::clear() {
    std::error_code ec;
    std::filesystem::remove(path(), ec);
    // Removing a file that does not exist is not an error, so only real failures are logged.
    if (ec) NSLog("%scannot remove the token cache: %s", kPrefix, ec.message().c_str());
}
