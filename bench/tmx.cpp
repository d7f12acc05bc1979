// Reading a 256 x 256 TMX layer stored as base64 of gzip, from text in memory
// (XML events, base64, inflation, the length check).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CCTMXXMLParser.h"
#include "foundation/NSObject.h"

namespace {
// Standard base64 with '=' padding: each full group of three bytes becomes one 24-bit value, cut
// by the shifts 18, 12, 6 and 0 into four 6-bit indices into the alphabet, so 3 bytes give 4
// characters.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
    }
    // rest is 1 or 2 here. One leftover byte gives two characters and "==", two give three
    // characters and "=", so 4 input bytes encode to 8 characters.
    if (size_t rest = bytes.size() - i) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += rest == 2 ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Window bits 15 + 16 ask zlib for a gzip header and trailer. The buffer is deflateBound plus 32
// spare bytes so that the single Z_FINISH call can end the stream, and total_out trims it to what
// was written.
std::vector<uint8_t> gzip(const std::vector<uint8_t>& raw) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&s, uLong(raw.size())) + 32);
    s.next_in = const_cast<Bytef*>(raw.data());
    s.avail_in = uInt(raw.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// A fixed-seed linear congruential generator makes every run parse the same document. About one
// cell in five is 0 and the rest are gids 1..64, each written as 4 little-endian bytes: 65536
// cells, 262144 bytes before compression.
std::string map256() {
    const int n = 256;
    std::vector<uint8_t> cells;
    uint32_t seed = 12345;
    for (int i = 0; i < n * n; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t gid = (seed >> 16) % 5 == 0 ? 0 : 1 + (seed >> 8) % 64;
        for (int b = 0; b < 4; ++b) cells.push_back(uint8_t(gid >> (8 * b)));
    }
    return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"256\" height=\"256\" tilewidth=\"16\" "
           "tileheight=\"16\">\n <tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\">\n"
           "  <image source=\"t.png\"/>\n </tileset>\n <layer name=\"l\" width=\"256\" height=\"256\">\n"
           "  <data encoding=\"base64\" compression=\"gzip\">\n   " +
           base64(gzip(cells)) + "\n  </data>\n </layer>\n</map>\n";
}
}  // namespace

// The XML is built once outside the loop, so only parsing is timed; the per-iteration pool drains
// each pass.
static void BM_TMXParseGzip256(benchmark::State& state) {
    const std::string xml = map256();
    for (auto _ : state) {
        NSAutoreleasePool pool;
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(xml, "");
        benchmark::DoNotOptimize(info);
        if (!info) state.SkipWithError("refused");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
    state.counters["cells"] = 256 * 256;
}
BENCHMARK(BM_TMXParseGzip256)->Unit(benchmark::kMillisecond);
