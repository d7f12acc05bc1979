#pragma once
// Texels made ready for GL away from the main thread: a decoded picture
// converted to its texture format, or the levels of a PVR file. Preparing
// one touches no GL; CCTexture2D uploads it on the main thread, whole or a
// band of rows at a time (see CCTexture2D::beginUpload).
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CCTexture2D.h"

struct CCTexturePixels {
    struct Level {
        size_t offset = 0;
        size_t length = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes;  // every level, one after the other
    size_t size = 0;
    std::vector<Level> levels;
    CCTexture2DPixelFormat format = kCCTexture2DPixelFormat_RGBA8888;
    GLenum internalFormat = GL_RGBA;
    GLenum glFormat = GL_RGBA;  // 0 for compressed levels
    GLenum glType = GL_UNSIGNED_BYTE;
    uint32_t bitsPerPixel = 32;
    bool compressed = false;
    // A PVR file's texture: its picture fills it and it keeps no program of its own.
    bool fromPVR = false;
    bool premultiplied = false;
    CGSize contentSize{};  // the picture's part, in pixels
    ccResolutionType resolution = kCCResolutionUnknown;

    // Whole levels only: several levels or compressed data are uploaded in one go.
    bool uploadsInBands() const { return !compressed && levels.size() == 1; }
    size_t rowBytes() const { return levels.empty() ? 0 : size_t(levels[0].width) * bitsPerPixel / 8; }
};
