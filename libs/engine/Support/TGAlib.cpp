/*
 * Loads TGA images from a file or from memory into a calloc'd sImageTGA. ccTGALoadBuffer reads the
 * header through a bounded ccTGAStream and rejects unsupported types, depths and sizes. It then
 * checks that enough bytes remain before allocating the pixels, decodes raw or run-length pixels,
 * and flips the rows when the header marks a top origin. Failures come back as the record with a
 * status code; null is returned only when the record itself cannot be allocated. Every read goes
 * through readBytes, which never lets the offset pass the length.
 */
#include "Support/TGAlib.h"

#include <cstdlib>
#include <cstring>

#include "Support/CCFileUtils.h"
#include "foundation/Log.h"

namespace {
constexpr size_t kTGAHeaderLength = 18;
// Tile maps are small; a header asking for more than this is not one of ours.
constexpr size_t kTGAMaxPixelBytes = 64u * 1024u * 1024u;

// Comparing against the remaining count avoids overflow in offset + n. A short read moves the
// offset to the end, so every later read fails as well.
bool readBytes(ccTGAStream* s, void* to, size_t n) {
    if (s->length - s->offset < n) {
        s->offset = s->length;
        return false;
    }
    std::memcpy(to, s->data + s->offset, n);
    s->offset += n;
    return true;
}

size_t remaining(const ccTGAStream* s) { return s->length - s->offset; }

// TGA stores colour bytes blue first; swapping bytes 0 and 2 puts red first and leaves alpha in
// place. Depths of 8 and 16 bits are left untouched.
void swapRedBlue(unsigned char* pixel, int bytesPerPixel) {
    if (bytesPerPixel >= 3) {
        unsigned char t = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = t;
    }
}

sImageTGA* fail(sImageTGA* image, int32_t status, const char* why) {
    image->status = status;
    CCLOG("engine: TGA: %s", why);
    return image;
}
}  // namespace

bool ccTGAReadHeader(ccTGAStream* stream, sImageTGA* image) {
    unsigned char h[kTGAHeaderLength];
    if (!readBytes(stream, h, sizeof h)) return false;
    uint8_t idLength = h[0];
    uint8_t colorMapType = h[1];
    image->imageType = h[2];
    uint16_t colorMapLength = uint16_t(h[5] | (h[6] << 8));
    uint8_t colorMapEntryBits = h[7];
    // The fields are little-endian 16-bit values. Casting them to int16_t turns sizes above 32767
    // negative, and the loader's size check then rejects them.
    image->width = int16_t(uint16_t(h[12] | (h[13] << 8)));
    image->height = int16_t(uint16_t(h[14] | (h[15] << 8)));
    image->bitsPerPixel = h[16];
    // Bit 5 of the image descriptor marks a top-left origin; such images have their rows flipped
    // to bottom first.
    image->needsFlip = (h[17] & 0x20) ? 1 : 0;

    // The pixels follow the image id and any colour map.
    size_t skip = idLength;
    // Entry sizes round up to whole bytes; for example, 256 entries of 24 bits skip 768 bytes. A
    // colour map is only skipped when the map type is 1.
    if (colorMapType == 1) skip += size_t(colorMapLength) * ((colorMapEntryBits + 7u) / 8u);
    if (remaining(stream) < skip) {
        stream->offset = stream->length;
        return false;
    }
    stream->offset += skip;
    return true;
}

bool ccTGAReadRawPixels(ccTGAStream* stream, sImageTGA* image) {
    int bytesPerPixel = image->bitsPerPixel / 8;
    // Relies on ccTGALoadBuffer having checked that width and height are positive and having
    // allocated exactly this many bytes.
    size_t total = size_t(image->width) * size_t(image->height) * size_t(bytesPerPixel);
    if (!readBytes(stream, image->pixels, total)) return false;
    if (image->bitsPerPixel >= 24) {
        for (size_t i = 0; i < total; i += size_t(bytesPerPixel)) swapRedBlue(image->pixels + i, bytesPerPixel);
    }
    return true;
}

bool ccTGAReadRLEPixels(ccTGAStream* stream, sImageTGA* image) {
    int bytesPerPixel = image->bitsPerPixel / 8;
    size_t pixelCount = size_t(image->width) * size_t(image->height);
    // Holds the current pixel. In a run packet, the value read together with the header is reused
    // for every pixel of that run.
    unsigned char value[4] = {};
    size_t left = 0;  // pixels still to come from the open packet
    bool run = false;
    unsigned char* to = image->pixels;

    for (size_t i = 0; i < pixelCount; ++i) {
        if (left == 0) {
            unsigned char header = 0;
            if (!readBytes(stream, &header, 1)) return false;
            // Example: header 0x83 is a run of 4 copies of one pixel. Header 0x03 is 4 literal
            // pixels: the first is read here and the other three in the branch below.
            run = (header & 0x80) != 0;
            left = size_t(header & 0x7F) + 1;
            if (!readBytes(stream, value, size_t(bytesPerPixel))) return false;
            swapRedBlue(value, bytesPerPixel);
        } else if (!run) {
            if (!readBytes(stream, value, size_t(bytesPerPixel))) return false;
            swapRedBlue(value, bytesPerPixel);
        }
        // A packet that runs past the last pixel is cut there: the loop bounds the writes.
        std::memcpy(to, value, size_t(bytesPerPixel));
        to += bytesPerPixel;
        --left;
    }
    return true;
}

void ccTGAFlipRows(sImageTGA* image) {
    size_t rowBytes = size_t(image->width) * size_t(image->bitsPerPixel / 8);
    // Asking for at least 1 byte means a null result can only mean the allocation failed.
    auto* row = static_cast<unsigned char*>(std::malloc(rowBytes ? rowBytes : 1));
    if (!row) return;
    // With an odd height, the middle row stays where it is.
    for (int y = 0; y < image->height / 2; ++y) {
        unsigned char* top = image->pixels + size_t(y) * rowBytes;
        unsigned char* bottom = image->pixels + size_t(image->height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    // Cleared only after the swap succeeds; if the allocation fails, needsFlip stays 1, which the
    // loader checks for.
    image->needsFlip = 0;
}

sImageTGA* ccTGALoadBuffer(const unsigned char* data, size_t length) {
    auto* image = static_cast<sImageTGA*>(std::calloc(1, sizeof(sImageTGA)));
    if (!image) return nullptr;

    // A null data pointer is treated as empty input, so the header read fails instead of
    // dereferencing it.
    ccTGAStream stream{data, data ? length : 0, 0};
    if (!ccTGAReadHeader(&stream, image)) return fail(image, TGA_ERROR_READING_FILE, "file too short for its header");
    if (image->imageType == 1) return fail(image, TGA_ERROR_INDEXED_COLOR, "colour-mapped images are not supported");
    if (image->imageType != 2 && image->imageType != 3 && image->imageType != 10)
        return fail(image, TGA_ERROR_COMPRESSED_FILE, "unsupported image type");
    int bpp = image->bitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(image, TGA_ERROR_COMPRESSED_FILE, "unsupported pixel depth");
    // This also catches widths and heights above 32767, which arrive here negative.
    if (image->width <= 0 || image->height <= 0) return fail(image, TGA_ERROR_COMPRESSED_FILE, "invalid image size");

    size_t bytesPerPixel = size_t(bpp / 8);
    size_t pixelCount = size_t(image->width) * size_t(image->height);
    size_t total = pixelCount * bytesPerPixel;
    // Example: 4096 by 4096 pixels at 32 bits is exactly 64 MiB and still passes.
    if (total > kTGAMaxPixelBytes) return fail(image, TGA_ERROR_MEMORY, "image too large");
    // Refuse a file too short for its pixels before allocating for them: a raw
    // image needs every byte, a run-length one at least one packet per 128 pixels.
    size_t needed = image->imageType == 10 ? (pixelCount + 127) / 128 * (1 + bytesPerPixel) : total;
    // Example: 1000 run-length pixels at 24 bits need at least 8 packets of 4 bytes, so 32 bytes.
    if (remaining(&stream) < needed) return fail(image, TGA_ERROR_READING_FILE, "file ends before its pixels");

    image->pixels = static_cast<unsigned char*>(std::calloc(total, 1));
    if (!image->pixels) return fail(image, TGA_ERROR_MEMORY, "out of memory");

    bool complete = image->imageType == 10 ? ccTGAReadRLEPixels(&stream, image) : ccTGAReadRawPixels(&stream, image);
    if (!complete) return fail(image, TGA_ERROR_READING_FILE, "file ends before its pixels");

    image->status = TGA_OK;
    if (image->needsFlip == 1) {
        ccTGAFlipRows(image);
        // If the flip could not allocate its row buffer, the image is returned with a memory error
        // rather than with rows upside down.
        if (image->needsFlip == 1) return fail(image, TGA_ERROR_MEMORY, "cannot flip rows");
    }
    return image;
}

sImageTGA* ccTGALoadFile(const char* path) {
    unsigned char* data = nullptr;
    // A null path skips the file load, and any negative length counts as a failure to open.
    long length = path ? ccLoadFileIntoMemory(path, &data) : -1;
    if (length < 0) {
        auto* image = static_cast<sImageTGA*>(std::calloc(1, sizeof(sImageTGA)));
        if (!image) return nullptr;
        CCLOG("engine: TGA: cannot open '%s'", path ? path : "(null)");
        image->status = TGA_ERROR_FILE_OPEN;
        return image;
    }
    sImageTGA* image = ccTGALoadBuffer(data, static_cast<size_t>(length));
    // The pixels have already been copied out of data, so the file bytes can be freed here.
    std::free(data);
    return image;
}

void ccTGAFreeImage(sImageTGA* image) {
    if (!image) return;
    std::free(image->pixels);
    std::free(image);
}
