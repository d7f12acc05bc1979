// Loading a sheet file that is already loaded does not read it again, as long
// as its frames are all still there as it was read and the file is unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "SpriteTestSupport.h"
#include "foundation/PlistValue.h"

using namespace spritefx;

namespace {
using Dict = PlistValue::Dict;

PlistValue sheetWith(const char* name, float width) {
    Dict frame{{"x", 0.0},        {"y", 0.0},        {"width", width},        {"height", 4.0},
               {"offsetX", 0.0},  {"offsetY", 0.0},  {"originalWidth", int(width)}, {"originalHeight", 4}};
    return PlistValue(Dict{{"frames", PlistValue(Dict{{name, PlistValue(frame)}})}});
}

class SpriteFrameSheetRecord : public SpriteGLTest {
protected:
    CCSpriteFrameCache* cache() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }
    std::string write(const PlistValue& sheet) {
        std::string path = pathOf("sheet.plist");
        EXPECT_TRUE(sheet.writeFile(path));
        return path;
    }
};

TEST_F(SpriteFrameSheetRecord, ASheetIsReadAgainOnlyWhenItsFramesOrItsFileChanged) {
    struct Variant {
        const char* name;
        std::function<void(CCSpriteFrameCache*, const std::string&)> load;
    };
    const std::vector<Variant> variants{
        {"with a texture file", [](CCSpriteFrameCache* c, const std::string& p) { c->addSpriteFramesWithFile(p, "t.png"); }},
        {"texture beside it", [](CCSpriteFrameCache* c, const std::string& p) { c->addSpriteFramesWithFile(p); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        const std::string path = write(sheetWith("a", 4));
        v.load(cache(), path);
        CCSpriteFrame* first = cache()->spriteFrameByName("a");
        ASSERT_NE(first, nullptr);

        // Loaded again as it is: the same frame, not a fresh one read from the file.
        v.load(cache(), path);
        EXPECT_EQ(cache()->spriteFrameByName("a"), first);

        // One of its frames replaced: loading the sheet brings it back.
        cache()->addSpriteFrame(CCSpriteFrame::frameWithTexture(textureOf(Picture(8, 8)), CGRectMake(0, 0, 1, 1)), "a");
        v.load(cache(), path);
        EXPECT_FLOAT_EQ(cache()->spriteFrameByName("a")->rectInPixels().size.width, 4);

        // Anything removed: read again.
        CCSpriteFrame* before = cache()->spriteFrameByName("a");
        cache()->removeSpriteFrameByName("unrelated");
        v.load(cache(), path);
        EXPECT_NE(cache()->spriteFrameByName("a"), before);

        // The file changed (a download replaced it): read again.
        write(sheetWith("a", 12));
        v.load(cache(), path);
        EXPECT_FLOAT_EQ(cache()->spriteFrameByName("a")->rectInPixels().size.width, 12);
    }
}

}  // namespace
