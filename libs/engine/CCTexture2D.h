#pragma once
// One GL texture and what drawing needs to know of it: size in texels, the part
// holding the picture, pixel format, premultiplied alpha, the program that draws
// it plainly. Made from raw pixels, a decoded picture, a rendered text bitmap or
// a PVR file. The GL name is always deleted on the main queue, so a texture may
// die on the cache's loading thread.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Support/CCFileUtils.h"
#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

struct CGImage;
struct CCTexturePixels;
class GLProgram;

// The engine-wide pixel formats; the numbers are shared by every user.
enum CCTexture2DPixelFormat : int32_t {
    kCCTexture2DPixelFormat_RGBA8888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_RGB888 = 3,
    kCCTexture2DPixelFormat_A8 = 4,
    kCCTexture2DPixelFormat_L8 = 5,
    kCCTexture2DPixelFormat_LA88 = 6,
    kCCTexture2DPixelFormat_RGBA4444 = 7,
    kCCTexture2DPixelFormat_RGBA5551 = 8,
    kCCTexture2DPixelFormat_PVRTC4 = 9,
    kCCTexture2DPixelFormat_PVRTC2 = 10,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

// Minification filter, magnification filter, wrap S, wrap T.
struct ccTexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
};
using _ccTexParams = ccTexParams;

// What the loaders must know of the GL implementation. Normally read from
// CCConfiguration; an override stands in for other devices (no NPOT support,
// a smaller maximum, PVRTC or BGRA support).
struct CCTextureDeviceLimits {
    bool supportsNPOT = true;
    uint32_t maxTextureSize = 0;
    bool supportsPVRTC = false;
    bool supportsBGRA8888 = false;
};

class CCTexture2D : public NSObject {
public:
    CCTexture2D() = default;

    // Raw upload of pixelsWide x pixelsHigh texels (data may be null: contents
    // undefined). contentSize is the picture's part, in pixels. The data are not kept.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, uint32_t pixelsWide, uint32_t pixelsHigh,
                      CGSize contentSize);
    // A whole new picture for a texture made by initWithData: the same format
    // and size, or false with nothing written. The storage is reused, so a
    // texture made ahead is not zero-filled again in the frame that fills it.
    bool replaceData(const void* data, CCTexture2DPixelFormat pixelFormat, uint32_t pixelsWide, uint32_t pixelsHigh);
    // A decoded picture, converted to the pixel format its kind calls for.
    // False for a null or inconsistent picture and for one larger than the device allows.
    bool initWithImage(const CGImage* image, ccResolutionType resolutionType);
    // Text: `coverage` is an 8-bit coverage bitmap already rendered top-down
    // (bitmapWidth x bitmapHeight, bytesPerRow apart), placed in the top-left
    // corner of an LA88 texture of textureSizeForText(dimensions). False when
    // the dimensions are empty or too large, or the bitmap does not fit.
    bool initWithTextBitmap(const uint8_t* coverage, uint32_t bitmapWidth, uint32_t bitmapHeight, size_t bytesPerRow,
                            CGSize dimensions);
    // Texel size of a text texture: each side truncated and raised to a power
    // of two. False for empty, negative or oversized dimensions.
    static bool textureSizeForText(CGSize dimensions, uint32_t* width, uint32_t* height);
    // Resolved through the file lookup; plain, ".gz" or ".ccz".
    bool initWithPVRFile(const std::string& file);

    // The two halves of initWithImage and initWithPVRFile, for loads off the
    // main thread. Preparing touches no GL and may run on any thread (false,
    // with the reason logged, where the whole call would fail); the upload is
    // the main thread's.
    static bool preparePixels(const CGImage* image, ccResolutionType resolutionType, CCTexturePixels* out);
    // `fullPath` is already resolved.
    static bool preparePVRPixels(const std::string& fullPath, ccResolutionType resolutionType, CCTexturePixels* out);
    // Everything at once: the same texture as initWithImage / initWithPVRFile.
    bool initWithPixels(const CCTexturePixels& pixels);
    // In steps: the name, parameters and storage, then bands of rows of about
    // `budgetBytes` each from `*nextRow` on; uploadRows is true once the
    // texture is whole (at once for data that cannot go in bands).
    bool beginUpload(const CCTexturePixels& pixels);
    bool uploadRows(const CCTexturePixels& pixels, uint32_t* nextRow, size_t budgetBytes);

    GLuint name() const { return name_; }
    CCTexture2DPixelFormat pixelFormat() const { return format_; }
    uint32_t pixelsWide() const { return width_; }
    uint32_t pixelsHigh() const { return height_; }
    CGSize contentSizeInPixels() const { return size_; }
    // In points.
    CGSize contentSize() const;
    float maxS() const { return maxS_; }
    void setMaxS(float s) { maxS_ = s; }
    float maxT() const { return maxT_; }
    void setMaxT(float t) { maxT_ = t; }
    bool hasPremultipliedAlpha() const { return hasPremultipliedAlpha_; }
    GLProgram* shaderProgram() const { return shaderProgram_; }
    void setShaderProgram(GLProgram* program);
    ccResolutionType resolutionType() const { return resolutionType_; }
    void setResolutionType(ccResolutionType type) { resolutionType_ = type; }

    // Bits per pixel of the texture's format; 0xFFFFFFFF (and a precondition
    // failure) for a format outside 1-10.
    uint32_t bitsPerPixelForFormat() const;
    static uint32_t bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    void setTexParameters(const ccTexParams* params);
    void setAliasTexParameters();
    void setAntiAliasTexParameters();
    void generateMipmap();

    void drawAtPoint(CGPoint point);
    void drawInRect(CGRect rect);

    // "<CCTexture2D = ADDRESS | Name = %i | Dimensions = %ix%i | Coordinates = (%.2f, %.2f)>"
    std::string description() const override;

    // Conversion buffers: keepData keeps nothing, releaseData frees with free().
    void* keepData(void* data, size_t length);
    void releaseData(void* data);

    // Class-wide settings (main thread).
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool PVRImagesHavePremultipliedAlpha();

    static CCTextureDeviceLimits deviceLimits();
    static void setDeviceLimitsOverride(std::optional<CCTextureDeviceLimits> limits);

protected:
    ~CCTexture2D() override;

private:
    void drawQuad(const GLfloat* vertices, const GLfloat* coordinates);

    GLuint name_ = 0;
    CGSize size_{};
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    CCTexture2DPixelFormat format_ = kCCTexture2DPixelFormat_RGBA8888;
    float maxS_ = 0.0f;
    float maxT_ = 0.0f;
    bool hasPremultipliedAlpha_ = false;
    ccResolutionType resolutionType_ = kCCResolutionUnknown;
    GLProgram* shaderProgram_ = nullptr;  // owned
};
