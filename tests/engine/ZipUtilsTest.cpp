/*
 * Checks the engine's gzip, CCZ and in-memory inflate helpers against data built by test helpers,
 * where each round trip must give back the exact bytes and length. On failure the file readers
 * answer -1 and the in-memory reader 0, and each sets the out pointer to null in every case that
 * checks it, usually with a log line. Outputs past kCCInflateMaxOutputLength are refused. A null
 * out pointer raises a precondition failure instead of a return code. Each test writes its inputs
 * into its own temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Support/ZipUtils.h"
#include "TextureTestSupport.h"
#include "foundation/Assert.h"

using namespace texfx;
namespace fs = std::filesystem;

namespace {
// Each test gets a fresh temporary directory; path() names a file inside it.
class ZipUtils : public ::testing::Test {
protected:
    std::string path(const char* name) const { return temp.at(name); }
    TempDir temp{"zc-zip"};
    fs::path dir = temp.path();
};

// Owns an inflated output and releases it with std::free, which does nothing when a failed call
// left it null.
struct Buffer {
    unsigned char* data = nullptr;
    ~Buffer() { std::free(data); }
};
}  // namespace

// Reads of 512 KiB, then 1 MiB, ...: the sizes around the first chunk matter.
TEST_F(ZipUtils, GzipFileOfAnySizeAroundTheFirstChunkInflatesWhole) {
    // 524288 is 512 KiB, so the three sizes around it straddle the first read. 0 and 1 cover the
    // edges, and 2 MiB spans several reads.
    for (size_t size : {size_t(0), size_t(1), size_t(524287), size_t(524288), size_t(524289), size_t(700000),
                        size_t(2u * 1024 * 1024)}) {
        SCOPED_TRACE(size);
        Bytes raw = patternBytes(size);
        writeGzipFile(path("data.gz"), raw);
        Buffer out;
        ASSERT_EQ(ccInflateGZipFile(path("data.gz").c_str(), &out.data), int(size));
        // Even a zero-length result must come with a buffer.
        ASSERT_NE(out.data, nullptr);
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.data));
    }
}

TEST_F(ZipUtils, BrokenGzipFilesFailWithALogLine) {
    Bytes raw = patternBytes(300000);
    Bytes gz = gzipCompress(raw);
    // Keeps the first half of the stream, so the data stops partway.
    Bytes truncated(gz.begin(), gz.begin() + gz.size() / 2);
    Bytes corrupt = gz;
    // Flips bits in every seventh byte from byte 20 on and stops 8 bytes short of the end. This
    // damages the compressed data but leaves the gzip trailer's CRC and length as written.
    for (size_t i = 20; i < corrupt.size() - 8; i += 7) corrupt[i] ^= 0x5A;
    struct Case { const char* name; Bytes bytes; } cases[] = {
        {"truncated", truncated},
        {"corrupt", corrupt},
        {"plain bytes, not gzip", patternBytes(1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("bad.gz"), c.bytes);
        LogCapture log;
        // Preset to a value no call would return, so the check below shows that the function
        // itself writes null on failure. It is never dereferenced.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ccInflateGZipFile(path("bad.gz").c_str(), &out), -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(log.contains("engine: ccInflateGZipFile:"));
    }
    unsigned char* out = nullptr;
    // A missing file fails the same way; no log line is required for it.
    EXPECT_EQ(ccInflateGZipFile(path("missing.gz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtils, GzipAboveTheOutputCapIsRefused) {
    // Zeros compress about a thousandfold: a small file that inflates past the cap.
    writeGzipFile(path("bomb.gz"), Bytes(kCCInflateMaxOutputLength + 1, 0));
    unsigned char* out = nullptr;
    LogCapture log;
    EXPECT_EQ(ccInflateGZipFile(path("bomb.gz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(log.contains("too large"));
}

// A null out pointer throws ns::PreconditionFailure, carrying the message and the function's
// signature. Returning normally counts as a failure.
TEST_F(ZipUtils, NilOutPointersArePreconditionFailures) {
    struct Case { const char* text; int (*call)(const char*, unsigned char**); const char* function; } cases[] = {
        {"ccInflateGZipFile: invalid 'out' parameter", ccInflateGZipFile,
         "int ccInflateGZipFile(const char *, unsigned char **)"},
        {"ccInflateCCZFile: invalid 'out' parameter", ccInflateCCZFile,
         "int ccInflateCCZFile(const char *, unsigned char **)"},
    };
    for (const auto& c : cases) {
        try {
            // The file does not exist, and a missing file otherwise answers -1. So the throw shows
            // that the out pointer is checked before the file is opened.
            c.call(path("any").c_str(), nullptr);
            ADD_FAILURE() << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.function, c.function);
        }
    }
}

TEST_F(ZipUtils, CCZFileInflatesToItsStatedLength) {
    Bytes raw = patternBytes(5000);
    // Header versions 0, 1 and 2 all read; version 3 is refused in the next test.
    for (uint16_t version : {0, 1, 2}) {
        writeFile(path("a.ccz"), makeCCZ(raw, version));
        Buffer out;
        // A good CCZ answers exactly its stated length.
        ASSERT_EQ(ccInflateCCZFile(path("a.ccz").c_str(), &out.data), 5000) << version;
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.data));
    }
}

TEST_F(ZipUtils, MalformedCCZFilesFailWithNullBufferAndALogLine) {
    Bytes raw = patternBytes(5000);
    Bytes good = makeCCZ(raw);
    Bytes badSignature = good;
    // Changes one byte of the signature and nothing else.
    badSignature[3] = '?';
    Bytes corruptStream = good;
    // Starts at byte 18, so the header still reads and the damage falls in the compressed stream.
    for (size_t i = 18; i < corruptStream.size(); i += 5) corruptStream[i] ^= 0xA5;
    // As the case names show, the later makeCCZ arguments set the version, the compression type
    // and the stated length.
    struct Case { const char* name; Bytes bytes; const char* log; } cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 15), "too short"},
        {"wrong signature", badSignature, "Invalid CCZ file"},
        {"version 3", makeCCZ(raw, 3), "Unsupported CCZ header format"},
        {"compression type 1", makeCCZ(raw, 2, 1), "Unsupported compression method"},
        // Answering the stated length here would hand out an uninitialised tail.
        {"stream shorter than stated", makeCCZ(raw, 2, 0, 6000), "short stream"},
        {"stream longer than stated", makeCCZ(raw, 2, 0, 4000), "Failed to uncompress"},
        // 4 GiB stated by a tiny file: refused before any allocation.
        {"absurd stated length", makeCCZ(raw, 2, 0, 0xFFFFFFFFll), "implausible"},
        {"above the output cap", makeCCZ(raw, 2, 0, int64_t(kCCInflateMaxOutputLength) + 1), "implausible"},
        {"corrupt stream", corruptStream, "Failed to uncompress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("bad.ccz"), c.bytes);
        LogCapture log;
        // The same non-null preset as in the gzip test, so only the function can make it null.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ccInflateCCZFile(path("bad.ccz").c_str(), &out), -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(log.contains(c.log)) << (log.lines.empty() ? "no log line" : log.lines.back());
    }
    unsigned char* out = nullptr;
    // A missing CCZ file answers -1 as well.
    EXPECT_EQ(ccInflateCCZFile(path("missing.ccz").c_str(), &out), -1);
}

TEST_F(ZipUtils, InMemoryInflationGrowsByDoublingAndAcceptsZlibAndGzip) {
    Bytes raw = patternBytes(600000);
    // The same call must accept both zlib and gzip framing.
    for (const auto& [name, stream] : {std::pair{"zlib", zlibCompress(raw)}, std::pair{"gzip", gzipCompress(raw)}}) {
        SCOPED_TRACE(name);
        Buffer out;
        ASSERT_EQ(ccInflateBuffer(stream.data(), unsigned(stream.size()), &out.data), 600000u);
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.data));
        Buffer tiny;
        // A hint of 1 starts the buffer at one byte, so doubling takes 20 steps to pass 600000
        // (2^20 = 1048576).
        ASSERT_EQ(ccInflateBufferWithHint(stream.data(), unsigned(stream.size()), &tiny.data, 1), 600000u);
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), tiny.data));
    }
}

TEST_F(ZipUtils, InMemoryInflationFailuresAnswerZeroAndNull) {
    Bytes raw = patternBytes(100000);
    Bytes stream = zlibCompress(raw);
    Bytes corrupt = stream;
    // Starts at byte 4, past the two-byte zlib header, so the damage falls in the deflate data.
    for (size_t i = 4; i < corrupt.size(); i += 3) corrupt[i] ^= 0x3C;
    // One zero byte past the cap, compressed in memory.
    Bytes bomb = zlibCompress(Bytes(kCCInflateMaxOutputLength + 1, 0));
    struct Case { const char* name; Bytes bytes; } cases[] = {
        {"truncated", Bytes(stream.begin(), stream.begin() + stream.size() / 2)},
        {"corrupt", corrupt},
        {"not compressed", patternBytes(64)},
        {"empty", Bytes()},
        {"above the output cap", bomb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        // In-memory failures answer a length of 0 rather than -1.
        EXPECT_EQ(ccInflateBuffer(c.bytes.data(), unsigned(c.bytes.size()), &out), 0u);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(log.contains("engine: ccInflateBuffer:"));
    }
}
