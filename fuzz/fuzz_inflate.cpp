// zlib and gzip streams in memory; the first byte picks the starting buffer size.
#include <cstdlib>

#include "FuzzSupport.h"
#include "Support/ZipUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    unsigned int hint = (unsigned(data[0]) + 1) * 64;
    unsigned char* out = nullptr;
    unsigned int length = ccInflateBufferWithHint(data + 1, unsigned(size - 1), &out, hint);
    zcfuzz::touch(out, length);
    std::free(out);
    return 0;
}
