#pragma once
// Targa (TGA) pictures: uncompressed true colour (type 2) and grey (type 3),
// run-length true colour (type 10), 8, 16, 24 or 32 bits per pixel. Pixels of
// 24 and 32 bits come out in red-green-blue order, rows bottom first.
#include <cstddef>
#include <cstdint>

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,  // also: the file ends before its pixels do
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,  // any other image type, depth or size
};

// Made by ccTGALoadFile, zero-filled; always freed with ccTGAFreeImage.
struct sImageTGA {
    int32_t status;
    uint8_t imageType;
    uint8_t bitsPerPixel;
    int16_t width;
    int16_t height;
    unsigned char* pixels;  // width * height * bitsPerPixel / 8 bytes, rows bottom first
    int32_t needsFlip;      // 1 while rows are still stored top first
};
using tImageTGA = sImageTGA;

// A read position inside the file's bytes.
struct ccTGAStream {
    const unsigned char* data;
    size_t length;
    size_t offset;
};

// NULL only when the record itself cannot be allocated; test `status`.
sImageTGA* ccTGALoadFile(const char* path);
// The same from bytes in memory.
sImageTGA* ccTGALoadBuffer(const unsigned char* data, size_t length);
// Frees the pixels and the record; NULL does nothing.
void ccTGAFreeImage(sImageTGA* image);

// The loader's steps. Each answers false when the bytes run out.
bool ccTGAReadHeader(ccTGAStream* stream, sImageTGA* image);
bool ccTGAReadRawPixels(ccTGAStream* stream, sImageTGA* image);
bool ccTGAReadRLEPixels(ccTGAStream* stream, sImageTGA* image);
// Swaps rows top for bottom; needsFlip stays 1 when it cannot.
void ccTGAFlipRows(sImageTGA* image);
