/*
 * Turns raw buffers, decoded pictures, text coverage bitmaps and PVR files into GL textures.
 * Pictures and PVR data first become a CCTexturePixels record through preparePixels or
 * preparePVRPixels. beginUpload then creates the texture name and sets its size and coordinates,
 * and uploadRows sends the pixels: either every level in one call, or one band of rows per call
 * within a byte budget. initWithPixels runs both steps at once. Process-wide settings live in
 * atomics and a mutex-guarded optional: the default alpha format, the PVR premultiplied flag and
 * the device-limit override. GL names are deleted later on the main queue.
 */
#include "CCTexture2D.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "CCConfiguration.h"
#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCTexturePVR.h"
#include "CCTexturePixels.h"
#include "CCTextureReadAhead.h"
#include "Support/ccUtils.h"
#include "ccGLStateCache.h"
#include "ccMacros.h"
#include "foundation/DispatchQueue.h"
#include "image/ImageDecoder.h"

namespace {
// Used for pictures with alpha or more than 7 bits per component. It is atomic so the setter and
// getter can run on different threads without a data race.
std::atomic<int32_t> defaultAlphaPixelFormat_{kCCTexture2DPixelFormat_Default};
// Read when a PVR texture is set up, by beginUpload and initWithPVRFile, to fill
// hasPremultipliedAlpha_.
std::atomic<bool> PVRHaveAlphaPremultiplied_{false};

// Guards limitsOverride. While the override is set, deviceLimits answers with it and never asks
// the configuration.
std::mutex limitsMutex;
std::optional<CCTextureDeviceLimits> limitsOverride;

// Zero is excluded because 0 & (0 - 1) is also 0. For example, 64 & 63 is 0, so 64 is a power of
// two; 96 & 95 is 64, so 96 is not.
bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// GL format and type of a raw upload; false for formats that have none.
bool rawUploadFormat(CCTexture2DPixelFormat format, GLenum* glFormat, GLenum* glType) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: *glFormat = GL_RGBA; *glType = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_RGBA4444: *glFormat = GL_RGBA; *glType = GL_UNSIGNED_SHORT_4_4_4_4; return true;
        case kCCTexture2DPixelFormat_RGBA5551: *glFormat = GL_RGBA; *glType = GL_UNSIGNED_SHORT_5_5_5_1; return true;
        case kCCTexture2DPixelFormat_RGB565: *glFormat = GL_RGB; *glType = GL_UNSIGNED_SHORT_5_6_5; return true;
        case kCCTexture2DPixelFormat_A8: *glFormat = GL_ALPHA; *glType = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_LA88: *glFormat = GL_LUMINANCE_ALPHA; *glType = GL_UNSIGNED_BYTE; return true;
        // This covers RGB888, L8 and the PVRTC formats. initWithData asserts on them, and
        // replaceData answers false.
        default: return false;
    }
}

// The texel value of one premultiplied (or opaque) RGBA pixel in a 16-bit format.
uint16_t pack16(CCTexture2DPixelFormat format, const uint8_t* p) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGB565:
            // Keeps the top bits of each channel. For example, red 255 becomes 31 << 11 = 0xF800;
            // green keeps 6 bits and blue 5.
            return uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        case kCCTexture2DPixelFormat_RGBA4444:
            // For example, (200, 100, 50, 255) keeps the top nibbles 12, 6, 3 and 15, which gives
            // 0xC63F.
            return uint16_t(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4));
        case kCCTexture2DPixelFormat_RGBA5551:
            // Alpha becomes a single bit, which is set only when the source alpha is 128 or more.
            return uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) | (p[3] >> 7));
        default:
            return 0;
    }
}

// Rounds to the nearest value. For example, c = 200 and a = 128 gives (25600 + 127) / 255 = 100.
// With a = 255 the colour comes back unchanged.
uint8_t premultiply(uint8_t c, uint8_t a) { return uint8_t((unsigned(c) * a + 127) / 255); }
}  // namespace

CCTexture2D::~CCTexture2D() {
    // The destructor releases the shader program at once; only the GL name waits for the main
    // queue.
    CC_SAFE_RELEASE(shaderProgram_);
    if (name_) {
        // Always later and on the main queue: a texture may die on the loading
        // thread, whose context must not be the one that deletes.
        GLuint name = name_;
        DispatchQueue::mainQueue()->async([name] { ccGLStateDeleteTexture(name); });
    }
}

// ---------------------------------------------------------------- settings

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) { defaultAlphaPixelFormat_ = format; }

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() {
    return static_cast<CCTexture2DPixelFormat>(defaultAlphaPixelFormat_.load());
}

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    PVRHaveAlphaPremultiplied_ = haveAlphaPremultiplied;
}

bool CCTexture2D::PVRImagesHavePremultipliedAlpha() { return PVRHaveAlphaPremultiplied_; }

CCTextureDeviceLimits CCTexture2D::deviceLimits() {
    {
        std::lock_guard<std::mutex> lock(limitsMutex);
        // An override short-circuits the configuration entirely, including its NPOT and PVRTC
        // answers.
        if (limitsOverride) return *limitsOverride;
    }
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    CCTextureDeviceLimits limits;
    limits.supportsNPOT = conf->supportsNPOT();
    // A non-positive maximum becomes 0. With 0, preparePixels and textureSizeForText refuse every
    // size.
    limits.maxTextureSize = conf->maxTextureSize() > 0 ? uint32_t(conf->maxTextureSize()) : 0;
    limits.supportsPVRTC = conf->supportsPVRTC();
    limits.supportsBGRA8888 = conf->supportsBGRA8888();
    return limits;
}

// Passing an empty optional clears the override, so the configuration is asked again.
void CCTexture2D::setDeviceLimitsOverride(std::optional<CCTextureDeviceLimits> limits) {
    std::lock_guard<std::mutex> lock(limitsMutex);
    limitsOverride = limits;
}

// ---------------------------------------------------------------- raw upload

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, uint32_t pixelsWide,
                               uint32_t pixelsHigh, CGSize contentSize) {
    GLenum glFormat = 0;
    GLenum glType = 0;
    // No GL name is generated for a format without a raw upload.
    if (!rawUploadFormat(pixelFormat, &glFormat, &glType)) {
        NSAssert(false, std::string());
        return false;
    }
    // Rows are tightly packed. Alignment 1 lets odd widths upload correctly, for example a
    // 3-texel-wide RGB565 row of 6 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name_);
    ccGLStateBindTexture2D(name_);
    // Sets linear filtering with clamped wrap. Clamped wrap is the one combination
    // setTexParameters accepts for NPOT sizes too.
    setAntiAliasTexParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat), GLsizei(pixelsWide), GLsizei(pixelsHigh), 0, glFormat, glType,
                 data);

    size_ = contentSize;
    width_ = pixelsWide;
    height_ = pixelsHigh;
    format_ = pixelFormat;
    // This is the fraction of the texture width the content covers. For example, content 100 wide
    // on a 128-texel texture gives 0.78125. A zero width gives 0 rather than a division by zero.
    maxS_ = pixelsWide ? contentSize.width / float(pixelsWide) : 0.0f;
    maxT_ = pixelsHigh ? contentSize.height / float(pixelsHigh) : 0.0f;
    // Raw data is always taken as not premultiplied.
    hasPremultipliedAlpha_ = false;
    resolutionType_ = kCCResolutionUnknown;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

bool CCTexture2D::replaceData(const void* data, CCTexture2DPixelFormat pixelFormat, uint32_t pixelsWide,
                              uint32_t pixelsHigh) {
    GLenum glFormat = 0;
    GLenum glType = 0;
    // Only the existing texture's exact format and size are accepted. Otherwise the answer is
    // false and the texture is left unchanged.
    if (!data || name_ == 0 || pixelFormat != format_ || pixelsWide != width_ || pixelsHigh != height_ ||
        !rawUploadFormat(pixelFormat, &glFormat, &glType))
        return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ccGLStateBindTexture2D(name_);
    // Overwrites the whole of level 0 in place; the texture name and its parameters stay as they
    // are.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(pixelsWide), GLsizei(pixelsHigh), glFormat, glType, data);
    return true;
}

// ---------------------------------------------------------------- pictures

bool CCTexture2D::initWithImage(const CGImage* image, ccResolutionType resolutionType) {
    CCTexturePixels pixels;
    // The same two steps a loader can run separately: preparing pixels, then uploading them.
    return preparePixels(image, resolutionType, &pixels) && initWithPixels(pixels);
}

bool CCTexture2D::preparePixels(const CGImage* image, ccResolutionType resolutionType, CCTexturePixels* out) {
    // A null or not-yet-complete picture is refused before any limits are read.
    if (!image || !image->isComplete()) {
        CCLOG("engine: CCTexture2D: no picture to make a texture of");
        return false;
    }
    const uint32_t imageWidth = image->width;
    const uint32_t imageHeight = image->height;
    CCTextureDeviceLimits limits = deviceLimits();
    // Without NPOT support, each side is rounded up. For example, a 100 x 60 picture needs a 128 x
    // 64 texture.
    uint32_t textureWidth = limits.supportsNPOT ? imageWidth : ccRoundUpToPowerOfTwo(imageWidth);
    uint32_t textureHeight = limits.supportsNPOT ? imageHeight : ccRoundUpToPowerOfTwo(imageHeight);
    // A zero result is refused, as is any side above the device maximum; both checks use the
    // rounded size.
    if (textureWidth == 0 || textureHeight == 0 || textureWidth > limits.maxTextureSize ||
        textureHeight > limits.maxTextureSize) {
        CCLOG("engine: CCTexture2D: picture of %u x %u needs a texture of %u x %u, above the maximum of %u",
              imageWidth, imageHeight, textureWidth, textureHeight, limits.maxTextureSize);
        return false;
    }

    const bool hasAlpha = image->hasAlpha();
    CCTexture2DPixelFormat pixelFormat;
    // A picture with no colour space becomes an alpha-only A8 texture.
    if (image->colorSpace == CGColorSpaceModel::None) {
        pixelFormat = kCCTexture2DPixelFormat_A8;
    } else if (hasAlpha || image->bitsPerComponent > 7) {
        // The default alpha format may be any format. The switch below refuses every format except
        // RGBA8888, RGBA4444, RGBA5551, RGB565 and A8.
        pixelFormat = defaultAlphaPixelFormat();
    } else {
        // Opaque pictures with 7 or fewer bits per component use 16-bit RGB565.
        pixelFormat = kCCTexture2DPixelFormat_RGB565;
    }

    bool premultiplied = false;
    size_t bytesPerTexel = 4;
    switch (pixelFormat) {
        case kCCTexture2DPixelFormat_RGBA8888:
        case kCCTexture2DPixelFormat_RGBA4444:
        case kCCTexture2DPixelFormat_RGBA5551:
            // Premultiplied is set only when the picture has alpha; RGB565 and A8 stay
            // unpremultiplied.
            premultiplied = hasAlpha;
            break;
        case kCCTexture2DPixelFormat_RGB565:
            break;
        case kCCTexture2DPixelFormat_A8:
            bytesPerTexel = 1;
            break;
        default:
            NSAssert(false, "Invalid pixel format");
            return false;
    }

    // The picture goes to the top-left corner (texel row 0 = its top row); the
    // rest stays transparent black.
    const size_t texels = size_t(textureWidth) * textureHeight;
    // calloc zeroes the buffer, which is what makes the unused right and bottom padding
    // transparent black.
    auto* buffer = static_cast<uint8_t*>(std::calloc(texels, bytesPerTexel));
    if (!buffer) {
        CCLOG("engine: CCTexture2D: out of memory for a texture of %u x %u", textureWidth, textureHeight);
        return false;
    }
    for (uint32_t y = 0; y < imageHeight; ++y) {
        // Source rows are read as 4 bytes per pixel with a stride of imageWidth * 4. Destination
        // rows use the wider texture stride.
        const uint8_t* from = image->pixels.data() + size_t(y) * imageWidth * 4;
        uint8_t* to = buffer + size_t(y) * textureWidth * bytesPerTexel;
        for (uint32_t x = 0; x < imageWidth; ++x, from += 4) {
            if (bytesPerTexel == 1) {
                // A8 keeps only the alpha byte of each pixel.
                to[x] = from[3];
            } else if (hasAlpha && pixelFormat != kCCTexture2DPixelFormat_RGB565) {
                to[x * 4 + 0] = premultiply(from[0], from[3]);
                to[x * 4 + 1] = premultiply(from[1], from[3]);
                to[x * 4 + 2] = premultiply(from[2], from[3]);
                to[x * 4 + 3] = from[3];
            } else {
                // Alpha skipped: the picture is opaque.
                to[x * 4 + 0] = from[0];
                to[x * 4 + 1] = from[1];
                to[x * 4 + 2] = from[2];
                to[x * 4 + 3] = 255;
            }
        }
    }

    uint8_t* upload = buffer;
    size_t uploadBytes = texels * bytesPerTexel;
    // The 16-bit formats are packed from the 4-byte premultiplied buffer into a second buffer. The
    // first buffer is then freed.
    if (pixelFormat == kCCTexture2DPixelFormat_RGB565 || pixelFormat == kCCTexture2DPixelFormat_RGBA4444 ||
        pixelFormat == kCCTexture2DPixelFormat_RGBA5551) {
        auto* packed = static_cast<uint16_t*>(std::malloc(texels * sizeof(uint16_t)));
        if (!packed) {
            std::free(buffer);
            CCLOG("engine: CCTexture2D: out of memory for a texture of %u x %u", textureWidth, textureHeight);
            return false;
        }
        // Padding texels are packed too; being zero, they pack to 0.
        for (size_t i = 0; i < texels; ++i) packed[i] = pack16(pixelFormat, buffer + i * 4);
        std::free(buffer);
        upload = reinterpret_cast<uint8_t*>(packed);
        uploadBytes = texels * sizeof(uint16_t);
    }

    GLenum glFormat = 0;
    GLenum glType = 0;
    // Its answer is ignored because every format that reaches this point is in the table.
    rawUploadFormat(pixelFormat, &glFormat, &glType);
    out->bytes.reset(upload);
    out->size = uploadBytes;
    // One level at offset 0 covers the whole texture, padding included.
    out->levels = {{0, uploadBytes, textureWidth, textureHeight}};
    out->format = pixelFormat;
    out->internalFormat = glFormat;
    out->glFormat = glFormat;
    out->glType = glType;
    out->bitsPerPixel = bitsPerPixelForFormat(pixelFormat);
    out->compressed = false;
    out->fromPVR = false;
    out->premultiplied = premultiplied;
    // The content size is the picture's size, not the rounded texture size, so maxS_ and maxT_
    // come out below 1 after padding.
    out->contentSize = CGSizeMake(float(imageWidth), float(imageHeight));
    out->resolution = resolutionType;
    return true;
}

bool CCTexture2D::preparePVRPixels(const std::string& fullPath, ccResolutionType resolutionType,
                                   CCTexturePixels* out) {
    unsigned char* data = nullptr;
    long length = CCTextureReadAhead::readArchive(fullPath, &data);
    // Takes the buffer at once, so it is released through CCTexturePixels::Free on every return
    // path, including the failed read.
    std::unique_ptr<uint8_t, CCTexturePixels::Free> bytes(data);
    if (length < 0) {
        CCLOG("engine: TexturePVR: cannot read '%s'", fullPath.c_str());
        return false;
    }
    const CCTextureDeviceLimits limits = deviceLimits();
    auto* pvr = new CCTexturePVR();
    bool ok = pvr->unpackPVRData(bytes.get(), size_t(length), limits);
    const ccPVRTexturePixelFormatInfo& info = ccPVRTableFormat(pvr->tableFormatIndex());
    // Compressed data is refused on devices without PVRTC, even when it unpacked.
    if (ok && info.compressed && !limits.supportsPVRTC) {
        CCLOG("engine: TexturePVR: PVRTC images are not supported");
        ok = false;
    }
    std::vector<CCTexturePixels::Level> levels;
    uint32_t w = pvr->width();
    uint32_t h = pvr->height();
    for (int i = 0; ok && i < pvr->numberOfMipmaps(); ++i) {
        const CCPVRMipmap& level = pvr->mipmap(i);
        // Levels clipped by the end of the data are refused rather than read past.
        uint64_t reads = info.compressed ? level.len : uint64_t(w) * h * (info.bpp / 8);
        if (reads > level.len) {
            CCLOG("engine: TexturePVR: level %d of %u x %u is cut short (%u bytes)", i, w, h, level.len);
            ok = false;
            break;
        }
        // Stores an offset into the buffer rather than a pointer, so levels stay valid after the
        // buffer moves into out.
        levels.push_back({size_t(level.address - bytes.get()), level.len, w, h});
        // Halves each side but stops at 1. For example, 8 x 2 becomes 4 x 1, then 2 x 1, then 1 x
        // 1.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    // Data with no mipmap levels is refused.
    if (ok && levels.empty()) ok = false;
    if (ok) {
        out->format = pvr->format();
        out->internalFormat = info.internalFormat;
        out->glFormat = info.format;
        out->glType = info.type;
        out->bitsPerPixel = info.bpp;
        out->compressed = info.compressed;
        out->contentSize = CGSizeMake(float(pvr->width()), float(pvr->height()));
    }
    // The PVR object is released on both paths. Nothing in out points into it, only into bytes.
    pvr->release();
    if (!ok) {
        CCLOG("engine: TexturePVR: cannot load '%s'", fullPath.c_str());
        return false;
    }
    // On failure, out is left untouched; it is filled only from here on.
    out->bytes = std::move(bytes);
    out->size = size_t(length);
    out->levels = std::move(levels);
    out->fromPVR = true;
    // Stays false here; beginUpload takes the PVR premultiplied flag from the global setting
    // instead.
    out->premultiplied = false;
    out->resolution = resolutionType;
    return true;
}

bool CCTexture2D::initWithPixels(const CCTexturePixels& pixels) {
    uint32_t row = 0;
    // A budget of SIZE_MAX sends every row in one uploadRows call.
    return beginUpload(pixels) && uploadRows(pixels, &row, SIZE_MAX);
}

bool CCTexture2D::beginUpload(const CCTexturePixels& pixels) {
    // An empty record is refused before a texture name is generated.
    if (pixels.levels.empty() || !pixels.bytes) return false;
    const CCTexturePixels::Level& base = pixels.levels[0];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name_);
    ccGLStateBindTexture2D(name_);
    width_ = base.width;
    height_ = base.height;
    format_ = pixels.format;
    // PVR textures fill their whole size, so the coordinates are 1. No shader program is set for
    // them, so drawQuad draws nothing.
    if (pixels.fromPVR) {
        size_ = CGSizeMake(float(width_), float(height_));
        maxS_ = 1.0f;
        maxT_ = 1.0f;
        hasPremultipliedAlpha_ = PVRHaveAlphaPremultiplied_;
    } else {
        size_ = pixels.contentSize;
        maxS_ = width_ ? size_.width / float(width_) : 0.0f;
        maxT_ = height_ ? size_.height / float(height_) : 0.0f;
        hasPremultipliedAlpha_ = pixels.premultiplied;
        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    }
    resolutionType_ = pixels.resolution;
    setAntiAliasTexParameters();
    // Banded uploads allocate level-0 storage with no data; uploadRows fills it later.
    if (pixels.uploadsInBands())
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(pixels.internalFormat), GLsizei(width_), GLsizei(height_), 0,
                     pixels.glFormat, pixels.glType, nullptr);
    return true;
}

bool CCTexture2D::uploadRows(const CCTexturePixels& pixels, uint32_t* nextRow, size_t budgetBytes) {
    // beginUpload must have run first, since a zero name_ is refused.
    if (pixels.levels.empty() || !pixels.bytes || !nextRow || name_ == 0) return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ccGLStateBindTexture2D(name_);
    if (!pixels.uploadsInBands()) {
        // A row at or past the height means the upload already happened, so repeated calls send
        // nothing again.
        if (*nextRow >= height_) return true;
        for (size_t i = 0; i < pixels.levels.size(); ++i) {
            const CCTexturePixels::Level& level = pixels.levels[i];
            const uint8_t* at = pixels.bytes.get() + level.offset;
            if (pixels.compressed)
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), pixels.internalFormat, GLsizei(level.width),
                                       GLsizei(level.height), 0, GLsizei(level.length), at);
            else
                glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(pixels.internalFormat), GLsizei(level.width),
                             GLsizei(level.height), 0, pixels.glFormat, pixels.glType, at);
        }
        *nextRow = height_;
        return true;
    }
    // At least 1, so the budget division below cannot divide by zero.
    const size_t rowBytes = std::max<size_t>(pixels.rowBytes(), 1);
    // At least one row per call, whatever the budget. For example, 4096-byte rows with a
    // 65536-byte budget give 16 rows; a 100-byte budget still gives 1.
    const uint32_t rows = uint32_t(std::clamp<size_t>(budgetBytes / rowBytes, 1, height_));
    const uint32_t from = std::min(*nextRow, height_);
    // For example, with height 100, nextRow 96 and 16 rows, only rows 96 to 99 are sent and
    // nextRow becomes 100.
    const uint32_t to = std::min<uint32_t>(height_, from + std::min(rows, height_ - from));
    if (to > from)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(from), GLsizei(width_), GLsizei(to - from), pixels.glFormat,
                        pixels.glType, pixels.bytes.get() + pixels.levels[0].offset + size_t(from) * rowBytes);
    *nextRow = to;
    // True once every row is sent. The caller repeats with the same nextRow until then.
    return to >= height_;
}

// ---------------------------------------------------------------- text

bool CCTexture2D::textureSizeForText(CGSize dimensions, uint32_t* width, uint32_t* height) {
    uint32_t maxSize = deviceLimits().maxTextureSize;
    // Negated tests so that NaN fails too.
    if (!(dimensions.width >= 1.0f && dimensions.height >= 1.0f) || !(dimensions.width < float(maxSize) + 1.0f) ||
        !(dimensions.height < float(maxSize) + 1.0f)) {
        return false;
    }
    // Truncates, then rounds up. For example, 100.7 x 20 becomes 128 x 32.
    uint32_t w = ccRoundUpToPowerOfTwo(uint32_t(dimensions.width));
    uint32_t h = ccRoundUpToPowerOfTwo(uint32_t(dimensions.height));
    // Rounding can still pass the maximum. For example, with a maximum of 1000, a width of 600
    // rounds to 1024 and is refused.
    if (w == 0 || h == 0 || w > maxSize || h > maxSize) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool CCTexture2D::initWithTextBitmap(const uint8_t* coverage, uint32_t bitmapWidth, uint32_t bitmapHeight,
                                     size_t bytesPerRow, CGSize dimensions) {
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    if (!textureSizeForText(dimensions, &textureWidth, &textureHeight)) {
        CCLOG("engine: CCTexture2D: text of %.1f x %.1f cannot become a texture", dimensions.width,
              dimensions.height);
        return false;
    }
    // The bitmap must fit inside the texture. Coverage may be null only for an empty bitmap, and
    // each row must hold at least bitmapWidth bytes.
    if (bitmapWidth > textureWidth || bitmapHeight > textureHeight || (bitmapWidth && bitmapHeight && !coverage) ||
        bytesPerRow < bitmapWidth) {
        CCLOG("engine: CCTexture2D: text bitmap of %u x %u does not fit a texture of %u x %u", bitmapWidth,
              bitmapHeight, textureWidth, textureHeight);
        return false;
    }
    const size_t texels = size_t(textureWidth) * textureHeight;
    // LA88 takes two bytes per texel: luminance, then alpha. Texels outside the bitmap keep alpha
    // 0.
    auto* buffer = static_cast<uint8_t*>(std::calloc(texels, 2));
    if (!buffer) {
        CCLOG("engine: CCTexture2D: out of memory for a texture of %u x %u", textureWidth, textureHeight);
        return false;
    }
    // Luminance is white everywhere; the coverage becomes alpha.
    for (size_t i = 0; i < texels; ++i) buffer[i * 2] = 255;
    for (uint32_t y = 0; y < bitmapHeight; ++y) {
        // Reads bitmapWidth bytes from each source row, stepping by bytesPerRow.
        const uint8_t* from = coverage + size_t(y) * bytesPerRow;
        uint8_t* to = buffer + size_t(y) * textureWidth * 2;
        for (uint32_t x = 0; x < bitmapWidth; ++x) to[x * 2 + 1] = from[x];
    }
    // The content size is the requested dimensions, so maxS_ is dimensions.width over the rounded
    // width.
    bool made = initWithData(buffer, kCCTexture2DPixelFormat_LA88, textureWidth, textureHeight, dimensions);
    // glTexImage2D has already copied the data, so the buffer is freed whether or not the upload
    // succeeded.
    releaseData(buffer);
    return made;
}

// ---------------------------------------------------------------- PVR

bool CCTexture2D::initWithPVRFile(const std::string& file) {
    ccResolutionType resolution = kCCResolutionUnknown;
    // The resolution type comes from the path lookup and is stored on success.
    std::string fullPath = CCFileUtils::fullPathFromRelativePath(file, &resolution);
    auto* pvr = new CCTexturePVR();
    if (fullPath.empty() || !pvr->initWithContentsOfFile(fullPath)) {
        pvr->release();
        CCLOG("engine: Couldn't load PVR image %s", file.c_str());
        return false;
    }
    // The PVR object is asked to keep its GL name. This texture takes the name over in name_, and
    // its destructor deletes it.
    pvr->setRetainName(true);
    name_ = pvr->name();
    width_ = pvr->width();
    height_ = pvr->height();
    maxS_ = 1.0f;
    maxT_ = 1.0f;
    size_ = CGSizeMake(float(width_), float(height_));
    // Reads the global flag at load time; changing the flag later does not affect this texture.
    hasPremultipliedAlpha_ = PVRHaveAlphaPremultiplied_;
    format_ = pvr->format();
    pvr->release();
    setAntiAliasTexParameters();
    resolutionType_ = resolution;
    return true;
}

// ---------------------------------------------------------------- accessors

CGSize CCTexture2D::contentSize() const {
    // Converts pixels to points. For example, 200 pixels at a scale factor of 2 is 100 points.
    return CGSizeMake(size_.width / ccContentScaleFactor, size_.height / ccContentScaleFactor);
}

void CCTexture2D::setShaderProgram(GLProgram* program) { ns_assign(shaderProgram_, program); }

uint32_t CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: return 32;
        case kCCTexture2DPixelFormat_RGB565: return 16;
        case kCCTexture2DPixelFormat_RGB888: return 24;
        case kCCTexture2DPixelFormat_A8: return 8;
        case kCCTexture2DPixelFormat_L8: return 8;
        case kCCTexture2DPixelFormat_LA88: return 16;
        case kCCTexture2DPixelFormat_RGBA4444: return 16;
        case kCCTexture2DPixelFormat_RGBA5551: return 16;
        case kCCTexture2DPixelFormat_PVRTC4: return 4;
        case kCCTexture2DPixelFormat_PVRTC2: return 2;
    }
    // An unknown format asserts and, if the assert returns, answers all ones.
    CCAssert(false, "bitsPerPixelForFormat: %ld, unrecognised pixel format", long(format));
    return 0xFFFFFFFFu;
}

uint32_t CCTexture2D::bitsPerPixelForFormat() const { return bitsPerPixelForFormat(format_); }

std::string CCTexture2D::description() const {
    return ns::format("<%s = %s | Name = %i | Dimensions = %ix%i | Coordinates = (%.2f, %.2f)>", className().c_str(),
                      ns::hexAddress(this).c_str(), int(name_), int(width_), int(height_), double(maxS_),
                      double(maxT_));
}

void* CCTexture2D::keepData(void* data, size_t) { return data; }

// Buffers handed here must come from malloc or calloc.
void CCTexture2D::releaseData(void* data) { std::free(data); }

// ---------------------------------------------------------------- GL parameters

void CCTexture2D::setTexParameters(const ccTexParams* params) {
    // A null parameter set is ignored.
    if (!params) return;
    bool pot = isPowerOfTwo(width_) && isPowerOfTwo(height_);
    NSAssert(pot || (params->wrapS == GL_CLAMP_TO_EDGE && params->wrapT == GL_CLAMP_TO_EDGE),
             "GL_CLAMP_TO_EDGE should be used in NPOT textures");
    // An NPOT texture asked to repeat fails the assert and keeps its current parameters.
    if (!pot && (params->wrapS != GL_CLAMP_TO_EDGE || params->wrapT != GL_CLAMP_TO_EDGE)) return;
    // glTexParameteri acts on the bound texture, so this texture is bound first.
    ccGLStateBindTexture2D(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params->wrapT));
}

void CCTexture2D::setAliasTexParameters() {
    ccTexParams params = {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    setTexParameters(&params);
}

void CCTexture2D::setAntiAliasTexParameters() {
    ccTexParams params = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    setTexParameters(&params);
}

void CCTexture2D::generateMipmap() {
    bool pot = isPowerOfTwo(width_) && isPowerOfTwo(height_);
    NSAssert(pot, "Mimpap texture only works in POT textures");
    // Mipmaps are never built for NPOT textures.
    if (!pot) return;
    ccGLStateBindTexture2D(name_);
    glGenerateMipmap(GL_TEXTURE_2D);
}

// ---------------------------------------------------------------- drawing

void CCTexture2D::drawQuad(const GLfloat* vertices, const GLfloat* coordinates) {
    // PVR textures have no program of their own.
    if (!shaderProgram_) return;
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    ccGLStateBindTexture2D(name_);
    // Client-side arrays are used, two floats per vertex, with no buffer object.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    // The strip runs bottom-left, bottom-right, top-left, top-right, which makes two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCTexture2D::drawAtPoint(CGPoint point) {
    // Draws only the content area. For example, 128 * 0.78125 gives 100 pixels.
    GLfloat width = GLfloat(width_) * maxS_;
    GLfloat height = GLfloat(height_) * maxT_;
    GLfloat vertices[] = {point.x, point.y, point.x + width, point.y, point.x, point.y + height,
                          point.x + width, point.y + height};
    // The bottom vertices take t = maxT_ and the top vertices t = 0, because texel row 0 holds the
    // picture's top row.
    GLfloat coordinates[] = {0.0f, maxT_, maxS_, maxT_, 0.0f, 0.0f, maxS_, 0.0f};
    drawQuad(vertices, coordinates);
}

void CCTexture2D::drawInRect(CGRect rect) {
    GLfloat x = rect.origin.x;
    GLfloat y = rect.origin.y;
    GLfloat w = rect.size.width;
    GLfloat h = rect.size.height;
    GLfloat vertices[] = {x, y, x + w, y, x, y + h, x + w, y + h};
    // The whole content area is stretched to fill the rectangle.
    GLfloat coordinates[] = {0.0f, maxT_, maxS_, maxT_, 0.0f, 0.0f, maxS_, 0.0f};
    drawQuad(vertices, coordinates);
}
