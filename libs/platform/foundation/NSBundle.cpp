#include "foundation/NSBundle.h"

#include <filesystem>

#include "foundation/AppPaths.h"

namespace fs = std::filesystem;

NSBundle& NSBundle::mainBundle() {
    static NSBundle bundle;
    return bundle;
}

std::string NSBundle::bundlePath() const { return ns::bundlePath(); }

std::string NSBundle::pathForResource(const std::string& name, const std::string& type,
                                      const std::string& directory) const {
    if (name.empty()) return {};
    fs::path p = fs::path(bundlePath());
    if (!directory.empty()) p /= directory;
    p /= type.empty() ? name : name + "." + type;
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? p.lexically_normal().string() : std::string{};
}
