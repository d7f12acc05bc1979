/*
 * Three inflaters share the kCCInflateMaxOutputLength cap and hand out malloc buffers. gzip files
 * are read through zlib's gz interface into a growing buffer. CCZ data is checked against its
 * 16-byte header and inflated in one uncompress call into a buffer sized from the stated length.
 * zlib or gzip streams already in memory go through inflate with a doubling buffer.
 * ccInflateCCZFile and ccInflateBuffer only load the file or supply the default hint, then hand
 * over to these.
 */
#include "Support/ZipUtils.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "Support/CCFileUtils.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"

namespace {
// 15 window bits + 32: a zlib or a gzip header is recognised by itself.
constexpr int kWindowBitsAutoHeader = 15 + 32;
// deflate cannot shrink data by more than about 1032:1, so a CCZ header that
// claims more than this for its stream is lying.
constexpr uint64_t kZlibMaxRatio = 1032;
// Added to the ratio bound; for example, a 10-byte stream may claim at most 10 * 1032 + 64 = 10384
// bytes.
constexpr uint64_t kZlibRatioSlack = 64;

// Assembled byte by byte, so neither alignment nor host byte order matters.
uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t readBigEndian16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
}  // namespace

int ccInflateGZipFile(const char* path, unsigned char** out) {
    if (!out) {
        // If the assertion hook returns, the call still fails with -1.
        ns::assertionFailed("int ccInflateGZipFile(const char *, unsigned char **)", __FILE__, __LINE__,
                            "ccInflateGZipFile: invalid 'out' parameter");
        return -1;
    }
    *out = nullptr;
    if (!path) return -1;

    gzFile file = gzopen(path, "rb");
    if (!file) {
        CCLOG("engine: ccInflateGZipFile: cannot open '%s'", path);
        return -1;
    }
    // gzread copies files that are not gzip at all unchanged; those are not ours to accept.
    auto fail = [&](const char* why) {
        std::free(*out);
        *out = nullptr;
        gzclose(file);
        CCLOG("engine: ccInflateGZipFile: %s: '%s'", why, path);
        return -1;
    };

    size_t bufferSize = kCCGZipFirstChunk;
    size_t chunk = kCCGZipFirstChunk;
    size_t total = 0;
    *out = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!*out) return fail("out of memory");

    for (;;) {
        // Never read past the cap plus one byte: that byte tells "too large" from "exactly the cap".
        size_t room = kCCInflateMaxOutputLength + 1 - total;
        size_t want = chunk < room ? chunk : room;
        int len = gzread(file, *out + total, static_cast<unsigned>(want));
        if (len < 0) return fail("corrupt gzip data");
        if (gzdirect(file)) return fail("not a gzip file");
        total += static_cast<size_t>(len);
        // Because each read is bounded by room, total can exceed the cap by at most one byte.
        if (total > kCCInflateMaxOutputLength) return fail("inflated data too large");
        // A read shorter than asked means end of file; for example, asking for 512 KiB and getting
        // 300 KiB ends the loop with total at 300 KiB.
        if (len == 0 || static_cast<size_t>(len) < want) break;

        // The free space always equals chunk. Example: 512 KiB grows to 1.5 MiB and the next read
        // asks for 1 MiB; then 3.5 MiB follows with a 2 MiB read. Near the cap, both are clamped
        // to cap + 1.
        size_t grown = bufferSize + 2 * chunk;
        if (grown > kCCInflateMaxOutputLength + 1) grown = kCCInflateMaxOutputLength + 1;
        auto* bigger = static_cast<unsigned char*>(std::realloc(*out, grown));
        if (!bigger) return fail("out of memory");
        *out = bigger;
        bufferSize = grown;
        chunk *= 2;
        if (chunk > bufferSize - total) chunk = bufferSize - total;
    }
    // A stream cut short reads like a short last chunk; only the error state tells.
    int err = Z_OK;
    gzerror(file, &err);
    if (err != Z_OK && err != Z_STREAM_END) return fail("truncated or corrupt gzip data");
    gzclose(file);
    // total is at most the 64 MiB cap, so it fits in an int.
    return static_cast<int>(total);
}

int ccInflateCCZData(const unsigned char* data, size_t length, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    // A null data pointer counts as too short.
    if (!data || length < kCCZHeaderLength) {
        CCLOG("engine: CCZ file too short for its header");
        return -1;
    }
    if (std::memcmp(data, "CCZ!", 4) != 0) {
        CCLOG("engine: Invalid CCZ file");
        return -1;
    }
    uint16_t compressionType = readBigEndian16(data + 4);
    uint16_t version = readBigEndian16(data + 6);
    // Header versions 0 to 2 are accepted.
    if (version > 2) {
        CCLOG("engine: Unsupported CCZ header format");
        return -1;
    }
    if (compressionType != CCZ_COMPRESSION_ZLIB) {
        CCLOG("engine: CCZ Unsupported compression method");
        return -1;
    }
    uint32_t stated = readBigEndian32(data + 12);
    // This cannot underflow, since length was checked to be at least 16. The 64-bit product with
    // the ratio cannot wrap.
    uint64_t streamLength = length - kCCZHeaderLength;
    if (stated > kCCInflateMaxOutputLength || stated > streamLength * kZlibMaxRatio + kZlibRatioSlack) {
        CCLOG("engine: CCZ: implausible uncompressed length %u", stated);
        return -1;
    }
    // One spare byte so that a stream longer than stated shows up as a buffer error.
    auto* buffer = static_cast<unsigned char*>(std::malloc(size_t(stated) + 1));
    if (!buffer) {
        CCLOG("engine: CCZ: Failed to allocate memory for texture");
        return -1;
    }
    uLongf produced = stated;
    int err = uncompress(buffer, &produced, data + kCCZHeaderLength, static_cast<uLong>(streamLength));
    // A stream that is shorter than stated returns Z_OK with produced below stated, and is refused
    // here as well.
    if (err != Z_OK || produced != stated) {
        std::free(buffer);
        CCLOG("engine: CCZ: Failed to uncompress data (%s)", err != Z_OK ? "corrupt stream" : "short stream");
        return -1;
    }
    *out = buffer;
    // stated is at most the 64 MiB cap, so it fits in an int.
    return static_cast<int>(stated);
}

int ccInflateCCZFile(const char* path, unsigned char** out) {
    if (!out) {
        ns::assertionFailed("int ccInflateCCZFile(const char *, unsigned char **)", __FILE__, __LINE__,
                            "ccInflateCCZFile: invalid 'out' parameter");
        return -1;
    }
    *out = nullptr;
    unsigned char* compressed = nullptr;
    // Any negative length counts as a failure to read the file.
    long fileLength = ccLoadFileIntoMemory(path, &compressed);
    if (fileLength < 0) {
        CCLOG("engine: CCZ: cannot read '%s'", path ? path : "(null)");
        return -1;
    }
    int result = ccInflateCCZData(compressed, static_cast<size_t>(fileLength), out);
    std::free(compressed);
    return result;
}

unsigned int ccInflateBufferWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int outLengthHint) {
    if (!out) return 0;
    *out = nullptr;
    // A zero hint becomes 1 so malloc is never asked for 0 bytes, and a hint above the cap is cut
    // down to the cap.
    size_t bufferSize = outLengthHint ? outLengthHint : 1;
    if (bufferSize > kCCInflateMaxOutputLength) bufferSize = kCCInflateMaxOutputLength;

    auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!buffer) {
        CCLOG("engine: ccInflateBuffer: out of memory");
        return 0;
    }
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    // A null input is fed as empty, and inflate then ends on the truncated-data path.
    stream.avail_in = in ? inLength : 0;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);
    if (inflateInit2(&stream, kWindowBitsAutoHeader) != Z_OK) {
        std::free(buffer);
        CCLOG("engine: ccInflateBuffer: cannot start zlib");
        return 0;
    }
    auto fail = [&](const char* why) {
        inflateEnd(&stream);
        std::free(buffer);
        CCLOG("engine: ccInflateBuffer: %s", why);
        return 0u;
    };

    for (;;) {
        int err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) break;
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR) return fail("corrupt data");
        if (err == Z_MEM_ERROR) return fail("out of memory");
        // Z_OK with output space left, or Z_BUF_ERROR, means the input ran out before the stream
        // ended.
        if (err != Z_OK || stream.avail_out != 0) return fail("truncated data");

        // The buffer is full: double it, up to the cap.
        if (bufferSize >= kCCInflateMaxOutputLength) return fail("inflated data too large");
        size_t grown = bufferSize * 2;
        if (grown > kCCInflateMaxOutputLength) grown = kCCInflateMaxOutputLength;
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
        if (!bigger) return fail("out of memory");
        buffer = bigger;
        // realloc may have moved the buffer, so the output position is rebuilt from the new
        // pointer, just past the bytes already written.
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(grown - bufferSize);
        bufferSize = grown;
    }
    // The bytes produced are the buffer size minus its unused tail.
    size_t length = bufferSize - stream.avail_out;
    // A non-OK result from inflateEnd discards the whole output.
    if (inflateEnd(&stream) != Z_OK) {
        std::free(buffer);
        CCLOG("engine: ccInflateBuffer: corrupt data");
        return 0;
    }
    *out = buffer;
    return static_cast<unsigned int>(length);
}

unsigned int ccInflateBuffer(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    return ccInflateBufferWithHint(in, inLength, out, kCCInflateDefaultHint);
}
