#pragma once
// PVR version-2 texture files (a 52-byte header and every mipmap level),
// plain or wrapped in gzip or CCZ: parsed, checked against the device and
// uploaded into a new GL texture. CCTexture2D takes the GL name over.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "CCTexture2D.h"
#include "foundation/NSObject.h"

inline constexpr int CC_PVRMIPMAP_MAX = 16;
inline constexpr size_t kCCPVRHeaderLength = 52;
inline constexpr uint32_t kCCPVRTag = 0x21525650;  // "PVR!"
inline constexpr uint32_t kCCPVRTableFormatUnset = 0xFFFFFFFFu;

struct CCPVRMipmap {
    const unsigned char* address;
    uint32_t len;
};

// One row of the pixel-type table.
struct ccPVRTexturePixelFormatInfo {
    uint32_t pvrType;
    GLenum internalFormat;
    GLenum format;  // 0 for compressed rows
    GLenum type;    // 0 for compressed rows
    uint32_t bpp;
    bool compressed;
    CCTexture2DPixelFormat ccPixelFormat;
};
inline constexpr uint32_t kCCPVRTableFormatCount = 11;
const ccPVRTexturePixelFormatInfo& ccPVRTableFormat(uint32_t row);

class CCTexturePVR : public NSObject {
public:
    static CCTexturePVR* pvrTextureWithContentsOfFile(const std::string& path);
    // Only "file://" URLs; anything else is nil.
    static CCTexturePVR* pvrTextureWithContentsOfURL(const std::string& url);

    CCTexturePVR() = default;
    // An absolute path; ".ccz" and ".gz" (any case) are inflated first.
    bool initWithContentsOfFile(const std::string& path);
    bool initWithContentsOfURL(const std::string& url);

    // Parses the header and lists the levels. Every level lies inside the
    // `length` bytes at `data`, which must outlive createGLTexture().
    bool unpackPVRData(const unsigned char* data, size_t length);
    bool unpackPVRData(const unsigned char* data, size_t length, const CCTextureDeviceLimits& limits);
    // Uploads the listed levels into a new GL texture.
    bool createGLTexture();
    bool createGLTexture(const CCTextureDeviceLimits& limits);

    GLuint name() const { return name_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    bool hasAlpha() const { return hasAlpha_; }
    bool retainName() const { return retainName_; }
    void setRetainName(bool retain) { retainName_ = retain; }
    CCTexture2DPixelFormat format() const { return format_; }

    int numberOfMipmaps() const { return numberOfMipmaps_; }
    const CCPVRMipmap& mipmap(int level) const { return mipmaps_[level]; }
    uint32_t tableFormatIndex() const { return tableFormatIndex_; }

protected:
    ~CCTexturePVR() override;

private:
    CCPVRMipmap mipmaps_[CC_PVRMIPMAP_MAX] = {};
    int numberOfMipmaps_ = 0;
    uint32_t tableFormatIndex_ = kCCPVRTableFormatUnset;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    GLuint name_ = 0;
    bool hasAlpha_ = false;
    bool retainName_ = false;
    CCTexture2DPixelFormat format_ = kCCTexture2DPixelFormat_RGBA8888;
};
