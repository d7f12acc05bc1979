#pragma once
// Decoded pictures: PNG (libpng) and JPEG (libjpeg) into 8-bit RGBA, together
// with what the source said about itself (bit depth, alpha, colour space), so
// that texture loading can choose a pixel format the way the platform's image
// layer does. The bytes may come from a download: every failure is an error
// text, never a crash or a picture with undefined pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How the source stores alpha; the numbers of the platform's image layer.
enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

enum class CGColorSpaceModel { None, Gray, RGB };

// A decoded picture. `pixels` holds width x height x 4 bytes R, G, B, A with
// straight (not premultiplied) alpha, rows top first. A mask (no colour space,
// alpha only) keeps its coverage in A and 0 in R, G, B.
struct CGImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerComponent = 8;  // of the source: 1, 2, 4, 8 or 16
    CGImageAlphaInfo alphaInfo = kCGImageAlphaNone;
    CGColorSpaceModel colorSpace = CGColorSpaceModel::RGB;
    std::vector<uint8_t> pixels;

    bool hasAlpha() const {
        return alphaInfo >= kCGImageAlphaPremultipliedLast && alphaInfo <= kCGImageAlphaFirst;
    }
    // width x height x 4 bytes are there.
    bool isComplete() const;
};

namespace ns {
// Pictures larger than this are refused before any pixel memory is taken.
struct ImageLimits {
    uint32_t maxSide = 16384;
    uint64_t maxPixels = 16u * 1024u * 1024u;  // 64 MiB of RGBA
};

// Whether a picture of this size may be decoded: not empty, within the limits
// (else false, and the reason in `error`).
bool withinImageLimits(uint64_t width, uint64_t height, const ImageLimits& limits, std::string* error = nullptr);

enum class ImageFileType { Unknown, PNG, JPEG };
// By the leading bytes, not the name.
ImageFileType sniffImageType(const uint8_t* data, size_t length);

bool decodePNG(const uint8_t* data, size_t length, CGImage& out, std::string* error = nullptr,
               const ImageLimits& limits = {});
bool decodeJPEG(const uint8_t* data, size_t length, CGImage& out, std::string* error = nullptr,
                const ImageLimits& limits = {});
// Either kind, by its leading bytes.
bool decodeImage(const uint8_t* data, size_t length, CGImage& out, std::string* error = nullptr,
                 const ImageLimits& limits = {});
bool decodeImageFile(const std::string& path, CGImage& out, std::string* error = nullptr,
                     const ImageLimits& limits = {});
}  // namespace ns
