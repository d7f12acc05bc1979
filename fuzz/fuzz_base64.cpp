// base64 text: the allocating decoder, and the plain one into a buffer of
// exactly the documented size, so that any overrun is caught.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "Support/base64.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* out = nullptr;
    int length = base64DecodeAlloc(data, unsigned(size), &out);
    zcfuzz::touch(out, size_t(length));
    std::free(out);

    std::vector<unsigned char> exact(size * 3 / 4);
    unsigned int written = 0;
    base64Decode(data, unsigned(size), exact.data(), &written);
    if (written > exact.size()) __builtin_trap();
    return 0;
}
