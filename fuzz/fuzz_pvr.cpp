// PVR headers and level lists, then the real upload on a headless GL context.
// The first byte picks the device: NPOT, BGRA8888 and PVRTC support.
#include "CCTexturePVR.h"
#include "FuzzSupport.h"
#include "gl/EAGLContext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    EAGLContext* context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
    if (context) EAGLContext::setCurrentContext(context);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CCTextureDeviceLimits limits;
    limits.supportsNPOT = data[0] & 1;
    limits.supportsBGRA8888 = data[0] & 2;
    limits.supportsPVRTC = data[0] & 4;
    limits.maxTextureSize = 2048;
    auto* pvr = new CCTexturePVR();
    if (pvr->unpackPVRData(data + 1, size - 1, limits)) {
        for (int i = 0; i < pvr->numberOfMipmaps(); ++i) zcfuzz::touch(pvr->mipmap(i).address, pvr->mipmap(i).len);
        if (EAGLContext::currentContext()) pvr->createGLTexture(limits);
    }
    pvr->release();
    return 0;
}
