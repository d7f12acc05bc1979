/*
 * Decodes PNG and JPEG bytes into an RGBA8 CGImage with libpng and libjpeg. decodeImage picks a
 * decoder by the leading bytes. Each decoder reads the header, checks the size with
 * withinImageLimits, takes a zeroed pixel buffer through reserveImage, then fills it row by row.
 * Both libraries report errors by longjmp, so each setjmp sits in a small helper that keeps only
 * plain locals, and the error text returns through a struct the decoder owns. On any failure the
 * output is reset to an empty CGImage.
 */
#include "image/ImageDecoder.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <new>

#include "foundation/NSFileManager.h"

bool CGImage::isComplete() const {
    // The product is taken in 64 bits, so even 65535 x 65535 x 4 cannot wrap.
    return width > 0 && height > 0 && pixels.size() >= uint64_t(width) * height * 4;
}

namespace ns {
namespace {
// Larger files are not pictures we would ever load.
constexpr uint64_t kMaxImageFileLength = 256u * 1024u * 1024u;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}


// Zero-filled, so a decode that stops early never leaves undefined bytes. A failed allocation
// becomes an error text rather than an exception, and width and height are set only once the
// memory is there.
bool reserveImage(CGImage& out, uint32_t width, uint32_t height, std::string* error) {
    try {
        out.pixels.assign(size_t(width) * height * 4, 0);
    } catch (const std::bad_alloc&) {
        out.pixels.clear();
        setError(error, "out of memory");
        return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

// ---------------------------------------------------------------- PNG
// libpng reports errors by longjmp, so the functions that call it keep only
// plain locals and write through pointers to objects that live outside.
struct PngSource {
    const uint8_t* data;
    size_t length;
    size_t offset;
    char message[200];
};

// Subtracts rather than adds, so a huge n cannot overflow offset + n; offset never passes length,
// because it only grows after this check.
void pngReadData(png_structp png, png_bytep to, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->length - src->offset < n) png_error(png, "unexpected end of data");
    std::memcpy(to, src->data + src->offset, n);
    src->offset += n;
}

// Keeps libpng's message in the source struct, because the longjmp lands in a helper that only
// returns false; decodePNG then copies the text out.
void pngError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof src->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

// Warnings are dropped.
void pngWarning(png_structp, png_const_charp) {}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    bool hasTransparency;
};

bool pngReadHeader(png_structp png, png_infop info, PngHeader* header) {
    // Any png_error raised below, including the row layout check, lands here.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType, &interlace,
                 nullptr, nullptr);
    header->hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    png_set_expand(png);  // palette -> RGB, grey below 8 bits -> 8, tRNS -> alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Opaque sources get a 0xFF alpha byte so every pixel is 4 bytes; an RGB picture 100 pixels
    // wide then has 400-byte rows.
    if (!(header->colorType & PNG_COLOR_MASK_ALPHA) && !header->hasTransparency)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image assemble an interlaced picture from all its passes into the full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guards the pixel loop: each row is handed to libpng as exactly width x 4 bytes, so any other
    // layout is refused before pixels are read.
    if (png_get_rowbytes(png, info) != size_t(header->width) * 4) png_error(png, "unexpected row layout");
    return true;
}

bool pngReadPixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reads the chunks after the image too, so data cut off after the pixels also fails through
    // pngReadData.
    png_read_end(png, nullptr);
    return true;
}

// ---------------------------------------------------------------- JPEG
struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

// Formats the library's message into the struct, then jumps to whichever helper set the jump
// buffer last.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings are not printed; a file that ends early is remembered, since the
// library pads it with grey and would otherwise report success.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) errors->truncated = true;
        cinfo->err->num_warnings++;
    }
}

bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_read_header(cinfo, TRUE);
    // CMYK and YCCK both come out as 4-component CMYK, converted by hand in jpegReadPixels; grey
    // stays one component and everything else becomes RGB.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        cinfo->out_color_space = JCS_CMYK;
    } else if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
        cinfo->out_color_space = JCS_GRAYSCALE;
    } else {
        cinfo->out_color_space = JCS_RGB;
    }
    return true;
}

bool jpegReadPixels(jpeg_decompress_struct* cinfo, JpegErrors* errors, CGImage* out, JSAMPLE* row) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(cinfo);
    // The pixel buffer was sized from the header, so an output of any other size is refused before
    // any row is written.
    if (cinfo->output_width != out->width || cinfo->output_height != out->height) {
        std::snprintf(errors->message, sizeof errors->message, "unexpected output size");
        return false;
    }
    int components = cinfo->output_components;
    if (components != 1 && components != 3 && components != 4) {
        std::snprintf(errors->message, sizeof errors->message, "unexpected colour components");
        return false;
    }
    bool adobeInverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        JDIMENSION y = cinfo->output_scanline;
        JSAMPROW rows[1] = {row};
        // A scanline the library does not deliver stops the loop; the check after the loop turns
        // that into an error.
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) break;
        // y was read before jpeg_read_scanlines, which advances output_scanline.
        uint8_t* to = out->pixels.data() + size_t(y) * out->width * 4;
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, to += 4) {
            const JSAMPLE* p = row + size_t(x) * components;
            if (components == 1) {
                to[0] = to[1] = to[2] = p[0];
            } else if (components == 3) {
                to[0] = p[0];
                to[1] = p[1];
                to[2] = p[2];
            } else {
                // Adobe writes CMYK inverted; either way ink times the inverse of black.
                int c = adobeInverted ? p[0] : 255 - p[0];
                int m = adobeInverted ? p[1] : 255 - p[1];
                int ye = adobeInverted ? p[2] : 255 - p[2];
                int k = adobeInverted ? p[3] : 255 - p[3];
                // Example: Adobe-inverted samples c = 200 and k = 128 give red = 200 x 128 / 255 =
                // 100.
                to[0] = uint8_t(c * k / 255);
                to[1] = uint8_t(m * k / 255);
                to[2] = uint8_t(ye * k / 255);
            }
            to[3] = 255;
        }
    }
    if (cinfo->output_scanline < cinfo->output_height) {
        std::snprintf(errors->message, sizeof errors->message, "missing scanlines");
        return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}
}  // namespace

ImageFileType sniffImageType(const uint8_t* data, size_t length) {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The PNG signature is all eight bytes; JPEG is its start-of-image marker followed by the 0xFF
    // of the next marker.
    if (data && length >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return ImageFileType::PNG;
    if (data && length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFileType::JPEG;
    return ImageFileType::Unknown;
}

bool decodePNG(const uint8_t* data, size_t length, CGImage& out, std::string* error, const ImageLimits& limits) {
    // Cleared first, so every early return leaves an empty picture.
    out = CGImage{};
    if (sniffImageType(data, length) != ImageFileType::PNG) {
        setError(error, "not a PNG file");
        return false;
    }
    // Both the read callback and the error handler reach this struct, so its message outlives the
    // longjmp.
    PngSource source{data, length, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        setError(error, "out of memory");
        return false;
    }
    png_set_read_fn(png, &source, pngReadData);
    // libpng refuses a header beyond the longest side on its own; withinImageLimits then also
    // checks the pixel count.
    png_set_user_limits(png, limits.maxSide, limits.maxSide);
    // Caps any single chunk's allocation at 8 MiB.
    png_set_chunk_malloc_max(png, 8u * 1024u * 1024u);

    PngHeader header{};
    bool ok = pngReadHeader(png, info, &header);
    // withinImageLimits and reserveImage write their own error text; only a header failure takes
    // libpng's message.
    if (ok) ok = withinImageLimits(header.width, header.height, limits, error) && reserveImage(out, header.width, header.height, error);
    else setError(error, source.message);

    if (ok) {
        std::vector<png_bytep> rows(out.height);
        // Each row pointer points straight into out.pixels, so libpng decodes in place with no
        // second copy.
        for (uint32_t y = 0; y < out.height; ++y) rows[y] = out.pixels.data() + size_t(y) * out.width * 4;
        ok = pngReadPixels(png, info, rows.data());
        if (!ok) setError(error, source.message);
    }
    // Frees libpng's structures on success and failure alike.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = CGImage{};
        return false;
    }
    // A tRNS chunk counts as alpha even in an RGB or grey picture, because png_set_expand turned
    // it into an alpha channel.
    bool alpha = (header.colorType & PNG_COLOR_MASK_ALPHA) || header.hasTransparency;
    out.alphaInfo = alpha ? kCGImageAlphaLast : kCGImageAlphaNone;
    out.colorSpace = (header.colorType & PNG_COLOR_MASK_COLOR) ? CGColorSpaceModel::RGB : CGColorSpaceModel::Gray;
    // A palette's entries are 8-bit colours whatever the index depth.
    out.bitsPerComponent = header.colorType == PNG_COLOR_TYPE_PALETTE ? 8u : uint32_t(header.bitDepth);
    return true;
}

bool decodeJPEG(const uint8_t* data, size_t length, CGImage& out, std::string* error, const ImageLimits& limits) {
    out = CGImage{};
    if (sniffImageType(data, length) != ImageFileType::JPEG) {
        setError(error, "not a JPEG file");
        return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.emit_message = jpegEmitMessage;
    // Catches errors raised while the decompressor and its memory source are set up, before the
    // helpers set their own jump points.
    if (setjmp(errors.jump)) {
        setError(error, errors.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Bounds libjpeg's own working memory at 256 MiB.
    cinfo.mem->max_memory_to_use = 256L * 1024L * 1024L;
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(length));

    bool ok = jpegReadHeader(&cinfo, &errors);
    if (!ok) setError(error, errors.message);
    if (ok) ok = withinImageLimits(cinfo.image_width, cinfo.image_height, limits, error) &&
                 reserveImage(out, cinfo.image_width, cinfo.image_height, error);
    std::vector<JSAMPLE> row;
    if (ok) {
        try {
            // Four samples per pixel cover the widest output, CMYK; grey and RGB use 1 and 3.
            row.resize(size_t(out.width) * 4);
        } catch (const std::bad_alloc&) {
            setError(error, "out of memory");
            ok = false;
        }
    }
    if (ok) {
        ok = jpegReadPixels(&cinfo, &errors, &out, row.data());
        if (!ok) setError(error, errors.message);
    }
    // Turns the truncation flag from jpegEmitMessage into a failure, even though every scanline
    // was produced.
    if (ok && errors.truncated) {
        setError(error, "premature end of JPEG data");
        ok = false;
    }
    // Read before the decompressor is destroyed; it sets the colour space below.
    bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        out = CGImage{};
        return false;
    }
    // JPEG output here is always 8-bit and opaque, and a CMYK source is reported as RGB.
    out.bitsPerComponent = 8;
    out.alphaInfo = kCGImageAlphaNone;
    out.colorSpace = gray ? CGColorSpaceModel::Gray : CGColorSpaceModel::RGB;
    return true;
}

bool decodeImage(const uint8_t* data, size_t length, CGImage& out, std::string* error, const ImageLimits& limits) {
    switch (sniffImageType(data, length)) {
        case ImageFileType::PNG: return decodePNG(data, length, out, error, limits);
        case ImageFileType::JPEG: return decodeJPEG(data, length, out, error, limits);
        case ImageFileType::Unknown: break;
    }
    out = CGImage{};
    setError(error, "unknown picture format");
    return false;
}

// The sides are checked first, so each is at most maxSide and the product cannot overflow 64 bits.
// Example: 5000 x 4000 = 20 million pixels is refused by the default limit of 16,777,216.
bool withinImageLimits(uint64_t width, uint64_t height, const ImageLimits& limits, std::string* error) {
    if (width == 0 || height == 0) {
        setError(error, "empty picture");
        return false;
    }
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
        setError(error, "picture too large");
        return false;
    }
    return true;
}

bool decodeImageFile(const std::string& path, CGImage& out, std::string* error, const ImageLimits& limits) {
    out = CGImage{};
    std::error_code ec;
    // The size is asked first, so a file over kMaxImageFileLength is refused without being read; a
    // file that cannot be found ends here.
    const uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        setError(error, "cannot open file");
        return false;
    }
    std::vector<uint8_t> bytes;
    if (length > kMaxImageFileLength || !readFile(path, bytes)) {
        setError(error, "cannot read file");
        return false;
    }
    return decodeImage(bytes.data(), bytes.size(), out, error, limits);
}
}  // namespace ns
