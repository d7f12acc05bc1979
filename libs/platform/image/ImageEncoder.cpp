/*
 * Encodes RGBA8 pixels to PNG or JPEG in memory and turns premultiplied alpha back into straight
 * alpha. PNG output grows the caller's vector through a write callback. JPEG output goes into a
 * buffer that libjpeg allocates, which is then copied into the vector and freed. Both encoders
 * check the size first and report any library error as false with `out` cleared.
 */
#include "image/ImageEncoder.h"

#include <png.h>

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace ns {
namespace {
bool validSize(int width, int height, const uint8_t* rgba) {
    // With sides at most 65535, the x * 4 offsets in the row loops stay well inside int.
    return width > 0 && height > 0 && rgba && width <= 65535 && height <= 65535;
}

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // Each chunk libpng writes is appended to the caller's vector.
    out->insert(out->end(), data, data + length);
}

struct JpegWriteErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void jpegFail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegWriteErrors*>(cinfo->err);
    // No message is formatted; the setjmp in compress only returns false.
    std::longjmp(errors->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Kept out of encodeJPEG so that nothing with a destructor lives across setjmp.
bool compress(jpeg_compress_struct* cinfo, JpegWriteErrors* errors, int width, int height, const uint8_t* rgba,
              int quality, JSAMPLE* row) {
    // Any libjpeg error during compression comes back here as false.
    if (setjmp(errors->jump)) return false;
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // Drops the alpha byte: each pixel reads four source bytes and writes three samples.
        const uint8_t* src = rgba + size_t(cinfo->next_scanline) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = src[x * 4 + 0];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}
}  // namespace

bool encodePNG(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out, bool bottomUp) {
    out.clear();
    if (!validSize(width, height, rgba)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // libpng's default error handler longjmps here; this path destroys the structs and clears any
    // bytes already appended.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, appendToVector, nullptr);
    // Screenshots and share pictures are written while the player waits:
    // zlib's fastest level costs a fraction of the default's time for files a
    // little larger. No row filter: libpng's adaptive choice tries all five on
    // every row and cost three times the compression itself, and on the game's
    // flat-coloured pictures the unfiltered rows even compress better.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Example: with bottomUp and height 4, output row 0 takes source row 3.
        int src = bottomUp ? height - 1 - y : y;
        rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(src) * size_t(width) * 4);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encodeJPEG(int width, int height, const uint8_t* rgba, float quality, std::vector<uint8_t>& out) {
    out.clear();
    if (!validSize(width, height, rgba)) return false;
    // Rounded to nearest, so 0.75 gives 75; the max(q, 1) in the call lifts 0 to 1.
    int q = int(std::clamp(quality, 0.0f, 1.0f) * 100.0f + 0.5f);
    std::vector<JSAMPLE> row(size_t(width) * 3);

    jpeg_compress_struct cinfo{};
    JpegWriteErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegFail;
    errors.pub.emit_message = jpegQuiet;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &length);
    bool ok = compress(&cinfo, &errors, width, height, rgba, std::max(q, 1), row.data());
    // Destroyed on both paths; the buffer libjpeg allocated is then copied, if compression
    // succeeded, and freed.
    jpeg_destroy_compress(&cinfo);
    if (ok && buffer && length > 0) out.assign(buffer, buffer + length);
    std::free(buffer);
    return ok && !out.empty();
}

void unpremultiplyAlpha(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            // Rounded to nearest: v = 64 at a = 128 gives (16320 + 64) / 128 = 128. Fully
            // transparent and fully opaque pixels are skipped, and a colour above its alpha is
            // capped at 255.
            const unsigned v = (rgba[i + c] * 255u + a / 2) / a;
            rgba[i + c] = uint8_t(v > 255 ? 255 : v);
        }
    }
}

}  // namespace ns
