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

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : exe.parent_path().string();
}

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
    if (const char* env = std::getenv("ZC_BUNDLE_DIR"); env && *env) return env;
    return (fs::path(executableDir()) / "bundle").string();
}

std::string appHomePath() {
    {
        std::lock_guard lock(m);
        if (!homeOverride.empty()) return ensured(homeOverride);
    }
    if (const char* env = std::getenv("ZC_APP_HOME"); env && *env) return ensured(env);
    const char* home = std::getenv("HOME");
    return ensured((fs::path(home && *home ? home : "/tmp") / ".local/share/ZuliCookie").string());
}

std::string documentsPath() { return ensured((fs::path(appHomePath()) / "Documents").string()); }
std::string cachesPath() { return ensured((fs::path(appHomePath()) / "Library/Caches").string()); }
std::string preferencesPath() { return ensured((fs::path(appHomePath()) / "Library/Preferences").string()); }
std::string temporaryPath() { return ensured((fs::path(appHomePath()) / "tmp").string()); }

void setBundlePath(const std::string& path) {
    std::lock_guard lock(m);
    bundleOverride = path;
}
void setAppHomePath(const std::string& path) {
    std::lock_guard lock(m);
    homeOverride = path;
}
}  // namespace ns
