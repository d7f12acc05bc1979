#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. A folder that cannot be made throws, so the test
// fails instead of carrying on with an empty path.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "zc-test") {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string tmpl = (base / (prefix + "-XXXXXX")).string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // A path inside the folder.
    std::string at(const std::string& relative) const { return (path_ / relative).string(); }
    // Writes `bytes` to `relative`, making the folders on the way.
    std::string write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p.string();
    }

private:
    std::filesystem::path path_;
};
