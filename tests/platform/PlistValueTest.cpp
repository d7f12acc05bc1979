/*
 * Checks PlistValue against files and bytes in both XML and binary form: round trips of every kind
 * of value, repair of text that is not valid UTF-8, the lenient accessors and their defaults,
 * mutation that changes a value's type, and broken or hostile input that must read as null with
 * exactly one log line. Two builders, bplist and arrayObject, put binary property lists together
 * by hand, so that references, counts, nesting and sharing can be set freely, both out of range
 * and within limits. Writing is checked for failing without touching an existing file and for
 * refusing values nested deeper than kMaxDepth.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"

namespace fs = std::filesystem;
using Bytes = PlistValue::Bytes;

namespace {

// Writes the bytes exactly as given, so broken inputs reach the reader unchanged.
void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// One value of each kind, including the integer extremes, an empty string and empty containers, so
// every round trip covers the edges at once.
PlistValue sample() {
    PlistValue::Dict d;
    d["yes"] = true;
    d["no"] = false;
    d["int"] = 42;
    d["negative"] = -7;
    d["big"] = INT64_MAX;
    d["small"] = INT64_MIN;
    d["real"] = 0.1;
    d["text"] = "caf\xc3\xa9 <&> \"quoted\"";
    d["empty text"] = "";
    d["data"] = PlistValue::data(Bytes{0, 1, 2, 0xff, 0});
    d["date"] = PlistValue::date(1300000000);  // whole seconds: XML keeps no fraction
    d["uid"] = PlistValue::uid(12);
    d["list"] = PlistValue::Array{1, "two", 3.5, PlistValue::Array{}, PlistValue::Dict{}};
    d["nested"] = PlistValue::Dict{{"1", PlistValue::Dict{{"name", "Chocolate"}, {"price", 2}}}};
    return PlistValue(d);
}

// A binary property list made of the given encoded objects (1-byte offsets
// are not enough for big tables, so offsets are 4 bytes, refs `refSize` bytes).
Bytes bplist(const std::vector<Bytes>& objects, uint64_t top, int refSize = 1) {
    // Layout: the 8-byte header, the objects in order, a table of each object's start as 4
    // big-endian bytes, then a 32-byte trailer holding the offset size (4) at byte 6, the
    // reference size at byte 7, then the object count, the top object and the table's start, each
    // as 8 big-endian bytes. Example: one 2-byte object starts at 8, the table at 10, and the file
    // is 10 + 4 + 32 = 46 bytes.
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint32_t> offsets;
    for (const Bytes& o : objects) {
        offsets.push_back(uint32_t(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    uint64_t table = out.size();
    for (uint32_t off : offsets)
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(off >> s));
    Bytes trailer(32, 0);
    trailer[6] = 4;
    trailer[7] = uint8_t(refSize);
    auto put = [&](int at, uint64_t v) {
        for (int i = 0; i < 8; ++i) trailer[at + i] = uint8_t(v >> (56 - 8 * i));
    };
    put(8, objects.size());
    put(16, top);
    put(24, table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// An array object referring to `refs`.
Bytes arrayObject(const std::vector<uint64_t>& refs, int refSize = 1) {
    Bytes o;
    // Fewer than 15 references fit into the marker's low four bits; 15 or more take the long form,
    // whose count is two bytes, so at most 65535 references.
    if (refs.size() < 15) {
        o.push_back(uint8_t(0xA0 | refs.size()));
    } else {
        o = {0xAF, 0x11, uint8_t(refs.size() >> 8), uint8_t(refs.size())};
    }
    // Each reference is written big-endian in refSize bytes: refs {1, 1} with refSize 2 give the
    // marker 0xA2, then 0, 1, 0, 1.
    for (uint64_t r : refs)
        for (int s = (refSize - 1) * 8; s >= 0; s -= 8) o.push_back(uint8_t(r >> s));
    return o;
}
}  // namespace

// ---------------------------------------------------------------------------

class PlistRoundTrip : public ::testing::TestWithParam<PlistValue::Format> {};

// Values near the limits are checked one by one, since equality of the whole value alone would not
// show which one was changed on the way.
TEST_P(PlistRoundTrip, FileKeepsEveryKindOfValue) {
    TempDir temp("zc-plist");
    const fs::path& dir = temp.path();
    std::string path = (dir / "all.plist").string();
    PlistValue original = sample();
    ASSERT_TRUE(original.writeFile(path, GetParam()));
    PlistValue back = PlistValue::readFile(path);
    EXPECT_EQ(back, original);
    EXPECT_EQ(back["real"].asDouble(), 0.1);
    EXPECT_EQ(back["big"].asInt(), INT64_MAX);
    EXPECT_EQ(back["small"].asInt(), INT64_MIN);
    EXPECT_EQ(back["uid"].asUID(), 12u);
    EXPECT_EQ(back["data"].asData(), (Bytes{0, 1, 2, 0xff, 0}));
    // Only the file itself is left: the temporary one was renamed into place.
    EXPECT_EQ(NSFileManager::defaultManager().contentsOfDirectoryAtPath(dir.string()),
              std::vector<std::string>{"all.plist"});
}

TEST_P(PlistRoundTrip, InMemoryAndDetected) {
    PlistValue original = sample();
    PlistValue back;
    if (GetParam() == PlistValue::Format::XML) {
        std::string xml = original.toXML();
        ASSERT_NE(xml.find("<plist"), std::string::npos);
        back = PlistValue::fromXML(xml);
        // fromData has to work out the format from the bytes alone, for both the XML text and the
        // binary output.
        EXPECT_EQ(PlistValue::fromData(Bytes(xml.begin(), xml.end())), original);
    } else {
        Bytes bin = original.toBinary();
        ASSERT_GE(bin.size(), 8u);
        EXPECT_EQ(std::string(bin.begin(), bin.begin() + 8), "bplist00");
        back = PlistValue::fromBinary(bin);
        EXPECT_EQ(PlistValue::fromData(bin), original);
    }
    EXPECT_EQ(back, original);
}

// Each byte that cannot be read as part of a valid sequence comes back as one `bad`: the 2-byte
// cut sequence and the 2-byte overlong form each give two, the 3-byte surrogate gives three, and
// keys are repaired the same way as values.
TEST_P(PlistRoundTrip, TextThatIsNotUTF8IsWrittenSoThatItReadsBack) {
    // As a damaged file may hand it over: a stray byte, a cut sequence, an overlong form, a surrogate.
    PlistValue broken(PlistValue::Dict{{"k\xb6", "a\xb6" "b"},
                                       {"cut", "x\xe2\x82"},
                                       {"overlong", "\xc0\xaf"},
                                       {"surrogate", "\xed\xa0\x80"},
                                       {"fine", "caf\xc3\xa9 \xf0\x9f\x8d\xaa"}});
    const std::string bad = "\xef\xbf\xbd";
    PlistValue expected(PlistValue::Dict{{"k" + bad, "a" + bad + "b"},
                                         {"cut", "x" + bad + bad},
                                         {"overlong", bad + bad},
                                         {"surrogate", bad + bad + bad},
                                         {"fine", "caf\xc3\xa9 \xf0\x9f\x8d\xaa"}});
    Bytes written;
    if (GetParam() == PlistValue::Format::XML) {
        std::string xml = broken.toXML();
        written.assign(xml.begin(), xml.end());
    } else {
        written = broken.toBinary();
    }
    EXPECT_EQ(PlistValue::fromData(written), expected);
}

// Null has no form in either format, so it is dropped, both as a dictionary value and as an array
// element, and the rest keeps its order.
TEST_P(PlistRoundTrip, NullMembersAreLeftOut) {
    PlistValue v(PlistValue::Dict{{"gone", nullptr}, {"kept", 1}, {"list", PlistValue::Array{1, nullptr, 2}}});
    PlistValue back = GetParam() == PlistValue::Format::XML ? PlistValue::fromXML(v.toXML())
                                                              : PlistValue::fromBinary(v.toBinary());
    EXPECT_EQ(back, PlistValue(PlistValue::Dict{{"kept", 1}, {"list", PlistValue::Array{1, 2}}}));
}

INSTANTIATE_TEST_SUITE_P(Formats, PlistRoundTrip,
                         ::testing::Values(PlistValue::Format::XML, PlistValue::Format::Binary),
                         [](const auto& info) { return info.param == PlistValue::Format::XML ? "XML" : "Binary"; });

// ---------------------------------------------------------------------------

struct SoftCase {
    const char* name;
    PlistValue value;
    int64_t asInt;
    float asFloat;
    bool asBool;
    std::string asString;
};

class PlistSoftAccess : public ::testing::TestWithParam<SoftCase> {};

// Each accessor is checked on its own, since a value can read as 0 through asInt and still read as
// true through asBool.
TEST_P(PlistSoftAccess, ConvertsLikeNumbersAndStringsOfThePlatform) {
    const SoftCase& c = GetParam();
    EXPECT_EQ(c.value.asInt(), c.asInt);
    EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
    EXPECT_EQ(c.value.asBool(), c.asBool);
    EXPECT_EQ(c.value.asString(), c.asString);
}

// Strings are read from the start: leading spaces are skipped and trailing text is ignored, so "
// -3.5kg" gives -3 and -3.5f. asInt stops at a dot or an exponent ("1e3" gives 1 but 1000.0f), hex
// is not read, and out-of-range numbers clamp to INT64_MAX. asBool is true for "YES" and "true",
// otherwise it follows the integer reading, so ".5" is false. Null and containers give zeros and
// an empty string.
INSTANTIATE_TEST_SUITE_P(
    Values, PlistSoftAccess,
    ::testing::Values(SoftCase{"Integer", 7, 7, 7.0f, true, "7"},
                      SoftCase{"Zero", 0, 0, 0.0f, false, "0"},
                      SoftCase{"Real", 2.9, 2, 2.9f, true, "2.9"},
                      SoftCase{"NegativeRealTruncates", -2.9, -2, -2.9f, true, "-2.9"},
                      SoftCase{"HugeRealClamps", 1e300, INT64_MAX, INFINITY, true, "1e+300"},
                      SoftCase{"True", true, 1, 1.0f, true, "1"},
                      SoftCase{"NumberString", "12", 12, 12.0f, true, "12"},
                      SoftCase{"LeadingNumber", "  -3.5kg", -3, -3.5f, true, "  -3.5kg"},
                      SoftCase{"Exponent", "1e3", 1, 1000.0f, true, "1e3"},
                      SoftCase{"BareExponentIgnored", "2e", 2, 2.0f, true, "2e"},
                      SoftCase{"Fraction", ".5", 0, 0.5f, false, ".5"},
                      SoftCase{"Hex", "0x10", 0, 0.0f, false, "0x10"},
                      SoftCase{"Words", "abc", 0, 0.0f, false, "abc"},
                      SoftCase{"Yes", "YES", 0, 0.0f, true, "YES"},
                      SoftCase{"TrueWord", "true", 0, 0.0f, true, "true"},
                      SoftCase{"ZeroPadded", "007", 7, 7.0f, true, "007"},
                      SoftCase{"Overflow", "99999999999999999999", INT64_MAX, 1e20f, true, "99999999999999999999"},
                      SoftCase{"EmptyString", "", 0, 0.0f, false, ""},
                      SoftCase{"Null", nullptr, 0, 0.0f, false, ""},
                      SoftCase{"Array", PlistValue::Array{1}, 0, 0.0f, false, ""},
                      SoftCase{"Data", PlistValue::data(Bytes{1}), 0, 0.0f, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The default is used only for null; a string gives its parsed number even when the default
// differs. NaN reads as 0, and a huge negative real clamps to INT64_MIN.
TEST(PlistAccess, DefaultsOnlyForWrongTypes) {
    PlistValue none;
    EXPECT_EQ(none.asInt(5), 5);
    EXPECT_FLOAT_EQ(none.asFloat(1.5f), 1.5f);
    EXPECT_TRUE(none.asBool(true));
    EXPECT_EQ(none.asString("x"), "x");
    // A string is a number source, not a wrong type.
    EXPECT_EQ(PlistValue("abc").asInt(5), 0);
    EXPECT_TRUE(PlistValue(1).asArray().empty());
    EXPECT_TRUE(PlistValue("a").asDict().empty());
    EXPECT_TRUE(PlistValue(1).asData().empty());
    EXPECT_EQ(PlistValue(NAN).asInt(), 0);
    EXPECT_EQ(PlistValue(-1e300).asInt(), INT64_MIN);
}

// Lookups on a missing key, an index past the end, or the wrong kind of subscript give null, and
// further lookups on null stay null, so a chain never needs checks in between.
TEST(PlistAccess, MissingKeysAndIndexesChainToNull) {
    PlistValue table(PlistValue::Dict{{"1", PlistValue::Dict{{"items", PlistValue::Array{"a", "b"}}}}});
    EXPECT_EQ(table["1"]["items"][1].asString(), "b");
    EXPECT_TRUE(table["1"]["items"][2].isNull());
    EXPECT_TRUE(table["2"]["items"][0].isNull());
    EXPECT_TRUE(table["1"]["items"]["x"].isNull());
    EXPECT_TRUE(table[0].isNull());
    EXPECT_EQ(table["1"]["items"].count(), 2u);
    EXPECT_EQ(table["1"]["items"][0].count(), 0u);
    EXPECT_TRUE(table.hasKey("1"));
    EXPECT_FALSE(table["1"].hasKey("name"));
}

// set turns a non-dictionary into a one-entry dictionary, and append turns a non-array into a
// one-element array; in both cases the old content is lost.
TEST(PlistAccess, MutationTurnsOtherValuesIntoContainers) {
    PlistValue v = 5;
    v.set("a", 1);
    EXPECT_EQ(v, PlistValue(PlistValue::Dict{{"a", 1}}));
    v.append("x");
    EXPECT_EQ(v, PlistValue(PlistValue::Array{"x"}));
    PlistValue d(PlistValue::Dict{{"a", 1}, {"b", 2}});
    d.remove("a");
    d.remove("missing");
    EXPECT_EQ(d, PlistValue(PlistValue::Dict{{"b", 2}}));
    EXPECT_NE(PlistValue(1), PlistValue(1.0));  // integer and real are different values
}

// ---------------------------------------------------------------------------

struct BrokenInput {
    const char* name;
    Bytes bytes;
};

// One binary and one XML sample are built once and cut or altered; the remaining inputs come from
// the hand builders.
std::vector<BrokenInput> brokenInputs() {
    Bytes bin = sample().toBinary();
    std::string xml = sample().toXML();
    std::vector<BrokenInput> cases;
    cases.push_back({"Empty", {}});
    cases.push_back({"Garbage", Bytes{'h', 'e', 'l', 'l', 'o', 0, 0xff, 0x13}});
    cases.push_back({"HeaderOnly", Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'}});
    cases.push_back({"BinaryCutInHalf", Bytes(bin.begin(), bin.begin() + bin.size() / 2)});
    cases.push_back({"BinaryWithoutLastByte", Bytes(bin.begin(), bin.end() - 1)});
    cases.push_back({"XmlCutInHalf", Bytes(xml.begin(), xml.begin() + xml.size() / 2)});
    std::string wrongTags = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1</dict></plist>";
    cases.push_back({"XmlWrongNesting", Bytes(wrongTags.begin(), wrongTags.end())});
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    deep += "</plist>";
    cases.push_back({"XmlNestedTooDeeply", Bytes(deep.begin(), deep.end())});
    cases.push_back({"RefOutOfRange", bplist({arrayObject({5})}, 0)});
    cases.push_back({"TopOutOfRange", bplist({arrayObject({})}, 3)});
    cases.push_back({"Cycle", bplist({arrayObject({1}), arrayObject({0})}, 0)});
    std::vector<Bytes> chain;
    // 2001 objects, each an array referring to the next; a 2-byte reference size is needed because
    // the indexes pass 255.
    for (uint64_t i = 0; i < 2000; ++i) chain.push_back(arrayObject({i + 1}, 2));
    chain.push_back(arrayObject({}, 2));
    cases.push_back({"BinaryNestedTooDeeply", bplist(chain, 0, 2)});
    // Each level refers twice to the next: 2^60 nodes once expanded.
    std::vector<Bytes> bomb;
    // 61 objects: each of the 60 arrays refers twice to the one after it, and the last object is a
    // leaf.
    for (uint64_t i = 0; i < 60; ++i) bomb.push_back(arrayObject({i + 1, i + 1}));
    bomb.push_back(Bytes{0x10, 0x01});
    cases.push_back({"SharedContainersExpandWithoutBound", bplist(bomb, 0)});
    Bytes lying = bplist({Bytes{0xAF, 0x13, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}, 0);
    cases.push_back({"CountBeyondFile", lying});
    cases.push_back({"KeyWithNul", bplist({Bytes{0xD1, 1, 2}, Bytes{0x53, 'a', 0, 'b'}, Bytes{0x10, 1}}, 0)});
    cases.push_back({"WideKeyWithNul", bplist({Bytes{0xD1, 1, 2}, Bytes{0x62, 0, 'a', 0, 0}, Bytes{0x10, 1}}, 0)});
    Bytes badTrailer = bin;
    // The trailer is the last 32 bytes, so size - 25 is trailer byte 7, the slot that bplist fills
    // with refSize.
    badTrailer[badTrailer.size() - 25] = 0;  // object reference size 0
    cases.push_back({"ZeroRefSize", badTrailer});
    return cases;
}

class PlistBrokenFile : public ::testing::TestWithParam<BrokenInput> {};

// Both the file reader and fromData must give null; the file reader must also log exactly one line
// that names the path.
TEST_P(PlistBrokenFile, ReadsAsNullWithALogLine) {
    TempDir temp("zc-broken");
    const fs::path& dir = temp.path();
    fs::path path = dir / "broken.plist";
    writeBytes(path, GetParam().bytes);
    LogCapture log;
    PlistValue v = PlistValue::readFile(path.string());
    EXPECT_TRUE(v.isNull());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path.string()), std::string::npos) << log.lines[0];
    EXPECT_TRUE(PlistValue::fromData(GetParam().bytes).isNull());
}

INSTANTIATE_TEST_SUITE_P(Inputs, PlistBrokenFile, ::testing::ValuesIn(brokenInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlistBrokenInput, MissingFileAndFolderReadAsNull) {
    LogCapture log;
    EXPECT_TRUE(PlistValue::readFile("/nonexistent/zc/none.plist").isNull());
    // A folder passed as a file path must also read as null, and each of the two calls logs one
    // line.
    EXPECT_TRUE(PlistValue::readFile(fs::temp_directory_path().string()).isNull());
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(PlistBrokenInput, HandBuiltBinaryWithinLimitsParses) {
    // The same builder as the broken cases, kept within limits, gives real
    // values: ten shared levels, then a plain chain of fifty.
    std::vector<Bytes> objects;
    // Ten arrays that refer twice to the next level expand to 2^10 paths; the next fifty refer
    // once, then the leaf; 61 objects in all, with 2-byte references as in the deep chain case.
    for (uint64_t i = 0; i < 10; ++i) objects.push_back(arrayObject({i + 1, i + 1}, 2));
    for (uint64_t i = 10; i < 60; ++i) objects.push_back(arrayObject({i + 1}, 2));
    objects.push_back(Bytes{0x10, 0x05});
    PlistValue v = PlistValue::fromBinary(bplist(objects, 0, 2));
    ASSERT_TRUE(v.isArray());
    const PlistValue* p = &v;
    // Index 1 on the shared levels and index 0 on the chain lead to the leaf, whose value is 5.
    for (int i = 0; i < 10; ++i) p = &(*p)[1];
    for (int i = 0; i < 50; ++i) p = &(*p)[0];
    EXPECT_EQ(p->asInt(), 5);
}

TEST(PlistWrite, FailedWriteKeepsTheOldFile) {
    TempDir temp("zc-write");
    const fs::path& dir = temp.path();
    std::string path = (dir / "keep.plist").string();
    ASSERT_TRUE(PlistValue(PlistValue::Dict{{"v", 1}}).writeFile(path));
    LogCapture log;
    // Writing null fails, and so does writing into a missing folder; each logs one line, the
    // earlier file still reads back as before, and no other file is left in the folder.
    EXPECT_FALSE(PlistValue().writeFile(path));
    EXPECT_FALSE(PlistValue(1).writeFile((dir / "no/such/folder/x.plist").string()));
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(PlistValue::readFile(path)["v"].asInt(), 1);
    EXPECT_EQ(NSFileManager::defaultManager().contentsOfDirectoryAtPath(dir.string()),
              std::vector<std::string>{"keep.plist"});
}

TEST(PlistWrite, TooDeepValuesAreNotWritten) {
    PlistValue v = 1;
    // Starting from a scalar and wrapping it kMaxDepth + 10 times gives empty output in both
    // formats; wrapping it exactly kMaxDepth times still round-trips.
    for (int i = 0; i < PlistValue::kMaxDepth + 10; ++i) v = PlistValue(PlistValue::Array{v});
    EXPECT_TRUE(v.toBinary().empty());
    EXPECT_TRUE(v.toXML().empty());
    PlistValue ok = 1;
    for (int i = 0; i < PlistValue::kMaxDepth; ++i) ok = PlistValue(PlistValue::Array{ok});
    EXPECT_EQ(PlistValue::fromBinary(ok.toBinary()), ok);
}

TEST(PlistWrite, UIDsReadFromXmlDictionaries) {
    std::string xml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
        "<dict><key>CF$UID</key><integer>4</integer></dict>"
        "<dict><key>CF$UID</key><string>4</string></dict>"
        "</array></plist>";
    // A dictionary holding only CF$UID with an integer value becomes a UID; with a string value it
    // stays a dictionary.
    PlistValue v = PlistValue::fromXML(xml);
    EXPECT_TRUE(v[0].isUID());
    EXPECT_EQ(v[0].asUID(), 4u);
    EXPECT_TRUE(v[1].isDict());  // only an integer makes a UID
}
