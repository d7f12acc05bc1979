/*
 * Resolves the application's folders in order of precedence: an override set for the process, then
 * an environment variable, then a default. The bundle defaults to a folder beside the executable,
 * and the home defaults to a folder under the XDG directories. The two overrides are shared
 * strings guarded by one mutex. They are read under the lock and copied out, so environment
 * lookups and folder creation happen unlocked. Every home-derived path passes through ensured,
 * which creates the folder and ignores failure, so a returned folder may still not exist. The
 * bundle path is never created.
 */
#include "foundation/AppPaths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ns {
namespace {
std::mutex m;
std::string bundleOverride, homeOverride;

// Reads the /proc/self/exe link to find the running binary's folder. When the link cannot be read
// it falls back to the working directory, so the default bundle then sits under wherever the
// process started.
std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : exe.parent_path().string();
}

// Creates the folder with any missing parents and answers the path unchanged. An error is
// swallowed, so the folder may be absent or unwritable.
std::string ensured(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return path;
}
}  // namespace

std::string bundlePath() {
    {
        std::lock_guard lock(m);
        if (!bundleOverride.empty()) return bundleOverride;
    }
    // An empty ZC_BUNDLE_DIR counts as unset, just as an empty override does.
    if (const char* env = std::getenv("ZC_BUNDLE_DIR"); env && *env) return env;
    return (fs::path(executableDir()) / "bundle").string();
}

// An XDG base directory: the variable when it holds an absolute path (others
// are to be ignored), else the fallback under the home folder.
static fs::path xdgFolder(const char* variable, const char* fallback) {
    if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    // Without HOME, or with it empty, the fallback lands under /tmp, for example
    // /tmp/.local/share.
    return fs::path(home && *home ? home : "/tmp") / fallback;
}

std::string namedAppHomePath() {
    {
        std::lock_guard lock(m);
        if (!homeOverride.empty()) return homeOverride;
    }
    if (const char* env = std::getenv("ZC_APP_HOME"); env && *env) return env;
    return {};
}

std::string appHomePath() {
    std::string named = namedAppHomePath();
    // A named home is used exactly as given, with no application folder appended beneath it.
    if (!named.empty()) return ensured(named);
    return ensured((xdgFolder("XDG_DATA_HOME", ".local/share") / "ZuliCookie").string());
}

std::string documentsPath() { return ensured((fs::path(appHomePath()) / "Documents").string()); }
std::string cachesPath() {
    // A named home keeps everything together; the player's own caches go where the desktop keeps caches.
    std::string named = namedAppHomePath();
    if (!named.empty()) return ensured((fs::path(ensured(named)) / "Library/Caches").string());
    return ensured((xdgFolder("XDG_CACHE_HOME", ".cache") / "ZuliCookie").string());
}
std::string preferencesPath() { return ensured((fs::path(appHomePath()) / "Library/Preferences").string()); }
std::string temporaryPath() { return ensured((fs::path(appHomePath()) / "tmp").string()); }

// Only later lookups see the change; path strings already handed out keep the old value.
void setBundlePath(const std::string& path) {
    std::lock_guard lock(m);
    bundleOverride = path;
}
void setAppHomePath(const std::string& path) {
    std::lock_guard lock(m);
    homeOverride = path;
}
}  // namespace ns
