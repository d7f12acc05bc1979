/*
 * Loads a PVR texture file into one GL texture. unpackPVRData reads the fixed header for size,
 * pixel type, alpha mask and data length. It picks the matching row of kTable and splits the data
 * after the header into mipmap levels that point into the file bytes. createGLTexture then uploads
 * those levels in order, halving the size each time. The levels are only valid while the file data
 * lives, so initWithContentsOfFile runs both steps and forgets the levels before freeing the data.
 */
#include "CCTexturePVR.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "CCTextureReadAhead.h"
#include "Support/CCFileUtils.h"
#include "Support/ccUtils.h"
#include "ccGLStateCache.h"
#include "ccMacros.h"

namespace {
constexpr GLenum kGL_BGRA = 0x80E1;
constexpr GLenum kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 0x8C03;
constexpr GLenum kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 0x8C02;

constexpr uint32_t kPVRTypePVRTC2 = 0x18;
constexpr uint32_t kPVRTypePVRTC4 = 0x19;
constexpr uint32_t kPVRTypeBGRA8888 = 0x1a;

// Searched in this order; the row is the table format index.
constexpr ccPVRTexturePixelFormatInfo kTable[kCCPVRTableFormatCount] = {
    {0x10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, kCCTexture2DPixelFormat_RGBA4444},
    {0x11, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, kCCTexture2DPixelFormat_RGBA5551},
    {0x12, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, kCCTexture2DPixelFormat_RGBA8888},
    {0x13, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, kCCTexture2DPixelFormat_RGB565},
    {0x15, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, kCCTexture2DPixelFormat_RGB888},
    {0x1b, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, kCCTexture2DPixelFormat_A8},
    {0x16, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, kCCTexture2DPixelFormat_L8},
    {0x17, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, kCCTexture2DPixelFormat_LA88},
    {kPVRTypePVRTC2, kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 2, true, kCCTexture2DPixelFormat_PVRTC2},
    {kPVRTypePVRTC4, kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 4, true, kCCTexture2DPixelFormat_PVRTC4},
    {kPVRTypeBGRA8888, GL_RGBA, kGL_BGRA, GL_UNSIGNED_BYTE, 32, false, kCCTexture2DPixelFormat_RGBA8888},
};

uint32_t readLE32(const unsigned char* p) {
    // Little-endian: bytes 01 00 00 00 read as 1, whatever the host's byte order.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// a * b, or UINT64_MAX when that does not fit: sizes only get compared with real lengths.
uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
    // For example, 2^33 × 2^32 does not fit in 64 bits and returns UINT64_MAX, which is larger
    // than any real length.
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

// Bytes GL reads for one level of w x h texels of the row.
uint64_t bytesGLReads(const ccPVRTexturePixelFormatInfo& row, uint32_t w, uint32_t h) {
    // Compressed levels are padded to a minimum size. A 4 × 4 PVRTC4 level is read as 8 × 8 × 4 /
    // 8 = 32 bytes, and a 4 × 4 PVRTC2 level as 16 × 8 × 2 / 8 = 32 bytes.
    if (row.pvrType == kPVRTypePVRTC4) return saturatingMultiply(std::max(w, 8u), std::max(h, 8u)) * 4 / 8;
    if (row.pvrType == kPVRTypePVRTC2) return saturatingMultiply(std::max(w, 16u), std::max(h, 8u)) * 2 / 8;
    return saturatingMultiply(saturatingMultiply(w, h), row.bpp / 8);
}
}  // namespace

// An index out of range, including the unset marker, falls back to row 0, so callers always get a
// valid row.
const ccPVRTexturePixelFormatInfo& ccPVRTableFormat(uint32_t row) { return kTable[row < kCCPVRTableFormatCount ? row : 0]; }

CCTexturePVR* CCTexturePVR::pvrTextureWithContentsOfFile(const std::string& path) {
    auto* pvr = new CCTexturePVR();
    if (!pvr->initWithContentsOfFile(path)) {
        pvr->release();
        return nullptr;
    }
    return ns_autorelease(pvr);
}

CCTexturePVR* CCTexturePVR::pvrTextureWithContentsOfURL(const std::string& url) {
    if (url.rfind("file://", 0) != 0) return nullptr;
    return pvrTextureWithContentsOfFile(url.substr(7));
}

bool CCTexturePVR::initWithContentsOfURL(const std::string& url) {
    if (url.rfind("file://", 0) != 0) return false;
    return initWithContentsOfFile(url.substr(7));
}

CCTexturePVR::~CCTexturePVR() {
    // When retainName_ is set, the GL name belongs to someone else and is left alive.
    if (name_ != 0 && !retainName_) ccGLStateDeleteTexture(name_);
}

bool CCTexturePVR::initWithContentsOfFile(const std::string& path) {
    unsigned char* data = nullptr;
    long length = CCTextureReadAhead::readArchive(path, &data);
    if (length < 0) {
        // data is freed even when the read fails.
        std::free(data);
        CCLOG("engine: TexturePVR: cannot read '%s'", path.c_str());
        return false;
    }

    numberOfMipmaps_ = 0;
    name_ = 0;
    width_ = height_ = 0;
    tableFormatIndex_ = kCCPVRTableFormatUnset;
    hasAlpha_ = false;
    retainName_ = false;

    // createGLTexture runs only after a successful unpack, while the levels still point into data.
    bool ok = unpackPVRData(data, size_t(length)) && createGLTexture();
    std::free(data);
    // The levels pointed into the file data.
    numberOfMipmaps_ = 0;
    if (!ok) CCLOG("engine: TexturePVR: cannot load '%s'", path.c_str());
    return ok;
}

bool CCTexturePVR::unpackPVRData(const unsigned char* data, size_t length) {
    return unpackPVRData(data, length, CCTexture2D::deviceLimits());
}

bool CCTexturePVR::unpackPVRData(const unsigned char* data, size_t length, const CCTextureDeviceLimits& limits) {
    numberOfMipmaps_ = 0;
    if (!data || length < kCCPVRHeaderLength) {
        CCLOG("engine: TexturePVR: file too short for its header");
        return false;
    }
    // Header fields are read at fixed offsets, and the tag at offset 44 is checked before anything
    // else is trusted.
    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    uint32_t flags = readLE32(data + 16);
    uint32_t dataLength = readLE32(data + 20);
    uint32_t alphaMask = readLE32(data + 40);
    uint32_t tag = readLE32(data + 44);

    if (tag != kCCPVRTag) {
        CCLOG("engine: TexturePVR: not a PVR file");
        return false;
    }
    // Without NPOT support a width of 300, which rounds up to 512, is refused.
    if (!limits.supportsNPOT && (width != ccRoundUpToPowerOfTwo(width) || height != ccRoundUpToPowerOfTwo(height))) {
        CCLOG("engine: TexturePVR: sides of %u x %u are not powers of two", width, height);
        return false;
    }
    uint32_t pixelType = flags & 0xFF;
    uint32_t row = 0;
    while (row < kCCPVRTableFormatCount && kTable[row].pvrType != pixelType) ++row;
    // The index is recorded before the check; it equals the row count when no row matches.
    tableFormatIndex_ = row;
    if (row == kCCPVRTableFormatCount) {
        CCLOG("engine: TexturePVR: unsupported pixel type 0x%02X", pixelType);
        return false;
    }
    const ccPVRTexturePixelFormatInfo& info = kTable[row];

    width_ = width;
    height_ = height;
    hasAlpha_ = alphaMask != 0;
    format_ = info.ccPixelFormat;

    // The sum is computed in 64 bits, so a huge dataLength cannot wrap around and pass the length
    // check.
    if (uint64_t(kCCPVRHeaderLength) + dataLength > length) {
        CCLOG("engine: TexturePVR: file holds %zu bytes, its header promises %llu", length,
              static_cast<unsigned long long>(kCCPVRHeaderLength + uint64_t(dataLength)));
        return false;
    }

    uint32_t w = width;
    uint32_t h = height;
    uint64_t offset = 0;
    while (offset < dataLength) {
        uint32_t blockWidth = 1;
        uint32_t blockHeight = 1;
        if (pixelType == kPVRTypeBGRA8888) {
            if (!limits.supportsBGRA8888) {
                CCLOG("engine: TexturePVR: BGRA8888 not supported on this device");
                return false;
            }
        } else if (pixelType == kPVRTypePVRTC4) {
            blockWidth = 4;
            blockHeight = 4;
        } else if (pixelType == kPVRTypePVRTC2) {
            blockWidth = 8;
            blockHeight = 4;
        }
        // Each side counts at least two blocks. A 64 × 64 PVRTC4 level is 16 × 16 blocks of 4 × 4
        // × 4 / 8 = 8 bytes, which is 2048 bytes. The next level, 32 × 32, is 512 bytes.
        uint64_t widthBlocks = std::max<uint64_t>(w / blockWidth, 2);
        uint64_t heightBlocks = std::max<uint64_t>(h / blockHeight, 2);
        uint64_t bytesPerBlock = uint64_t(blockWidth) * blockHeight * info.bpp / 8;
        uint64_t levelSize = saturatingMultiply(saturatingMultiply(widthBlocks, heightBlocks), bytesPerBlock);
        // The last level is cut at the end of the data instead of read past it; createGLTexture
        // then refuses any level that came up short.
        uint64_t packetLength = std::min<uint64_t>(levelSize, dataLength - offset);

        // If the level table would overflow, the level count is reset so that nothing half-filled
        // is used.
        if (numberOfMipmaps_ + 1 >= CC_PVRMIPMAP_MAX) {
            CCLOG("TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value");
            numberOfMipmaps_ = 0;
            return false;
        }
        mipmaps_[numberOfMipmaps_].address = data + kCCPVRHeaderLength + offset;
        mipmaps_[numberOfMipmaps_].len = uint32_t(packetLength);
        numberOfMipmaps_++;

        offset += packetLength;
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return true;
}

bool CCTexturePVR::createGLTexture() { return createGLTexture(CCTexture2D::deviceLimits()); }

bool CCTexturePVR::createGLTexture(const CCTextureDeviceLimits& limits) {
    uint32_t w = width_;
    uint32_t h = height_;
    if (numberOfMipmaps_ > 0) {
        if (name_ != 0) ccGLStateDeleteTexture(name_);
        name_ = 0;
        // Level rows are packed without padding, so the unpack alignment is set to one byte.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGenTextures(1, &name_);
        ccGLStateBindTexture2D(name_);
    }
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) CCLOG("OpenGL error 0x%04X in %s %d", err, "-[CCTexturePVR createGLTexture]", __LINE__);

    const ccPVRTexturePixelFormatInfo& info = ccPVRTableFormat(tableFormatIndex_);
    // Levels go up in order from level 0, each half the size of the one before and never below 1.
    // For example, 64 × 32 runs through 32 × 16 and down to 1 × 1.
    for (int i = 0; i < numberOfMipmaps_; ++i) {
        if (info.compressed && !limits.supportsPVRTC) {
            CCLOG("engine: TexturePVR: PVRTC images are not supported");
            return false;
        }
        const CCPVRMipmap& level = mipmaps_[i];
        // Levels clipped by the end of the data are refused rather than read past.
        if (bytesGLReads(info, w, h) > level.len) {
            CCLOG("engine: TexturePVR: level %d of %u x %u is cut short (%u bytes)", i, w, h, level.len);
            return false;
        }
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, GLsizei(w), GLsizei(h), 0,
                                   GLsizei(level.len), level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, GLint(info.internalFormat), GLsizei(w), GLsizei(h), 0, info.format,
                         info.type, level.address);
        }
        // The error is checked after each level, and the first failure stops the upload.
        err = glGetError();
        if (err != GL_NO_ERROR) {
            CCLOG("engine: TexturePVR: Error uploading compressed texture level: %u . glError: 0x%04X", unsigned(i),
                  err);
            return false;
        }
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return true;
}
