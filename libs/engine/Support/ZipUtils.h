#pragma once
// Inflation of zlib, gzip and CCZ data. Every function hands its result out as
// a malloc buffer that the caller frees with free(). Input may come from a
// download, so every output is capped and every length is checked.
#include <cstddef>
#include <cstdint>

// Nothing here inflates to more than this; larger results are refused as corrupt.
inline constexpr size_t kCCInflateMaxOutputLength = 64u * 1024u * 1024u;
// Starting output size of ccInflateBuffer.
inline constexpr unsigned int kCCInflateDefaultHint = 256u * 1024u;
// First buffer and first read of ccInflateGZipFile.
inline constexpr unsigned int kCCGZipFirstChunk = 512u * 1024u;

// The 16-byte header in front of the zlib stream of a CCZ file (big-endian on disk).
struct CCZHeader {
    unsigned char sig[4];      // "CCZ!"
    uint16_t compression_type; // 0: zlib
    uint16_t version;          // below 3
    uint32_t reserved;
    uint32_t len;              // length after inflation
};
inline constexpr size_t kCCZHeaderLength = 16;
enum { CCZ_COMPRESSION_ZLIB = 0 };

// Whole gzip file -> length, or -1 (missing, unreadable, corrupt, larger than the cap).
int ccInflateGZipFile(const char* path, unsigned char** out);
// Whole CCZ file -> the stated uncompressed length, or -1. *out is NULL after a failure.
int ccInflateCCZFile(const char* path, unsigned char** out);
// CCZ bytes already in memory (ccInflateCCZFile reads the file and calls this).
int ccInflateCCZData(const unsigned char* data, size_t length, unsigned char** out);

// zlib or gzip stream in memory -> inflated length, or 0 with *out NULL. The
// output starts at `outLengthHint` bytes (at least 1) and doubles when full.
unsigned int ccInflateBufferWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int outLengthHint);
unsigned int ccInflateBuffer(const unsigned char* in, unsigned int inLength, unsigned char** out);
