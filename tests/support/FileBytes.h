#pragma once
// A whole file as bytes, for tests that damage stored files or look into them.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"

// The file's bytes; empty when it cannot be read.
inline PlistValue::Bytes readFileBytes(const std::filesystem::path& path) {
    PlistValue::Bytes out;
    ns::readFile(path.string(), out);
    return out;
}

// The file's content as text; empty when it cannot be read.
inline std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content with `bytes`.
inline void writeFileBytes(const std::filesystem::path& path, const PlistValue::Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What the disk gave one file or folder (its allocated blocks, as du counts
// them; a link itself, not what it names); 0 when it is not there.
inline uint64_t diskUsage(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}
