// CCZ bytes in memory: header checks and inflation into the stated length.
#include <cstdlib>

#include "FuzzSupport.h"
#include "Support/ZipUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* out = nullptr;
    int length = ccInflateCCZData(data, size, &out);
    if (length >= 0) zcfuzz::touch(out, size_t(length));
    std::free(out);
    return 0;
}
