// Gzip files, read through zlib's file interface from an in-memory file.
#include <cstdlib>

#include "FuzzSupport.h"
#include "Support/ZipUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zcfuzz::MemoryFile file("gzip");
    file.assign(data, size);
    unsigned char* out = nullptr;
    int length = ccInflateGZipFile(file.path().c_str(), &out);
    if (length >= 0) zcfuzz::touch(out, size_t(length));
    std::free(out);
    return 0;
}
