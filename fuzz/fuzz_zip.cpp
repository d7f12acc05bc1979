// Content-package archives, unpacked into a scratch folder and cleared after each input.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "services/ZipExtractor.h"

namespace {
std::string gRoot;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    // Under TMPDIR, as every other scratch folder of the project.
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "zc-fuzz-zip-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) std::abort();
    gRoot = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gRoot, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zcfuzz::MemoryFile file("zip");
    file.assign(data, size);
    ZipExtractor::Limits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxEntries = 256;
    ZipExtractor::extract(file.path(), gRoot + "/Asset", gRoot + "/Temp", limits);
    std::error_code ec;
    std::filesystem::remove_all(gRoot + "/Asset", ec);
    return 0;
}
