/*
 * Builds test inputs in memory and on disk: zlib, gzip and CCZ streams, PVR and TGA containers
 * with hand-set header fields, PNG and JPEG pictures, and CGImage values. readTexels turns a GL
 * texture back into bytes by drawing it into a scratch framebuffer, and texel picks one RGBA value
 * out of that result. GLTextureTest gives each test a current ES2 context. Its TearDown resets the
 * texture globals a test may change before the context goes: the cache, the device-limit override,
 * the default pixel format, the PVR alpha flag and the content scale. Any call to readTexels needs
 * such a current context.
 */
#pragma once
// Fixture makers for the file-format and texture tests: pictures, TGA, PVR, gzip
// and CCZ files built in memory, and a GL context whose textures can be read back.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "CCConfiguration.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "TempDir.h"
#include "ccMacros.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "gl/EAGLContext.h"
#include "image/ImageDecoder.h"

namespace texfx {
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- files

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    // Binary mode keeps newline translation away from the bytes; the file is created or truncated,
    // and the stream closes when it leaves scope.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeGzipFile(const std::filesystem::path& path, const Bytes& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    // For empty input only gzopen and gzclose run, so the file is a gzip stream that holds no
    // data.
    if (!bytes.empty()) gzwrite(f, bytes.data(), unsigned(bytes.size()));
    gzclose(f);
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator stop this from being parsed as a function
    // declaration; a file that cannot be opened gives an empty vector.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes zlibCompress(const Bytes& raw) {
    // compressBound gives the worst-case output size; compress2 lowers `size` to what it wrote,
    // and resize drops the unused tail. Level 9 is zlib's strongest compression.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// A gzip (not zlib) stream in memory.
inline Bytes gzipCompress(const Bytes& raw) {
    z_stream s{};
    // windowBits 15 + 16 makes zlib wrap the stream in a gzip header and trailer instead of a zlib
    // one; memLevel 8 is zlib's default.
    deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus 32 spare bytes leaves room for a single Z_FINISH call to finish the whole
    // stream, so no output loop is needed.
    Bytes out(deflateBound(&s, uLong(raw.size())) + 32);
    s.next_in = const_cast<Bytef*>(raw.data());
    s.avail_in = uInt(raw.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // total_out counts every byte written, header and trailer included.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Big-endian, high byte first: 0x1234 appends 0x12 and then 0x34.
inline void putBE16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void putBE32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}
// Little-endian, low byte first: 0x11223344 appends 0x44, 0x33, 0x22 and 0x11.
inline void putLE32(Bytes& b, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) b.push_back(uint8_t(v >> shift));
}

// CCZ: "CCZ!", compression type, version, reserved, stated length, zlib stream.
inline Bytes makeCCZ(const Bytes& raw, uint16_t version = 2, uint16_t compression = 0, int64_t statedLength = -1) {
    Bytes b = {'C', 'C', 'Z', '!'};
    putBE16(b, compression);
    putBE16(b, version);
    putBE32(b, 0);
    putBE32(b, statedLength < 0 ? uint32_t(raw.size()) : uint32_t(statedLength));
    Bytes z = zlibCompress(raw);
    b.insert(b.end(), z.begin(), z.end());
    return b;
}

// Bytes that compress well but are not all alike.
inline Bytes patternBytes(size_t n) {
    Bytes b(n);
    // The i >> 9 term shifts the pattern every 512 bytes. i = 1 gives 7, i = 37 gives 259 & 0xFF =
    // 3, and i = 512 gives (3584 ^ 1) & 0xFF = 1.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7) ^ (i >> 9));
    return b;
}

// ---------------------------------------------------------------- PVR

struct PvrHeader {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t pixelType = 0x12;
    uint32_t alphaMask = 0xFF;
    uint32_t tag = 0x21525650;
    int64_t dataLength = -1;  // -1: the payload's size
};

inline Bytes makePVR(const PvrHeader& header, const Bytes& payload) {
    Bytes b;
    // The first field holds the header size: thirteen 32-bit little-endian fields make 52 bytes,
    // and the payload follows at once.
    putLE32(b, 52);
    putLE32(b, header.height);
    putLE32(b, header.width);
    putLE32(b, 0);  // mipmap count: not read
    putLE32(b, header.pixelType);
    // A negative dataLength stores the payload's true size; any set value lets a test state a
    // length that does not match.
    putLE32(b, header.dataLength < 0 ? uint32_t(payload.size()) : uint32_t(header.dataLength));
    putLE32(b, 32);
    putLE32(b, 0);
    putLE32(b, 0);
    putLE32(b, 0);
    putLE32(b, header.alphaMask);
    putLE32(b, header.tag);
    putLE32(b, 1);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// ---------------------------------------------------------------- TGA

struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 2;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntryBits = 0;
    int16_t width = 2;
    int16_t height = 2;
    uint8_t bitsPerPixel = 24;
    uint8_t descriptor = 0;
};

inline Bytes makeTGA(const TgaHeader& s, const Bytes& body) {
    // Multi-byte fields are little-endian. Width and height pass through uint16_t, so a negative
    // test value is stored as its two's-complement bytes: -1 becomes FF FF.
    Bytes b = {s.idLength, s.colorMapType, s.imageType, 0, 0, uint8_t(s.colorMapLength),
               uint8_t(s.colorMapLength >> 8), s.colorMapEntryBits, 0, 0, 0, 0,
               uint8_t(uint16_t(s.width)), uint8_t(uint16_t(s.width) >> 8), uint8_t(uint16_t(s.height)),
               uint8_t(uint16_t(s.height) >> 8), s.bitsPerPixel, s.descriptor};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// ---------------------------------------------------------------- pictures

// A PNG of the given libpng colour type and bit depth; `samples` holds one
// value per channel per pixel (16-bit values for depth 16, indices for palettes).
struct PngImage {
    uint32_t width = 1;
    uint32_t height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette
};

// libpng write callback: the io pointer is the Bytes handed to png_set_write_fn, and each chunk of
// encoded output is appended to it.
inline void pngWriteToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline Bytes makePNG(const PngImage& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point; the partly built output is dropped and
    // an empty vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWriteToVector, nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    png_write_info(png, info);

    // Palette and grey images both carry one sample per pixel; for a palette image that sample is
    // an index.
    int channels = image.colorType == PNG_COLOR_TYPE_RGBA ? 4
                   : image.colorType == PNG_COLOR_TYPE_RGB ? 3
                   : image.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
    // samples must hold width * height * channels values, read row by row. rowBytes rounds bits up
    // to whole bytes: width 3, grey, depth 2 gives 6 bits, which is one byte.
    size_t perRow = size_t(image.width) * channels;
    size_t rowBytes = (perRow * image.bitDepth + 7) / 8;
    Bytes row(rowBytes);
    for (uint32_t y = 0; y < image.height; ++y) {
        // The row is cleared because sub-byte depths OR their samples into place.
        std::fill(row.begin(), row.end(), 0);
        for (size_t i = 0; i < perRow; ++i) {
            uint16_t v = image.samples[y * perRow + i];
            if (image.bitDepth == 16) {
                row[i * 2] = uint8_t(v >> 8);
                row[i * 2 + 1] = uint8_t(v);
            } else if (image.bitDepth == 8) {
                row[i] = uint8_t(v);
            } else {
                size_t bit = i * image.bitDepth;
                // Samples pack from the high bits down. With depth 2 and i = 1, bit is 2 and the
                // shift is 8 - 2 - 2 = 4, so the value lands in bits 5..4 of byte 0.
                row[bit / 8] |= uint8_t(v << (8 - image.bitDepth - bit % 8));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGBA PNG from 8-bit RGBA pixels.
inline Bytes makeRGBAPNG(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    PngImage s;
    s.width = w;
    s.height = h;
    // Each 8-bit value widens to one uint16_t sample, so rgba needs w * h * 4 entries.
    s.samples.assign(rgba.begin(), rgba.end());
    return makePNG(s);
}

// Encodes a picture of one flat colour at quality 100; when gray is set, only r is used, as the
// grey level.
inline Bytes makeFlatJPEG(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, bool gray = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and updates mem and size as it grows; the buffer is
    // freed below, once its bytes have been copied.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = gray ? 1 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // One row serves every scanline, since all rows are the same.
    std::vector<uint8_t> row(size_t(w) * (gray ? 1 : 3));
    for (uint32_t x = 0; x < w; ++x) {
        if (gray) {
            row[x] = r;
        } else {
            row[x * 3] = r;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = b;
        }
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The bytes are copied before jpeg_destroy_compress and free end the life of mem.
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

// ---------------------------------------------------------------- logs


// ---------------------------------------------------------------- GL read-back

// Draws the texture's texels 1:1 into an RGBA8 framebuffer and reads them back,
// row 0 first (texel row 0 = the picture's top row for image textures).
inline std::vector<uint8_t> readTexels(GLuint texture, uint32_t width, uint32_t height) {
    // The vertex shader maps clip positions -1..1 to texture coordinates 0..1. When the viewport
    // matches the texture size, each fragment centre falls on one texel centre.
    static const char* kVS =
        "attribute vec2 a_pos; varying vec2 v; void main() { v = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); }";
    static const char* kFS =
        "precision highp float; varying vec2 v; uniform sampler2D t; void main() { gl_FragColor = texture2D(t, v); }";
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kVS);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFS);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute 0 is bound before linking so that glVertexAttribPointer(0, ...) below feeds a_pos.
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);

    GLuint target = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // A fresh RGBA8 texture of the same size serves as the colour target.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    glViewport(0, 0, GLsizei(width), GLsizei(height));
    // With blending off, texels land in the target unchanged, alpha included.
    glDisable(GL_BLEND);
    // The mid-grey clear shows through wherever the draw does not reach.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // These filter settings stay on the caller's texture after the call returns; nearest sampling
    // keeps neighbouring texels from being mixed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "t"), 0);
    const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no array buffer bound, the attribute pointer reads the client-side quad array directly.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);

    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // Pack alignment 1 keeps the rows tightly packed at width * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glReadPixels returns the bottom row first. The bottom is where v = 0, so row 0 of the result
    // is texel row 0.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // Only the scratch objects are deleted; the caller's texture stays bound to texture unit 0.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return pixels;
}

// A current GL context with the bundle's shaders; everything the texture code
// makes process-wide is torn down again afterwards.
class GLTextureTest : public ::testing::Test {
protected:
    // The main run loop is created first, then the bundle path is set. The new context is then
    // retained and made current, so every later GL call in the test has a target.
    void SetUp() override {
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        ns::setBundlePath(std::string(ZC_TEST_DATA_DIR) + "/../../resources/shaders");
        context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
        ASSERT_NE(context, nullptr);
        context->retain();
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    }
    void TearDown() override {
        // Cached textures are purged and the queued work is pumped while the context is still
        // current, so their GL deletions run against it. Only then are the shaders, the
        // configuration and the context dropped.
        CCTextureCache::purgeSharedTextureCache();
        CCTexture2D::setDeviceLimitsOverride(std::nullopt);
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        ccContentScaleFactor = 1.0f;
        pumpMainQueue();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeSharedConfiguration();
        EAGLContext::setCurrentContext(nullptr);
        CC_SAFE_RELEASE_NULL(context);
        ns::setBundlePath("");
    }
    // Runs what was queued for the main thread (deferred GL deletions, callbacks).
    static void pumpMainQueue() {
        // Three passes let work queued by an earlier pass also run.
        for (int i = 0; i < 3; ++i) NSRunLoop::mainRunLoop()->runOnce();
    }
    // Installs a device-limits override for the texture code; TearDown clears it with
    // std::nullopt.
    static void limit(bool npot, uint32_t maxSize, bool pvrtc = false, bool bgra = false) {
        CCTextureDeviceLimits l;
        l.supportsNPOT = npot;
        l.maxTextureSize = maxSize;
        l.supportsPVRTC = pvrtc;
        l.supportsBGRA8888 = bgra;
        CCTexture2D::setDeviceLimitsOverride(l);
    }
    // Retained in SetUp, then released and set to null in TearDown.
    EAGLContext* context = nullptr;
};

// A picture of one colour.
inline CGImage solidImage(uint32_t w, uint32_t h, std::vector<uint8_t> rgba, CGImageAlphaInfo alpha = kCGImageAlphaLast,
                          uint32_t bitsPerComponent = 8, CGColorSpaceModel space = CGColorSpaceModel::RGB) {
    // Storage is always four bytes per pixel, each pixel a copy of rgba[0..3], whatever alpha,
    // bitsPerComponent and space say; rgba needs at least four entries.
    CGImage image;
    image.width = w;
    image.height = h;
    image.alphaInfo = alpha;
    image.bitsPerComponent = bitsPerComponent;
    image.colorSpace = space;
    image.pixels.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = rgba[i % 4];
    return image;
}

inline std::vector<uint8_t> texel(const std::vector<uint8_t>& texels, uint32_t width, uint32_t x, uint32_t y) {
    // Finds the first byte of a texel in a readTexels result: width 4, x 1 and y 2 give (8 + 1) *
    // 4 = 36.
    size_t i = (size_t(y) * width + x) * 4;
    return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}
}  // namespace texfx
