// Sprite frames (points and pixels, textures held or named) and the sprite-frame
// cache: sheets of formats 0-3 in XML and binary property lists, aliases,
// removal rules, and sheets that are broken in the ways downloads can be.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "SpriteTestSupport.h"
#include "foundation/PlistValue.h"

using namespace spritefx;

namespace {
using Dict = PlistValue::Dict;
using Array = PlistValue::Array;

// One frame the sheet must produce, in pixels.
struct ExpectedFrame {
    std::string name;
    CGRect rect;
    bool rotated;
    CGPoint offset;
    CGSize originalSize;
};

// One sheet, the plist encoding it is written in, and what the cache must hold after loading it.
struct SheetCase {
    const char* name;
    PlistValue sheet;
    PlistValue::Format format;
    std::vector<ExpectedFrame> frames;                          // exactly these, in pixels
    std::vector<std::pair<std::string, std::string>> aliases;  // alias -> frame
    // Null means the log is not checked.
    const char* logged;                                         // a fragment of the log, or null
};
// Lets the test framework print a case by its name.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

// Metadata is added only when a format is given. Without it the sheet is read as format 0, as the
// first case relies on.
PlistValue sheet(Dict frames, std::optional<int> format = std::nullopt) {
    Dict root{{"frames", PlistValue(std::move(frames))}};
    if (format) root["metadata"] = PlistValue(Dict{{"format", PlistValue(*format)}});
    return PlistValue(std::move(root));
}

// Numeric fields of a format 0 entry.
Dict format0(float x, float y, float w, float h, float ox, float oy, int ow, int oh) {
    return Dict{{"x", x},           {"y", y},           {"width", w},           {"height", h},
                {"offsetX", ox},    {"offsetY", oy},    {"originalWidth", ow}, {"originalHeight", oh}};
}

// Formats 1 and 2 keep rectangles, points and sizes as brace-delimited text.
Dict format12(const char* frame, const char* offset, const char* sourceSize, bool rotated) {
    return Dict{{"frame", frame}, {"offset", offset}, {"sourceSize", sourceSize}, {"rotated", rotated}};
}

Dict format3(const char* size, const char* offset, const char* source, const char* textureRect, bool rotated,
             Array aliases = {}) {
    Dict d{{"spriteSize", size},          {"spriteOffset", offset},       {"spriteSourceSize", source},
           {"textureRect", textureRect}, {"textureRotated", rotated}};
    // The `aliases` key is left out when there are no aliases, as a sheet without them would have
    // it.
    if (!aliases.empty()) d["aliases"] = PlistValue(std::move(aliases));
    return d;
}
}  // namespace

class SpriteFrameTest : public SpriteGLTest {
protected:
    CCSpriteFrameCache* cache() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }
    std::string writeSheet(const std::string& name, const PlistValue& value,
                           PlistValue::Format format = PlistValue::Format::XML) {
        std::string path = pathOf(name);
        // Nested names like sheets/items.plist need their folder created first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(value.writeFile(path, format));
        return path;
    }
};

// ---------------------------------------------------------------- sheets

class SpriteSheets : public SpriteFrameTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SpriteSheets, AreReadIntoFrames) {
    const SheetCase& k = GetParam();
    CCTexture2D* texture = textureOf(Picture(128, 128));
    std::string path = writeSheet("sheet.plist", k.sheet, k.format);
    LogCapture log;
    cache()->addSpriteFramesWithFile(path, texture);

    // Exactly the expected frames: a skipped entry must leave no frame behind.
    EXPECT_EQ(cache()->count(), k.frames.size());
    for (const ExpectedFrame& e : k.frames) {
        CCSpriteFrame* f = cache()->spriteFrameByName(e.name);
        ASSERT_NE(f, nullptr) << e.name;
        EXPECT_EQ(f->rectInPixels(), e.rect) << e.name;
        EXPECT_EQ(f->rect(), e.rect) << e.name;  // scale 1
        EXPECT_EQ(f->rotated(), e.rotated) << e.name;
        EXPECT_EQ(f->offsetInPixels(), e.offset) << e.name;
        EXPECT_EQ(f->originalSizeInPixels(), e.originalSize) << e.name;
        EXPECT_EQ(f->texture(), texture) << e.name;
    }
    // Each alias must lead to the very same frame object as its target.
    for (const auto& [alias, frame] : k.aliases) EXPECT_EQ(cache()->spriteFrameByName(alias), cache()->spriteFrameByName(frame));
    if (k.logged) {
        EXPECT_TRUE(log.contains(k.logged)) << "log lacks: " << k.logged;
    }
}

// What the cases show: format 0's originalWidth of -64 is read as 64. Format 1 ignores `rotated`.
// Format 3 takes the rect size from spriteSize (30 x 40), not from textureRect's 99 x 99. Entries
// with a short, trailing, hexadecimal or nan rectangle, a number where text belongs, a missing key
// or a non-dictionary value are each skipped while the rest loads. Format 0 accepts numbers
// written as text but not words. Format 4 adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Formats, SpriteSheets,
    ::testing::Values(
        SheetCase{"Format0WithoutMetadata",
                  sheet({{"a", PlistValue(format0(2, 4, 30, 40, 1, -2, -64, 48))}}),
                  PlistValue::Format::XML,
                  {{"a", CGRectMake(2, 4, 30, 40), false, {1, -2}, {64, 48}}},
                  {},
                  nullptr},
        SheetCase{"Format1IsNeverRotated",
                  sheet({{"b", PlistValue(format12("{{2,4},{30,40}}", "{1,-2}", "{32,44}", true))}}, 1),
                  PlistValue::Format::XML,
                  {{"b", CGRectMake(2, 4, 30, 40), false, {1, -2}, {32, 44}}},
                  {},
                  nullptr},
        SheetCase{"Format2BinaryRotated",
                  sheet({{"b", PlistValue(format12("{{2,4},{30,40}}", "{1,-2}", "{32,44}", true))},
                         {"flat", PlistValue(format12(" { {0, 0} , {8,8} } ", "{0,0}", "{8,8}", false))}},
                        2),
                  PlistValue::Format::Binary,
                  {{"b", CGRectMake(2, 4, 30, 40), true, {1, -2}, {32, 44}},
                   {"flat", CGRectMake(0, 0, 8, 8), false, {0, 0}, {8, 8}}},
                  {},
                  nullptr},
        SheetCase{"Format3TakesTheSizeFromSpriteSizeAndKeepsAliases",
                  sheet({{"c", PlistValue(format3("{30,40}", "{0.5,-1.5}", "{32,42}", "{{10,20},{99,99}}", true,
                                                  Array{"c-alias", "c2"}))},
                         {"d", PlistValue(format3("{4,4}", "{0,0}", "{4,4}", "{{50,50},{4,4}}", false))}},
                        3),
                  PlistValue::Format::XML,
                  {{"c", CGRectMake(10, 20, 30, 40), true, {0.5f, -1.5f}, {32, 42}},
                   {"d", CGRectMake(50, 50, 4, 4), false, {0, 0}, {4, 4}}},
                  {{"c-alias", "c"}, {"c2", "c"}},
                  nullptr},
        SheetCase{"BrokenEntriesAreSkippedAndTheRestLoads",
                  sheet({{"ok", PlistValue(format12("{{2,4},{30,40}}", "{0,0}", "{30,40}", false))},
                         {"shortRect", PlistValue(format12("{{1,2},{3}}", "{0,0}", "{3,3}", false))},
                         {"trailing", PlistValue(format12("{{1,2},{3,4}}x", "{0,0}", "{3,3}", false))},
                         {"hexadecimal", PlistValue(format12("{{0x10,2},{3,4}}", "{0,0}", "{3,3}", false))},
                         {"notANumber", PlistValue(format12("{{nan,2},{3,4}}", "{0,0}", "{3,3}", false))},
                         {"numberForString",
                          PlistValue(Dict{{"frame", 12}, {"offset", "{0,0}"}, {"sourceSize", "{1,1}"}})},
                         {"missingOffset", PlistValue(Dict{{"frame", "{{0,0},{1,1}}"}, {"sourceSize", "{1,1}"}})},
                         {"notADictionary", PlistValue("{{0,0},{1,1}}")}},
                        2),
                  PlistValue::Format::XML,
                  {{"ok", CGRectMake(2, 4, 30, 40), false, {0, 0}, {30, 40}}},
                  {},
                  "frame shortRect skipped"},
        SheetCase{"Format0WithWrongTypesIsSkipped",
                  sheet({{"good", PlistValue(format0(1, 2, 3, 4, 0, 0, 3, 4))},
                         {"textNumber", PlistValue(Dict{{"x", "7"},
                                                        {"y", "8.5"},
                                                        {"width", 3},
                                                        {"height", 4},
                                                        {"offsetX", 0},
                                                        {"offsetY", 0},
                                                        {"originalWidth", 3},
                                                        {"originalHeight", 4}})},
                         {"word", PlistValue(Dict{{"x", "abc"},
                                                  {"y", 0},
                                                  {"width", 3},
                                                  {"height", 4},
                                                  {"offsetX", 0},
                                                  {"offsetY", 0},
                                                  {"originalWidth", 3},
                                                  {"originalHeight", 4}})},
                         {"missingHeight", PlistValue(Dict{{"x", 0},
                                                           {"y", 0},
                                                           {"width", 3},
                                                           {"offsetX", 0},
                                                           {"offsetY", 0},
                                                           {"originalWidth", 3},
                                                           {"originalHeight", 4}})}}),
                  PlistValue::Format::XML,
                  {{"good", CGRectMake(1, 2, 3, 4), false, {0, 0}, {3, 4}},
                   {"textNumber", CGRectMake(7, 8.5f, 3, 4), false, {0, 0}, {3, 4}}},
                  {},
                  "frame word skipped: \"x\" is not a number"},
        SheetCase{"UnknownFormatAddsNothing",
                  sheet({{"a", PlistValue(format12("{{0,0},{1,1}}", "{0,0}", "{1,1}", false))}}, 4),
                  PlistValue::Format::XML,
                  {},
                  {},
                  "engine: WARNING: format is not supported for CCSpriteFrameCache "
                  "addSpriteFramesWithDictionary:textureFilename:"},
        SheetCase{"NoFramesAddsNothing", PlistValue(Dict{{"metadata", PlistValue(Dict{{"format", 2}})}}),
                  PlistValue::Format::XML, {}, {}, "no \"frames\" dictionary"},
        SheetCase{"AliasesOfTheWrongTypeSkipTheFrame",
                  sheet({{"e", PlistValue(format3("{1,1}", "{0,0}", "{1,1}", "{{0,0},{1,1}}", false, Array{3}))}}, 3),
                  PlistValue::Format::XML,
                  {},
                  {},
                  "frame e skipped: an alias is not a string"}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteFrameTest, ABooleanWrittenAsTextIsRefused) {
    CCTexture2D* texture = textureOf(Picture(8, 8));
    Dict entry = format12("{{0,0},{1,1}}", "{0,0}", "{1,1}", false);
    // Text "yes" where a boolean belongs makes the entry be refused, not read as true.
    entry["rotated"] = "yes";
    LogCapture log;
    cache()->addSpriteFramesWithDictionary(sheet({{"t", PlistValue(entry)}}, 2), texture);
    EXPECT_EQ(cache()->spriteFrameByName("t"), nullptr);
    EXPECT_TRUE(log.contains("frame t skipped: \"rotated\" is not a boolean"));
}

TEST_F(SpriteFrameTest, UnreadableSheetsAddNothing) {
    LogCapture log;
    // A missing file, image bytes, and a property list whose root is an array all add nothing, and
    // something is logged.
    cache()->addSpriteFramesWithFile(pathOf("missing.plist"));
    std::string junk = pathOf("junk.plist");
    writePNG("junk.plist", Picture(1, 1));  // not a property list at all
    cache()->addSpriteFramesWithFile(junk, textureOf(Picture(1, 1)));
    std::string array = writeSheet("array.plist", PlistValue(Array{1, 2}));
    cache()->addSpriteFramesWithFile(array, "array.png");
    EXPECT_EQ(cache()->count(), 0u);
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(SpriteFrameTest, PreconditionsOnNamesAndTextures) {
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // A null texture and an empty texture name fail with the same text, and so do both overloads
    // given an empty sheet path.
    const Case cases[] = {
        {[&] { cache()->addSpriteFramesWithFile(pathOf("a.plist"), static_cast<CCTexture2D*>(nullptr)); },
         "textureReference should not be nil"},
        {[&] { cache()->addSpriteFramesWithFile(pathOf("a.plist"), std::string()); },
         "textureReference should not be nil"},
        {[&] { cache()->addSpriteFramesWithFile("", textureOf(Picture(1, 1))); }, "plist filename should not be nil"},
        {[&] { cache()->addSpriteFramesWithFile(""); }, "plist filename should not be nil"},
        {[&] { new CCSpriteFrameCache(); }, "Attempted to allocate a second instance of a singleton."},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "no precondition failure for " << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
        }
    }
}

TEST_F(SpriteFrameTest, TheTextureOfASheetFileIsBesideIt) {
    Dict frame = format12("{{0,0},{4,4}}", "{0,0}", "{4,4}", false);
    // Sheets without a texture name look for a picture with the sheet's name and a png extension.
    writeSheet("sheets/items.plist", sheet({{"item", PlistValue(frame)}}, 2));
    PlistValue named = sheet({{"named", PlistValue(frame)}}, 2);
    // A named texture is looked for in the sheet's own folder.
    named.mutableDict()["metadata"].set("textureFileName", "atlas.png");
    writeSheet("sheets/named.plist", named);

    cache()->addSpriteFramesWithFile(pathOf("sheets/items.plist"));
    cache()->addSpriteFramesWithFile(pathOf("sheets/named.plist"));
    EXPECT_EQ(cache()->spriteFrameByName("item")->textureFilename(), pathOf("sheets/items.png"));
    EXPECT_EQ(cache()->spriteFrameByName("named")->textureFilename(), pathOf("sheets/atlas.png"));

    // Frames only name the picture; the texture cache loads it at the first request.
    writePNG("sheets/items.png", Picture(4, 4, kRed));
    CCTexture2D* first = cache()->spriteFrameByName("item")->texture();
    ASSERT_NE(first, nullptr);
    // The second request gets the texture already cached.
    EXPECT_EQ(cache()->spriteFrameByName("item")->texture(), first);
    // Captures the warning the missing picture produces.
    LogCapture log;
    EXPECT_EQ(cache()->spriteFrameByName("named")->texture(), nullptr);  // no such picture
}

// ---------------------------------------------------------------- the cache's tables

TEST_F(SpriteFrameTest, AliasesLeadToTheirFrameUntilItGoes) {
    CCTexture2D* texture = textureOf(Picture(64, 64));
    PlistValue s = sheet({{"hero", PlistValue(format3("{8,8}", "{0,0}", "{8,8}", "{{0,0},{8,8}}", false,
                                                      Array{"hero-a", "hero-b"}))},
                          {"tree", PlistValue(format3("{8,8}", "{0,0}", "{8,8}", "{{8,0},{8,8}}", false,
                                                      Array{"tree-a"}))}},
                         3);
    cache()->addSpriteFramesWithDictionary(s, texture);
    CCSpriteFrame* hero = cache()->spriteFrameByName("hero");
    EXPECT_EQ(cache()->spriteFrameByName("hero-a"), hero);
    EXPECT_EQ(cache()->spriteFrameByName("nobody"), nullptr);

    // Removing by alias removes the frame it leads to, and that alias with it.
    cache()->removeSpriteFrameByName("hero-a");  // the frame and that alias
    EXPECT_EQ(cache()->spriteFrameByName("hero"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("hero-b"), nullptr);  // stays, leads nowhere
    // A new frame under the old name brings "hero-b" back to life, since that alias entry was
    // kept.
    cache()->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 1, 1)), "hero");
    EXPECT_NE(cache()->spriteFrameByName("hero-b"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("hero-a"), nullptr);

    // Removes each frame the sheet names; no frames are left.
    cache()->removeSpriteFramesFromDictionary(s);
    EXPECT_EQ(cache()->count(), 0u);
    cache()->removeSpriteFrameByName("");  // nothing

    cache()->addSpriteFramesWithDictionary(s, texture);
    // Clears the frames and the alias table together.
    cache()->removeSpriteFrames();
    cache()->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 1, 1)), "tree");
    EXPECT_EQ(cache()->spriteFrameByName("tree-a"), nullptr);  // the aliases went too
}

TEST_F(SpriteFrameTest, LoadingASheetAgainKeepsOneFramePerName) {
    CCTexture2D* first = textureOf(Picture(16, 16));
    CCTexture2D* second = textureOf(Picture(16, 16));
    PlistValue s = sheet({{"a", PlistValue(format0(0, 0, 4, 4, 0, 0, 4, 4))}});
    cache()->addSpriteFramesWithDictionary(s, first);
    // The second load replaces the frame under the same name, so there is one frame and it carries
    // the second texture.
    cache()->addSpriteFramesWithDictionary(s, second);
    EXPECT_EQ(cache()->count(), 1u);
    EXPECT_EQ(cache()->spriteFrameByName("a")->texture(), second);
}

TEST_F(SpriteFrameTest, PurgingKeepsWhatOthersHold) {
    CCTexture2D* texture = textureOf(Picture(16, 16));
    CCTexture2D* other = textureOf(Picture(16, 16));
    cache()->addSpriteFramesWithDictionary(
        sheet({{"kept", PlistValue(format0(0, 0, 4, 4, 0, 0, 4, 4))},
               {"dropped", PlistValue(format0(4, 0, 4, 4, 0, 0, 4, 4))}}),
        texture);
    cache()->addSpriteFramesWithDictionary(sheet({{"elsewhere", PlistValue(format0(0, 0, 4, 4, 0, 0, 4, 4))}}),
                                           other);
    CCSpriteFrame* held = ns_retain(cache()->spriteFrameByName("kept"));
    // Drops every frame that only the cache holds. "kept" is also retained by this test, so it
    // stays.
    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(cache()->spriteFrameByName("kept"), held);
    EXPECT_EQ(cache()->spriteFrameByName("dropped"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("elsewhere"), nullptr);
    held->release();

    cache()->addSpriteFramesWithDictionary(sheet({{"elsewhere", PlistValue(format0(0, 0, 4, 4, 0, 0, 4, 4))}}),
                                           other);
    // Removes the frames whose texture is this one; frames on other textures remain.
    cache()->removeSpriteFramesFromTexture(texture);
    EXPECT_EQ(cache()->spriteFrameByName("kept"), nullptr);
    EXPECT_NE(cache()->spriteFrameByName("elsewhere"), nullptr);

    std::string path = writeSheet("gone.plist", sheet({{"elsewhere", PlistValue(format0(0, 0, 1, 1, 0, 0, 1, 1))}}));
    // Reads the sheet's frame names from the file and removes those; the rect in the file does not
    // matter.
    cache()->removeSpriteFramesFromFile(path);
    EXPECT_EQ(cache()->count(), 0u);
    // Two spaces before the count, exactly as the description prints them.
    EXPECT_EQ(cache()->description(),
              "<CCSpriteFrameCache = " + ns::hexAddress(cache()) + " | num of sprite frames =  0>");
}

TEST_F(SpriteFrameTest, PurgingTheSharedCacheStartsAfresh) {
    CCSpriteFrameCache* first = cache();
    first->addSpriteFrame(CCSpriteFrame::frameWithTexture(textureOf(Picture(1, 1)), CGRectMake(0, 0, 1, 1)), "x");
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    // The purge discards the shared cache, so a later request starts empty.
    EXPECT_EQ(cache()->spriteFrameByName("x"), nullptr);
}

// ---------------------------------------------------------------- frames

TEST_F(SpriteFrameTest, PointsAndPixelsFollowTheContentScale) {
    // Doubles pixels per point for the rest of this test.
    ccContentScaleFactor = 2.0f;
    CCTexture2D* texture = textureOf(Picture(64, 64));
    // This overload takes the rect in points: (5, 5, 10, 10) becomes (10, 10, 20, 20) pixels.
    CCSpriteFrame* f = CCSpriteFrame::frameWithTexture(texture, CGRectMake(5, 5, 10, 10));
    EXPECT_EQ(f->rectInPixels(), CGRectMake(10, 10, 20, 20));
    EXPECT_EQ(f->originalSizeInPixels(), CGSizeMake(20, 20));
    EXPECT_EQ(f->originalSize(), CGSizeMake(10, 10));
    EXPECT_EQ(f->offsetInPixels(), CGPointZero);
    EXPECT_FALSE(f->rotated());

    // This overload takes pixels, so every point value is half: the rect becomes (4, 2, 15, 20)
    // and the offset (1, -3).
    CCSpriteFrame* px = CCSpriteFrame::frameWithTexture(texture, CGRectMake(8, 4, 30, 40), true, CGPointMake(2, -6),
                                                        CGSizeMake(32, 44));
    EXPECT_EQ(px->rect(), CGRectMake(4, 2, 15, 20));
    EXPECT_EQ(px->offset(), CGPointMake(1, -3));
    EXPECT_EQ(px->originalSize(), CGSizeMake(16, 22));

    // A rect set in points also updates the pixel rect.
    px->setRect(CGRectMake(1, 1, 2, 2));
    EXPECT_EQ(px->rectInPixels(), CGRectMake(2, 2, 4, 4));
    px->setOffsetInPixels(CGPointMake(4, 4));
    EXPECT_EQ(px->offset(), CGPointMake(2, 2));
    px->setOriginalSizeInPixels(CGSizeMake(8, 8));
    EXPECT_EQ(px->originalSize(), CGSizeMake(16, 22));  // only the pixel size changes
}

TEST_F(SpriteFrameTest, AFrameNamingItsTextureAsksTheCacheEveryTime) {
    std::string png = writePNG("named.png", Picture(8, 8, kRed));
    CCSpriteFrame* f = CCSpriteFrame::frameWithTextureFilename(png, CGRectMake(0, 0, 8, 8));
    CCTexture2D* t = f->texture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, CCTextureCache::sharedTextureCache()->textureForKey(png));
    // Out of the texture cache, the frame's next request loads the picture again.
    CCTextureCache::sharedTextureCache()->removeTextureForKey(png);
    EXPECT_NE(f->texture(), nullptr);  // loaded again
    EXPECT_NE(CCTextureCache::sharedTextureCache()->textureForKey(png), nullptr);

    // A copy keeps naming the picture, so a reversed animation of such frames still shows it.
    CCSpriteFrame* copy = static_cast<CCSpriteFrame*>(f->copy());
    EXPECT_EQ(copy->textureFilename(), png);
    EXPECT_EQ(copy->texture(), f->texture());
    EXPECT_EQ(copy->rectInPixels(), f->rectInPixels());
    copy->release();

    CCSpriteFrame* held = CCSpriteFrame::frameWithTexture(textureOf(Picture(4, 4)), CGRectMake(1, 2, 3, 4), true,
                                                          CGPointMake(1, 1), CGSizeMake(5, 6));
    // A copy of a frame holding its texture shares it, and keeps the rotation, offset and size.
    CCSpriteFrame* heldCopy = static_cast<CCSpriteFrame*>(held->copy());
    EXPECT_EQ(heldCopy->texture(), held->texture());
    EXPECT_TRUE(heldCopy->rotated());
    EXPECT_EQ(heldCopy->offsetInPixels(), CGPointMake(1, 1));
    EXPECT_EQ(heldCopy->originalSizeInPixels(), CGSizeMake(5, 6));
    heldCopy->release();

    // A frame that holds its texture has no file name, so its description prints (null).
    EXPECT_EQ(held->description(), "<CCSpriteFrame = " + ns::hexAddress(held) +
                                       " | Texture=(null), Rect = (1.00,2.00,3.00,4.00)> rotated:1");
    EXPECT_EQ(f->description(),
              "<CCSpriteFrame = " + ns::hexAddress(f) + " | Texture=" + png + ", Rect = (0.00,0.00,8.00,8.00)> rotated:0");

    // Captures the log while asking for a picture that does not exist; the frame's texture comes
    // back null.
    LogCapture log;
    EXPECT_EQ(CCSpriteFrame::frameWithTextureFilename(pathOf("none.png"), CGRectMake(0, 0, 1, 1))->texture(), nullptr);
}
