/*
 * Converts property lists between their XML and binary file forms and PlistValue, going through
 * libplist nodes. fromData looks for the binary header and passes the bytes to fromXML or
 * fromBinary. Before parsing, these run a lexical depth check or a structural check of the binary
 * object graph, and then hand the parsed node to PlistConverter::fromNode. Writing goes the other
 * way: writableNode refuses null or overdeep roots, toNode builds a node tree, and toXML, toBinary
 * or writeFile serialize it. The soft accessors convert numbers, bools and strings with the
 * locale-independent helpers below, and failed lookups answer the shared nullValue().
 */
#include "foundation/PlistValue.h"

#include <plist/plist.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>

#include "foundation/Log.h"
#include "foundation/NSFileManager.h"

namespace {
// Property lists count dates from 2001-01-01; we hand out Unix time.
// A binary plist may share containers, which the parser expands into copies;
// refuse files that would blow up into more nodes than this.
constexpr uint64_t kMaxExpandedNodes = 1u << 16;

// Matches the six C white-space characters whatever the process locale is, unlike isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Leading integer of a string, like the platform string's integer value:
// optional white space and sign, then digits; clamps on overflow.
int64_t leadingInteger(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint64_t magnitude = 0;
    // The negative limit is one larger so the most negative value fits: "-9223372036854775808"
    // accumulates to exactly 2^63 without clamping.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    bool clamped = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        unsigned digit = unsigned(s[i] - '0');
        // Tests whether magnitude*10+digit would exceed limit without overflowing. With the
        // positive limit, magnitude 922337203685477580 and digit 8 gives (limit-8)/10 =
        // 922337203685477579, so the value clamps; digit 7 just reaches the maximum.
        if (magnitude > (limit - digit) / 10) {
            clamped = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Scanning stops at the first digit that would overflow, and any later digits are ignored.
    if (clamped) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // Unsigned negation wraps modulo 2^64, and converting back yields the negative value,
    // including the int64 minimum for a magnitude of 2^63.
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

// Leading decimal number of a string: sign, digits, fraction, exponent.
// Hexadecimal, "inf" and "nan" are not numbers here.
double leadingDouble(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Without a digit before or after the point there is no number: "-", ".", "abc" and "e5" all
    // answer 0.
    if (digits == 0) return 0;
    // An exponent is taken only when at least one digit follows it, so "2e" and "2e+" parse as 2.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expStart = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        if (j > expStart) i = j;
    }
    // Only the scanned characters reach strtod, so hexadecimal, "inf" and "nan" spellings it would
    // accept never get there. "3.5kg" becomes "3.5", and "0x10" becomes "0".
    std::string token = s.substr(start, i - start);
    // The C locale, whatever the process locale says about decimal points.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Falls back to strtod under the process locale when the C locale could not be created.
    return cLocale ? strtod_l(token.c_str(), nullptr, cLocale) : std::strtod(token.c_str(), nullptr);
}

// Skips white space, one sign and leading zeros, then decides on the next character: Y, y, T, t or
// a nonzero digit is true. So "0010" is true, "000" and "" are false, and "0.5" is false because
// '.' follows the zeros.
bool leadingBool(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// NaN answers 0. The upper literal rounds to 2^63 as a double, so anything at or above it clamps
// to the maximum. Values inside the range truncate toward zero, so -2.7 gives -2.
int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so 0.1 answers "0.1"; 64 bytes hold any such text.
std::string shortestText(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// Reads n bytes, most significant first; callers pass at most 8.
uint64_t readBigEndian(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Checks the object graph of a binary plist before the parser sees it: refs in
// range, no cycles, bounded nesting and bounded expansion of shared containers.
bool checkBinaryShape(const uint8_t* data, size_t size, std::string& error) {
    // The smallest file accepted is the 8-byte magic, one object byte and the 32-byte trailer. The
    // magic must be exactly "bplist00", so other binary versions are refused here.
    constexpr size_t kHeader = 8, kTrailer = 32;
    if (size < kHeader + 1 + kTrailer || std::memcmp(data, "bplist00", 8) != 0) {
        error = "truncated binary property list";
        return false;
    }
    // From the trailer come the offset-table entry size (byte 6) and the reference size (byte 7),
    // then the object count, top object index and offset-table start as 8-byte big-endian values.
    const uint8_t* trailer = data + size - kTrailer;
    const size_t offsetSize = trailer[6], refSize = trailer[7];
    const uint64_t numObjects = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    const uint64_t end = size - kTrailer;
    // Every object needs at least one byte, so a count above the file size is impossible. The top
    // index must name an object, and the whole offset table must lie between header and trailer,
    // which keeps offsetOf in bounds for any obj below numObjects.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || numObjects < 1 || numObjects > size ||
        top >= numObjects || tableOffset < kHeader || tableOffset > end ||
        numObjects * offsetSize > end - tableOffset) {
        error = "broken binary property list trailer";
        return false;
    }
    // Valid only for obj < numObjects; callers still check the answer against header and trailer
    // before reading there.
    auto offsetOf = [&](uint64_t obj) { return readBigEndian(data + tableOffset + obj * offsetSize, offsetSize); };

    // One container on the walk: where its refs start, how many there are (keys then values for a
    // dictionary, keyCount being the keys), the next ref to visit, and the height and expanded
    // size gathered from its children so far.
    struct Frame {
        uint64_t obj, refsPos, refCount, keyCount, next = 0;
        uint32_t maxChildDepth = 0;
        uint64_t expanded = 0;
    };
    // Length and start of a string object; false for other objects.
    auto stringExtent = [&](uint64_t off, uint64_t& pos, uint64_t& bytes) {
        uint8_t kind = data[off] >> 4;
        if (kind != 0x5 && kind != 0x6) return false;
        uint64_t count = data[off] & 0xF;
        pos = off + 1;
        // A low nibble of 0xF means the length follows as an integer object whose low nibble gives
        // its byte width as a power of two. Widths above 8, or lengths running into the trailer,
        // are refused.
        if (count == 0xF) {
            if (pos >= end || (data[pos] >> 4) != 1) return false;
            size_t n = size_t(1) << (data[pos] & 0xF);
            if (n > 8 || pos + 1 + n > end) return false;
            count = readBigEndian(data + pos + 1, n);
            pos += 1 + n;
        }
        if (count > size) return false;
        // The 0x6 form stores two bytes per character, so its byte length doubles.
        bytes = kind == 0x6 ? count * 2 : count;
        return bytes <= end - pos;
    };
    // The parser asserts (and aborts) on a dictionary key holding a NUL character.
    auto keyHasNul = [&](uint64_t obj) {
        uint64_t off = offsetOf(obj), pos = 0, bytes = 0;
        if (off < kHeader || off >= end || !stringExtent(off, pos, bytes)) return false;
        // In the two-byte form only a unit with both bytes zero is a NUL. A key that is not a
        // string answers false here and is left to the parser.
        bool wide = (data[off] >> 4) == 0x6;
        for (uint64_t i = 0; i < bytes; i += wide ? 2 : 1)
            if (data[pos + i] == 0 && (!wide || data[pos + i + 1] == 0)) return true;
        return false;
    };
    // Answers false on a broken header; refCount 0 for leaves.
    auto containerRefs = [&](uint64_t obj, uint64_t& refsPos, uint64_t& refCount, uint64_t& keyCount) {
        uint64_t off = offsetOf(obj);
        refCount = 0;
        keyCount = 0;
        if (off < kHeader || off >= end) return false;
        uint8_t marker = data[off];
        uint8_t kind = marker >> 4;
        // Objects of other kinds are accepted as leaves without reading their contents.
        if (kind != 0xA && kind != 0xB && kind != 0xC && kind != 0xD) return true;
        uint64_t count = marker & 0xF, pos = off + 1;
        if (count == 0xF) {
            if (pos >= end || (data[pos] >> 4) != 1) return false;
            size_t n = size_t(1) << (data[pos] & 0xF);
            if (n > 8 || pos + 1 + n > end) return false;
            count = readBigEndian(data + pos + 1, n);
            pos += 1 + n;
        }
        if (count > size) return false;
        keyCount = kind == 0xD ? count : 0;
        // A dictionary lists all key refs and then all value refs, so its ref count is twice its
        // entry count. Since count is at most the file size and refSize at most 8, the next
        // product cannot overflow.
        count *= kind == 0xD ? 2 : 1;
        if (count * refSize > end - pos) return false;
        refsPos = pos;
        refCount = count;
        return true;
    };

    // Memo indexed by object number. state marks a container on the current path (1) or finished
    // (2); depth is its nesting height; expanded is the node count the parser would create,
    // counting a shared child once per reference.
    std::vector<uint8_t> state(numObjects, 0);  // 0 new, 1 on the path, 2 done
    std::vector<uint32_t> depth(numObjects, 0);
    std::vector<uint64_t> expanded(numObjects, 0);
    std::vector<Frame> path;
    // The walk uses this explicit stack instead of recursion; enter() refuses to grow it past
    // kMaxDepth frames.
    path.reserve(PlistValue::kMaxDepth + 1);

    // Leaves and empty containers finish at once with height 1 and one node. A container with refs
    // is pushed and marked in progress, and refusing once the path already holds kMaxDepth frames
    // bounds the nesting.
    auto enter = [&](uint64_t obj) -> bool {
        uint64_t pos = 0, count = 0, keys = 0;
        if (!containerRefs(obj, pos, count, keys)) {
            error = "broken object in binary property list";
            return false;
        }
        if (count == 0) {
            state[obj] = 2;
            depth[obj] = 1;
            expanded[obj] = 1;
            return true;
        }
        if (path.size() >= size_t(PlistValue::kMaxDepth)) {
            error = "property list nested too deeply";
            return false;
        }
        state[obj] = 1;
        path.push_back({obj, pos, count, keys});
        return true;
    };
    if (!enter(top)) return false;
    uint64_t rootObj = top;
    while (!path.empty()) {
        Frame& f = path.back();
        // Each pass visits the next ref of the innermost container; once all its refs are visited,
        // the container is finished below.
        if (f.next < f.refCount) {
            uint64_t child = readBigEndian(data + f.refsPos + f.next * refSize, refSize);
            ++f.next;
            if (child >= numObjects) {
                error = "object reference out of range in binary property list";
                return false;
            }
            // f.next was already advanced, so f.next <= keyCount holds exactly for a dictionary's
            // key refs; for arrays keyCount is 0.
            if (f.next <= f.keyCount && keyHasNul(child)) {
                error = "dictionary key with a NUL character in binary property list";
                return false;
            }
            // A child still on the path is an ancestor, so this ref closes a loop. A finished
            // child is only shared and is allowed.
            if (state[child] == 1) {
                error = "cycle in binary property list";
                return false;
            }
            if (state[child] == 0 && !enter(child)) return false;
            // A child that enter() just pushed is still in state 1 and reports to its parent when
            // popped, so only finished children are added here.
            if (state[child] == 2) {
                Frame& g = path.back();  // enter() may have grown the path; it did not if the child is done
                g.maxChildDepth = std::max(g.maxChildDepth, depth[child]);
                // Sums saturate at kMaxExpandedNodes + 1. That is enough to fail the final test
                // and keeps heavily shared graphs from overflowing the count.
                g.expanded = std::min(g.expanded + expanded[child], kMaxExpandedNodes + 1);
            }
            continue;
        }
        // Copied before pop_back, since f refers into the vector.
        Frame done = f;
        path.pop_back();
        state[done.obj] = 2;
        depth[done.obj] = done.maxChildDepth + 1;
        expanded[done.obj] = std::min(done.expanded + 1, kMaxExpandedNodes + 1);
        if (!path.empty()) {
            Frame& g = path.back();
            g.maxChildDepth = std::max(g.maxChildDepth, depth[done.obj]);
            g.expanded = std::min(g.expanded + expanded[done.obj], kMaxExpandedNodes + 1);
        }
    }
    // Example: an array holding the same 300-element array 300 times expands to 1 + 300 × 301 =
    // 90301 nodes, which is above 65536, so it is refused although the file is small.
    if (expanded[rootObj] > kMaxExpandedNodes) {
        error = "binary property list expands to too many objects";
        return false;
    }
    return true;
}

// Nesting of <array> and <dict> elements, counted lexically before parsing.
bool checkXMLDepth(std::string_view s, std::string& error) {
    // Only <array> and <dict> opening tags count. Comments and CDATA sections are skipped so tags
    // inside them are ignored, and an unterminated one stops the scan and leaves the text to the
    // parser.
    int depth = 0;
    auto startsAt = [&](size_t i, std::string_view what) { return s.compare(i, what.size(), what) == 0; };
    // Requires the tag name to end here, so "<arrays" or "<dictionary" are not counted.
    auto nameEnds = [&](size_t i) {
        return i >= s.size() || s[i] == '>' || s[i] == '/' || isSpace(s[i]);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '<') continue;
        if (startsAt(i, "<!--")) {
            size_t e = s.find("-->", i + 4);
            if (e == std::string_view::npos) break;
            // i lands on the final '>', and the loop's increment moves past it.
            i = e + 2;
        } else if (startsAt(i, "<![CDATA[")) {
            size_t e = s.find("]]>", i + 9);
            if (e == std::string_view::npos) break;
            i = e + 2;
        } else if ((startsAt(i, "</array") && nameEnds(i + 7)) || (startsAt(i, "</dict") && nameEnds(i + 6))) {
            // Depth never goes below zero, so stray closing tags cannot make room for extra
            // openings. With kMaxDepth 512, the 513th unclosed container fails.
            depth = std::max(0, depth - 1);
        } else if ((startsAt(i, "<array") && nameEnds(i + 6)) || (startsAt(i, "<dict") && nameEnds(i + 5))) {
            size_t close = s.find('>', i);
            // A tag whose '>' is preceded by '/' opens nothing, so <dict/> leaves the depth
            // unchanged.
            bool selfClosing = close != std::string_view::npos && close > i && s[close - 1] == '/';
            if (!selfClosing && ++depth > PlistValue::kMaxDepth) {
                error = "property list nested too deeply";
                return false;
            }
        }
    }
    return true;
}

// Nesting height: a scalar is 0, an array of scalars 1. limit drops per level, and anything
// reached below it answers 1, stopping descent early. With limit 512, a chain of 512 arrays
// answers 512 and a chain of 513 answers at least 513.
int depthOf(const PlistValue& v, int limit) {
    if (limit < 0) return 1;
    int deepest = 0;
    if (v.isArray()) {
        for (const auto& e : v.asArray()) deepest = std::max(deepest, depthOf(e, limit - 1));
        return deepest + 1;
    }
    if (v.isDict()) {
        for (const auto& [k, e] : v.asDict()) deepest = std::max(deepest, depthOf(e, limit - 1));
        return deepest + 1;
    }
    return 0;
}

// The text as valid UTF-8: each byte that starts no well-formed sequence
// becomes U+FFFD. A string read from a damaged file may hold such bytes, and
// the writers would otherwise produce a file that no reader accepts.
std::string wellFormedUTF8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        // Sequence length from the lead byte. Bytes 0x80–0xC1 (continuations and overlong two-byte
        // leads) and 0xF5 and above start nothing valid.
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // A sequence cut off by the end of the string, or with a following byte outside 0x80–0xBF,
        // fails.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len == 3) {
            unsigned char d = p[i + 1];
            ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);  // overlong, surrogates
        } else if (ok && len == 4) {
            unsigned char d = p[i + 1];
            ok = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);  // overlong, beyond U+10FFFF
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Deleter for libplist trees; a PlistPtr owns a root node and frees the whole tree with it.
struct PlistFree {
    void operator()(plist_t p) const { if (p) plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;
}  // namespace

// Converts between libplist nodes and values.
struct PlistConverter {
    // depth is the level of node, 1 for the root. ok is shared by the whole recursion: a null
    // node, unsupported type or container beyond kMaxDepth clears it, the loops stop, and parsed()
    // discards the partial value.
    static PlistValue fromNode(plist_t node, int depth, bool& ok) {
        if (!node) {
            ok = false;
            return {};
        }
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PlistValue(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return PlistValue(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return PlistValue(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t len = 0;
            const char* p = plist_get_string_ptr(node, &len);
            return PlistValue(std::string(p ? p : "", p ? len : 0));
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            return PlistValue::data(p, p ? len : 0);
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Parser seconds and microseconds shifted by kReferenceDateOffset: 0 seconds on disk
            // answers 978307200.
            return PlistValue::date(double(sec) + double(usec) / 1e6 + kReferenceDateOffset);
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return PlistValue::uid(u);
        }
        case PLIST_ARRAY: {
            if (depth > PlistValue::kMaxDepth) break;
            PlistValue out{PlistValue::Array{}};
            auto& arr = std::get<PlistValue::Array>(out.v_);
            uint32_t n = plist_array_get_size(node);
            arr.reserve(n);
            for (uint32_t i = 0; i < n && ok; ++i) arr.push_back(fromNode(plist_array_get_item(node, i), depth + 1, ok));
            return out;
        }
        case PLIST_DICT: {
            if (depth > PlistValue::kMaxDepth) break;
            PlistValue out{PlistValue::Dict{}};
            auto& dict = std::get<PlistValue::Dict>(out.v_);
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            while (it && ok) {
                char* key = nullptr;
                plist_t val = nullptr;
                plist_dict_next_item(node, it, &key, &val);
                // A null value ends the iteration; the key handed out with it is still freed.
                if (!val) {
                    std::free(key);
                    break;
                }
                std::string k = key ? key : "";
                std::free(key);
                // A repeated key overwrites the earlier value.
                dict[k] = fromNode(val, depth + 1, ok);
            }
            std::free(it);
            // The XML form of a UID is a dictionary holding only "CF$UID".
            if (dict.size() == 1) {
                auto u = dict.find("CF$UID");
                if (u != dict.end() && u->second.isInteger() && u->second.asInt() >= 0)
                    return PlistValue::uid(uint64_t(u->second.asInt()));
            }
            return out;
        }
        default:
            break;
        }
        ok = false;
        return {};
    }

    // Null values (at any level) give nullptr; callers leave them out.
    static plist_t toNode(const PlistValue& v) {
        switch (v.type()) {
        case PlistValue::Type::Null: return nullptr;
        case PlistValue::Type::Bool: return plist_new_bool(std::get<bool>(v.v_) ? 1 : 0);
        case PlistValue::Type::Integer: return plist_new_uint(static_cast<uint64_t>(std::get<int64_t>(v.v_)));
        case PlistValue::Type::Real: return plist_new_real(std::get<double>(v.v_));
        // Strings and keys pass through wellFormedUTF8 and then go out as C strings, so nothing
        // after an embedded NUL is written.
        case PlistValue::Type::String: return plist_new_string(wellFormedUTF8(std::get<std::string>(v.v_)).c_str());
        case PlistValue::Type::Data: {
            const auto& b = std::get<PlistValue::Bytes>(v.v_);
            return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
        }
        case PlistValue::Type::Date: {
            double t = std::get<PlistValue::DateValue>(v.v_).seconds - kReferenceDateOffset;
            if (std::isnan(t)) t = 0;
            // Clamped to the int32 seconds the date call takes, then split into whole seconds and
            // a non-negative fraction. For example, t = -1.25 becomes -2 seconds and 750000
            // microseconds.
            t = std::clamp(t, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
            double whole = std::floor(t);
            // Rounding the fraction can reach 1000000, which the clamp holds at 999999.
            int32_t usec = std::clamp(int32_t(std::lround((t - whole) * 1e6)), 0, 999999);
            return plist_new_date(int32_t(whole), usec);
        }
        case PlistValue::Type::UID: return plist_new_uid(std::get<PlistValue::UIDValue>(v.v_).value);
        case PlistValue::Type::Array: {
            plist_t a = plist_new_array();
            for (const auto& e : std::get<PlistValue::Array>(v.v_))
                if (plist_t n = toNode(e)) plist_array_append_item(a, n);
            return a;
        }
        case PlistValue::Type::Dict: {
            plist_t d = plist_new_dict();
            for (const auto& [k, e] : std::get<PlistValue::Dict>(v.v_))
                if (plist_t n = toNode(e)) plist_dict_set_item(d, wellFormedUTF8(k).c_str(), n);
            return d;
        }
        }
        return nullptr;
    }

    static PlistPtr writableNode(const PlistValue& v) {
        // depthOf stops descending past the limit, so this check stays cheap on deep values, and
        // toNode's recursion only starts once nesting is within kMaxDepth.
        if (v.isNull() || depthOf(v, PlistValue::kMaxDepth) > PlistValue::kMaxDepth) return PlistPtr(nullptr);
        return PlistPtr(toNode(v));
    }

    static PlistValue parsed(plist_t node, std::string* error, const char* what) {
        // Takes ownership at once so the libplist tree is freed on every return path.
        PlistPtr holder(node);
        if (!node) {
            if (error) *error = std::string("not a valid ") + what + " property list";
            return {};
        }
        bool ok = true;
        // The root is level 1, so containers nested deeper than kMaxDepth levels fail.
        PlistValue v = fromNode(node, 1, ok);
        if (!ok) {
            if (error) *error = "unsupported value in property list";
            return {};
        }
        return v;
    }
};

// ---------------------------------------------------------------------------

const PlistValue& PlistValue::nullValue() {
    // A function-local static, so failed lookups can return a reference to the same null value
    // without returning a temporary.
    static const PlistValue v;
    return v;
}

PlistValue PlistValue::data(Bytes bytes) {
    PlistValue v;
    v.v_ = std::move(bytes);
    return v;
}

PlistValue PlistValue::data(const void* bytes, size_t length) {
    auto p = static_cast<const uint8_t*>(bytes);
    // A null pointer or zero length gives empty data without reading from p.
    return data(p && length ? Bytes(p, p + length) : Bytes{});
}

PlistValue PlistValue::date(double secondsSince1970) {
    PlistValue v;
    v.v_ = DateValue{secondsSince1970};
    return v;
}

PlistValue PlistValue::uid(uint64_t value) {
    PlistValue v;
    v.v_ = UIDValue{value};
    return v;
}

bool PlistValue::asBool(bool def) const {
    // Dates, data, arrays, dictionaries, UIDs and null answer def; the same holds for asInt and
    // asDouble.
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0;
    case Type::String: return leadingBool(std::get<std::string>(v_));
    default: return def;
    }
}

int64_t PlistValue::asInt(int64_t def) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<int64_t>(v_);
    // Reals go through clampToInt64: NaN gives 0 and out-of-range values clamp.
    case Type::Real: return clampToInt64(std::get<double>(v_));
    case Type::String: return leadingInteger(std::get<std::string>(v_));
    default: return def;
    }
}

double PlistValue::asDouble(double def) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return double(std::get<int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::String: return leadingDouble(std::get<std::string>(v_));
    default: return def;
    }
}

float PlistValue::asFloat(float def) const { return static_cast<float>(asDouble(def)); }

std::string PlistValue::asString(const std::string& def) const {
    switch (type()) {
    case Type::String: return std::get<std::string>(v_);
    // Bools answer "1" or "0", never "YES" or "true".
    case Type::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Type::Integer: return std::to_string(std::get<int64_t>(v_));
    case Type::Real: return shortestText(std::get<double>(v_));
    default: return def;
    }
}

const PlistValue::Bytes& PlistValue::asData() const {
    static const Bytes empty;
    // A static empty result lets callers hold the reference whatever the type.
    return isData() ? std::get<Bytes>(v_) : empty;
}

double PlistValue::asDate(double def) const { return isDate() ? std::get<DateValue>(v_).seconds : def; }

uint64_t PlistValue::asUID(uint64_t def) const { return isUID() ? std::get<UIDValue>(v_).value : def; }

const PlistValue::Array& PlistValue::asArray() const {
    static const Array empty;
    return isArray() ? std::get<Array>(v_) : empty;
}

const PlistValue::Dict& PlistValue::asDict() const {
    static const Dict empty;
    return isDict() ? std::get<Dict>(v_) : empty;
}

const PlistValue& PlistValue::operator[](const std::string& key) const {
    if (!isDict()) return nullValue();
    const auto& d = std::get<Dict>(v_);
    auto it = d.find(key);
    return it == d.end() ? nullValue() : it->second;
}

const PlistValue& PlistValue::operator[](size_t index) const {
    if (!isArray()) return nullValue();
    const auto& a = std::get<Array>(v_);
    return index < a.size() ? a[index] : nullValue();
}

bool PlistValue::hasKey(const std::string& key) const { return isDict() && std::get<Dict>(v_).count(key) > 0; }

size_t PlistValue::count() const {
    if (isArray()) return std::get<Array>(v_).size();
    if (isDict()) return std::get<Dict>(v_).size();
    return 0;
}

PlistValue::Array& PlistValue::mutableArray() {
    // Any non-array value is replaced, and its contents lost, before the vector is handed out.
    if (!isArray()) v_ = Array{};
    return std::get<Array>(v_);
}

PlistValue::Dict& PlistValue::mutableDict() {
    if (!isDict()) v_ = Dict{};
    return std::get<Dict>(v_);
}

void PlistValue::remove(const std::string& key) {
    if (isDict()) std::get<Dict>(v_).erase(key);
}

// ---------------------------------------------------------------------------

PlistValue PlistValue::fromData(const uint8_t* bytes, size_t length, std::string* error) {
    if (!bytes || length == 0) {
        if (error) *error = "empty property list";
        return {};
    }
    // Only the 6-byte "bplist" prefix is checked here; checkBinaryShape then refuses any version
    // other than "00" after it as truncated.
    if (length >= 6 && std::memcmp(bytes, "bplist", 6) == 0) return fromBinary(Bytes(bytes, bytes + length), error);
    return fromXML(std::string_view(reinterpret_cast<const char*>(bytes), length), error);
}

PlistValue PlistValue::fromXML(std::string_view xml, std::string* error) {
    std::string why;
    // Sizes are limited to 32 bits because the parser takes a uint32_t length.
    if (xml.empty() || xml.size() > std::numeric_limits<uint32_t>::max()) {
        if (error) *error = xml.empty() ? "empty property list" : "property list too large";
        return {};
    }
    if (!checkXMLDepth(xml, why)) {
        if (error) *error = why;
        return {};
    }
    std::string text(xml);  // the parser wants a terminated buffer
    plist_t node = nullptr;
    // The parser's return code is ignored; a null node signals failure and parsed() reports it.
    plist_from_xml(text.c_str(), uint32_t(text.size()), &node);
    return PlistConverter::parsed(node, error, "XML");
}

PlistValue PlistValue::fromBinary(const Bytes& bytes, std::string* error) {
    std::string why;
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        if (error) *error = "property list too large";
        return {};
    }
    if (!checkBinaryShape(bytes.data(), bytes.size(), why)) {
        if (error) *error = why;
        return {};
    }
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &node);
    return PlistConverter::parsed(node, error, "binary");
}

PlistValue PlistValue::readFile(const std::string& path) {
    Bytes bytes;
    if (!ns::readFile(path, bytes)) {
        NSLog("PlistValue: cannot read property list %s", path.c_str());
        return {};
    }
    std::string error;
    PlistValue v = fromData(bytes, &error);
    // A successful parse never answers null, since fromNode gives no null result while ok stays
    // set, so null here means the file was refused.
    if (v.isNull()) NSLog("PlistValue: cannot parse property list %s: %s", path.c_str(), error.c_str());
    return v;
}

std::string PlistValue::toXML() const {
    PlistPtr node = PlistConverter::writableNode(*this);
    // Null or overdeep values answer empty text, which writeFile treats as nothing to write.
    if (!node) return {};
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_xml(node.get(), &out, &len);
    std::string xml = out ? std::string(out, len) : std::string{};
    // The output buffer comes from libplist and is released with its own free function.
    if (out) plist_to_xml_free(out);
    return xml;
}

PlistValue::Bytes PlistValue::toBinary() const {
    PlistPtr node = PlistConverter::writableNode(*this);
    if (!node) return {};
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_bin(node.get(), &out, &len);
    Bytes bin = out ? Bytes(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + len) : Bytes{};
    if (out) plist_to_bin_free(out);
    return bin;
}

bool PlistValue::writeFile(const std::string& path, Format format) const {
    Bytes bytes;
    if (format == Format::Binary) {
        bytes = toBinary();
    } else {
        std::string xml = toXML();
        bytes.assign(xml.begin(), xml.end());
    }
    // Empty output is refused before the disk is touched, so the existing file stays as it was.
    if (bytes.empty()) {
        NSLog("PlistValue: nothing to write to %s", path.c_str());
        return false;
    }
    if (!ns::writeFileAtomically(path, bytes)) {
        NSLog("PlistValue: cannot write property list %s", path.c_str());
        return false;
    }
    return true;
}
