// TGA pictures in memory: every status, and every pixel byte of a loaded one.
#include "FuzzSupport.h"
#include "Support/TGAlib.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sImageTGA* image = ccTGALoadBuffer(data, size);
    if (image && image->status == TGA_OK) {
        zcfuzz::touch(image->pixels, size_t(image->width) * size_t(image->height) * (image->bitsPerPixel / 8));
    }
    ccTGAFreeImage(image);
    return 0;
}
