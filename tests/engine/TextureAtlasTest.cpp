// The texture atlas: quad bookkeeping (moves, inserts, removals, growth), its
// preconditions, the lazy upload, and drawing read back from the GL buffer,
// with and without vertex-array objects and past 16384 quads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CCGLProgram.h"
#include "CCNode.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCTextureAtlas.h"
#include "SpriteTestSupport.h"

using namespace spritefx;

namespace {
// A quad marked with a letter in its first coordinate ('.' for an empty quad).
ccV3F_C4B_T2F_Quad mark(char letter) {
    // Zero-initialised, so a quad that is never marked has x 0, which lettersOf prints as '.'.
    ccV3F_C4B_T2F_Quad q{};
    q.tl.vertices.x = float(letter);
    return q;
}

// An axis-aligned quad with all four corners in one colour. Texture t runs from 0 at the top to 1
// at the bottom.
ccV3F_C4B_T2F_Quad solid(float x, float y, float w, float h, RGBA c) {
    ccV3F_C4B_T2F_Quad q{};
    ccColor4B colour{c.r, c.g, c.b, c.a};
    q.bl = {{x, y, 0}, colour, {0, 1}};
    q.br = {{x + w, y, 0}, colour, {1, 1}};
    q.tl = {{x, y + h, 0}, colour, {0, 0}};
    q.tr = {{x + w, y + h, 0}, colour, {1, 0}};
    return q;
}

// Draws a run of an atlas the way its owners do: program, MVP and blend first.
class AtlasDrawNode : public CCNode {
public:
    // count is taken from totalQuads at creation, and later atlas changes leave it alone, so tests
    // set count and start directly.
    static AtlasDrawNode* make(CCTextureAtlas* atlas) {
        auto* n = new AtlasDrawNode();
        n->init();
        n->atlas = atlas;
        n->count = atlas->totalQuads();
        n->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
        return ns_autorelease(n);
    }
    // Sets the state drawNumberOfQuads relies on: the server flags, the program and its MVP
    // uniform, and a premultiplied-alpha blend. It then draws count quads starting at start.
    void draw() override {
        ccGLStateEnableServerFlags(glServerState_);
        ccGLStateUseProgram(shaderProgram_->program_);
        ccGLStateSetMVPUniform(shaderProgram_);
        ccGLStateSetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        atlas->drawNumberOfQuads(count, start);
    }
    CCTextureAtlas* atlas = nullptr;
    uint32_t count = 0;
    uint32_t start = 0;
};
}  // namespace

class TextureAtlasTest : public SpriteGLTest {
protected:
    // Each letter goes in through updateQuad at its own index, which raises totalQuads to the
    // number of letters; the letters must fit the capacity.
    CCTextureAtlas* atlasWith(const std::string& letters, uint32_t capacity) {
        CCTextureAtlas* atlas = CCTextureAtlas::textureAtlasWithTexture(textureOf(Picture(2, 2, kWhite)), capacity);
        for (size_t i = 0; i < letters.size(); ++i) {
            ccV3F_C4B_T2F_Quad q = mark(letters[i]);
            atlas->updateQuad(&q, uint32_t(i));
        }
        return atlas;
    }
    // Uses quadsForReading rather than quads, so inspecting the atlas does not mark it dirty the
    // way the quads accessor does.
    static std::string lettersOf(CCTextureAtlas* atlas, uint32_t count) {
        std::string s;
        for (uint32_t i = 0; i < count; ++i) {
            float x = atlas->quadsForReading()[i].tl.vertices.x;
            s += x == 0 ? '.' : char(x);
        }
        return s;
    }
};

// ---------------------------------------------------------------- quad operations

namespace {
// One quad operation: the starting letters and capacity, the operation, the letters expected over
// the whole capacity, and the resulting totalQuads.
struct QuadCase {
    const char* name;
    const char* start;
    uint32_t capacity;
    std::function<void(CCTextureAtlas*)> op;
    const char* expected;  // the first `capacity` quads
    uint32_t total;
};
// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const QuadCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class TextureAtlasQuads : public TextureAtlasTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(TextureAtlasQuads, RearrangeTheUsedQuads) {
    const QuadCase& k = GetParam();
    CCTextureAtlas* atlas = atlasWith(k.start, k.capacity);
    k.op(atlas);
    // Reading the whole capacity also shows the stale quads an operation leaves behind, not only
    // the used ones.
    EXPECT_EQ(lettersOf(atlas, atlas->capacity()), k.expected);
    EXPECT_EQ(atlas->totalQuads(), k.total);
}

// Three-argument moveQuadsFromIndex takes old index, amount and new index, so (3, 2, 1) lifts DE
// to index 1, giving ADEBC. The two-argument form copies the tail to a new index without clearing
// the source, so (1, 3) gives ABCBCD. Removals shift the tail down but leave its old copies
// behind, so removing index 1 of ABCDE gives ACDEE with a count of 4.
INSTANTIATE_TEST_SUITE_P(
    Operations, TextureAtlasQuads,
    ::testing::Values(
        QuadCase{"UpdatePastTheEndGrowsTheCount", "", 10,
                 [](CCTextureAtlas* a) {
                     auto q = mark('Z');
                     // Index 9 of capacity 10 on an empty atlas raises totalQuads to 10, leaving
                     // zero quads in front of it.
                     a->updateQuad(&q, 9);
                 },
                 ".........Z", 10},
        QuadCase{"InsertAtTheFrontShiftsEverything", "ABC", 5,
                 [](CCTextureAtlas* a) {
                     auto q = mark('N');
                     a->insertQuad(&q, 0);
                 },
                 "NABC.", 4},
        QuadCase{"InsertAtTheEnd", "ABC", 4,
                 [](CCTextureAtlas* a) {
                     auto q = mark('N');
                     // Index 3 equals totalQuads here, so the insert appends.
                     a->insertQuad(&q, 3);
                 },
                 "ABCN", 4},
        QuadCase{"InsertSeveral", "ABC", 6,
                 [](CCTextureAtlas* a) {
                     ccV3F_C4B_T2F_Quad qs[] = {mark('1'), mark('2')};
                     // Two quads go in at index 1 and push B and C to indices 3 and 4.
                     a->insertQuads(qs, 1, 2);
                 },
                 "A12BC.", 5},
        QuadCase{"MoveARunBack", "ABCDE", 5, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 2, 1); }, "ADEBC", 5},
        QuadCase{"MoveARunForward", "ABCDE", 5, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 2, 2); }, "CDABE", 5},
        QuadCase{"MoveARunOntoItself", "ABCDE", 5, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(2, 2, 2); }, "ABCDE",
                 5},
        QuadCase{"MoveOneQuadBack", "ABCDE", 5, [](CCTextureAtlas* a) { a->insertQuadFromIndex(4, 1); }, "AEBCD", 5},
        QuadCase{"MoveOneQuadForward", "ABCDE", 5, [](CCTextureAtlas* a) { a->insertQuadFromIndex(0, 3); }, "BCDAE", 5},
        QuadCase{"MoveTheTailUpOverlapping", "ABCD", 6, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 3); },
                 "ABCBCD", 4},
        QuadCase{"MoveTheTailDown", "ABCDE", 5, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 0); }, "DECDE", 5},
        QuadCase{"RemoveOne", "ABCDE", 5, [](CCTextureAtlas* a) { a->removeQuadAtIndex(1); }, "ACDEE", 4},
        QuadCase{"RemoveARun", "ABCDE", 5, [](CCTextureAtlas* a) { a->removeQuadsAtIndex(1, 3); }, "AECDE", 2},
        QuadCase{"RemoveEverythingMovesNothing", "ABC", 3, [](CCTextureAtlas* a) { a->removeQuadsAtIndex(0, 3); },
                 "ABC", 0},
        QuadCase{"RemoveAllKeepsTheQuads", "ABC", 3, [](CCTextureAtlas* a) { a->removeAllQuads(); }, "ABC", 0},
        QuadCase{"FillWithEmptyQuads", "ABCD", 4, [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(1, 2); },
                 "A..D", 4},
        QuadCase{"IncreaseTheCountOnly", "AB", 4, [](CCTextureAtlas* a) { a->increaseTotalQuadsWith(2); }, "AB..", 4},
        QuadCase{"GrowKeepsQuadsAndClearsTheNewOnes", "AB", 2, [](CCTextureAtlas* a) { a->resizeCapacity(5); },
                 "AB...", 2},
        QuadCase{"ShrinkCutsTheCount", "ABCD", 4, [](CCTextureAtlas* a) { a->resizeCapacity(2); }, "AB", 2}),
    [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- preconditions

namespace {
struct ViolationCase {
    const char* name;
    std::function<void(CCTextureAtlas*)> op;  // on an atlas holding ABC with capacity 4
    const char* text;
};
void PrintTo(const ViolationCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class TextureAtlasViolations : public TextureAtlasTest, public ::testing::WithParamInterface<ViolationCase> {};

TEST_P(TextureAtlasViolations, AreRefusedAndLeaveTheQuadsAlone) {
    const ViolationCase& k = GetParam();
    CCTextureAtlas* atlas = atlasWith("ABC", 4);
    try {
        k.op(atlas);
        ADD_FAILURE() << "no precondition failure";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, k.text);
    }
    // After a refused call the letters and the count must be exactly as before, so every check
    // comes ahead of any write.
    EXPECT_EQ(lettersOf(atlas, 4), "ABC.");
    EXPECT_EQ(atlas->totalQuads(), 3u);
}

// The move checks compare against totalQuads rather than capacity: (0, 2, 2) would reach index 4
// with only 3 quads used. The tail move (0, 2) fails because shifting 3 used quads up by 2 needs 5
// slots. Drawing 2 quads from index 2 would reach index 4.
INSTANTIATE_TEST_SUITE_P(
    Preconditions, TextureAtlasViolations,
    ::testing::Values(
        ViolationCase{"UpdatePastCapacity",
                      [](CCTextureAtlas* a) {
                          auto q = mark('Z');
                          // Index 4 equals the capacity, one past the last slot.
                          a->updateQuad(&q, 4);
                      },
                      "updateQuadWithTexture: Invalid index"},
        ViolationCase{"InsertPastCapacity",
                      [](CCTextureAtlas* a) {
                          auto q = mark('Z');
                          a->insertQuad(&q, 4);
                      },
                      "insertQuadWithTexture: Invalid index"},
        ViolationCase{"InsertRunPastCapacity",
                      [](CCTextureAtlas* a) {
                          ccV3F_C4B_T2F_Quad qs[] = {mark('1'), mark('2')};
                          // Index 3 plus 2 quads reaches 5, which is past capacity 4.
                          a->insertQuads(qs, 3, 2);
                      },
                      "insertQuadWithTexture: Invalid index + amount"},
        ViolationCase{"InsertRunIntoAFullAtlas",
                      [](CCTextureAtlas* a) {
                          ccV3F_C4B_T2F_Quad qs[] = {mark('1'), mark('2')};
                          // The index is valid here, but 3 used quads plus 2 new ones exceed
                          // capacity 4, so a different check fails.
                          a->insertQuads(qs, 0, 2);
                      },
                      "invalid totalQuads"},
        ViolationCase{"MoveOneFromPastTheCount", [](CCTextureAtlas* a) { a->insertQuadFromIndex(3, 0); },
                      "insertQuadFromIndex:atIndex: Invalid index"},
        ViolationCase{"MoveARunPastTheCount", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 2, 2); },
                      "insertQuadFromIndex:atIndex: Invalid index"},
        ViolationCase{"MoveARunFromBeyondTheCount", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(2, 2, 0); },
                      "insertQuadFromIndex:atIndex: Invalid index"},
        ViolationCase{"MoveTheTailPastCapacity", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 2); },
                      "moveQuadsFromIndex move is out of bounds"},
        ViolationCase{"MoveTheTailFromBeyondTheCount", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(5, 6); },
                      "moveQuadsFromIndex move is out of bounds"},
        ViolationCase{"RemovePastTheCount", [](CCTextureAtlas* a) { a->removeQuadAtIndex(3); },
                      "removeQuadAtIndex: Invalid index"},
        ViolationCase{"RemoveARunPastTheCount", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(2, 2); },
                      "removeQuadAtIndex: index + amount out of bounds"},
        ViolationCase{"DrawPastTheCount", [](CCTextureAtlas* a) { a->drawNumberOfQuads(2, 2); },
                      "drawNumberOfQuads:fromIndex: Invalid index"},
        ViolationCase{"InitialiseTwice", [](CCTextureAtlas* a) { a->initWithTexture(nullptr, 2); },
                      "CCTextureAtlas re-initialization is not allowed"}),
    [](const ::testing::TestParamInfo<ViolationCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- upload flag and indices

TEST_F(TextureAtlasTest, OnlyChangesThatTouchQuadsMarkTheAtlasForUpload) {
    // Each op records whether it should leave the atlas marked for upload.
    struct Op {
        const char* name;
        std::function<void(CCTextureAtlas*)> run;
        bool marks;
    };
    // updateQuad, the writable quads accessor, removals and real moves mark the atlas. A move onto
    // itself, a tail move, removeAllQuads, filling with empty quads and raising the count do not.
    const Op ops[] = {
        {"update", [](CCTextureAtlas* a) { auto q = mark('Z'); a->updateQuad(&q, 0); }, true},
        {"quads accessor", [](CCTextureAtlas* a) { a->quads(); }, true},
        {"remove", [](CCTextureAtlas* a) { a->removeQuadAtIndex(0); }, true},
        {"move a run", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 1, 2); }, true},
        {"move onto itself", [](CCTextureAtlas* a) { a->insertQuadFromIndex(1, 1); }, false},
        {"move the tail", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 2); }, false},
        {"remove all", [](CCTextureAtlas* a) { a->removeAllQuads(); }, false},
        {"fill with empty", [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(3, 1); }, false},
        {"increase the count", [](CCTextureAtlas* a) { a->increaseTotalQuadsWith(1); }, false},
    };
    for (const Op& op : ops) {
        // A fresh atlas per op, so each op starts from the same uploaded state.
        CCTextureAtlas* atlas = atlasWith("ABC", 5);
        // New quads mark the atlas before anything is drawn.
        EXPECT_TRUE(atlas->isDirty());
        atlas->drawNumberOfQuads(0, 0);  // uploads without drawing
        EXPECT_FALSE(atlas->isDirty()) << op.name;
        op.run(atlas);
        EXPECT_EQ(atlas->isDirty(), op.marks) << op.name;
    }
}

TEST_F(TextureAtlasTest, IndicesRepeatEvery16384QuadsAndFollowTheCapacity) {
    // The indices cover the full capacity even when no quads are used.
    CCTextureAtlas* atlas = atlasWith("", 3);
    // Each quad gets six indices for two triangles over its four vertices, 0,1,2 and 3,2,1, and
    // the next quad is offset by 4.
    const uint16_t firstTwo[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(atlas->indices()[i], firstTwo[i]) << i;

    // Resizing rebuilds the index array for the new capacity.
    ASSERT_TRUE(atlas->resizeCapacity(kCCTextureAtlasQuadsPerDraw + 2));
    // Sixteen-bit indices wrap around: the quad at kCCTextureAtlasQuadsPerDraw starts again from
    // 0.
    const uint16_t* wrapped = atlas->indices() + size_t(kCCTextureAtlasQuadsPerDraw) * 6;
    const uint16_t again[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(wrapped[i], again[i]) << i;
    const uint16_t* last = atlas->indices() + size_t(kCCTextureAtlasQuadsPerDraw - 1) * 6;
    // The last quad of a block starts at 4 × 16383 = 65532, and its fourth vertex is 65535, the
    // largest 16-bit index.
    EXPECT_EQ(last[0], 65532);
    EXPECT_EQ(last[3], 65535);
}

TEST_F(TextureAtlasTest, MadeFromFilesAndDescribed) {
    std::string png = writePNG("atlas.png", Picture(4, 4, kRed));
    CCTextureAtlas* atlas = CCTextureAtlas::textureAtlasWithFile(png, 7);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->capacity(), 7u);
    // The file's texture comes from the shared texture cache, so adding the same path again
    // returns the same object.
    EXPECT_EQ(atlas->texture(), CCTextureCache::sharedTextureCache()->addImage(png));
    auto q = mark('A');
    atlas->updateQuad(&q, 1);
    // The count shown is 2 because updating index 1 raised totalQuads from 0 to 2. The text has
    // two spaces after the equals sign.
    EXPECT_EQ(atlas->description(), "<CCTextureAtlas = " + ns::hexAddress(atlas) + " | totalQuads =  2>");

    // Captures the error that the missing file logs.
    LogCapture log;
    EXPECT_EQ(CCTextureAtlas::textureAtlasWithFile(pathOf("missing.png"), 7), nullptr);
}

TEST_F(TextureAtlasTest, SetQuadsHandsTheArrayOver) {
    CCTextureAtlas* atlas = atlasWith("AB", 2);
    // Allocated with calloc because the atlas takes over the array and frees it itself.
    auto* fresh = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(2, sizeof(ccV3F_C4B_T2F_Quad)));
    fresh[0] = mark('X');
    fresh[1] = mark('Y');
    // Uploads first, so the dirty flag below comes from setQuads alone.
    atlas->drawNumberOfQuads(0, 0);
    atlas->setQuads(fresh);
    EXPECT_EQ(atlas->quadsForReading(), fresh);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(lettersOf(atlas, 2), "XY");  // freed by the atlas
}

// ---------------------------------------------------------------- drawing

TEST_F(TextureAtlasTest, ADrawOfPartOfTheAtlasStillUploadsEveryChange) {
    CCTextureAtlas* atlas = CCTextureAtlas::textureAtlasWithTexture(textureOf(Picture(2, 2, kWhite)), 4);
    for (uint32_t i = 0; i < 3; ++i) {
        // Three red squares, 20 wide, at x 20, 60 and 100 and y 20.
        auto q = solid(20 + 40.0f * i, 20, 20, 20, kRed);
        atlas->updateQuad(&q, i);
    }
    CCScene* scene = CCScene::node();
    AtlasDrawNode* node = AtlasDrawNode::make(atlas);
    scene->addChild(node);
    drawFrame(scene);
    // Pixel (110, 30) lies inside the third quad.
    EXPECT_COLOUR(at(110, 30), kRed);

    // Changed, then only the first quad drawn: the upload must not forget the third.
    auto green = solid(100, 20, 20, 20, kGreen);
    atlas->updateQuad(&green, 2);
    // Only quad 0 is drawn, yet the whole change must still be uploaded.
    node->count = 1;
    drawFrame(scene);
    // The draw clears the dirty flag, so an upload of only the drawn range would lose the change
    // to quad 2 for good.
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_COLOUR(at(30, 30), kRed);
    // Quad 2 is not drawn this frame, so its spot stays black.
    EXPECT_COLOUR(at(110, 30), kBlack);

    // Drawing one quad from index 2 shows the green that went up during the earlier partial draw.
    node->start = 2;
    drawFrame(scene);
    EXPECT_COLOUR(at(110, 30), kGreen);
    EXPECT_COLOUR(at(30, 30), kBlack);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

class TextureAtlasDraw : public TextureAtlasTest, public ::testing::WithParamInterface<bool> {
protected:
    // Removes the vertex array object extension from the reported extensions and purges the shared
    // configuration, so the next atlas reads the override and sets up attributes on each draw
    // instead.
    void hideVertexArrays() {
        std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const std::string vao = "GL_OES_vertex_array_object";
        if (size_t at = all.find(vao); at != std::string::npos) all.erase(at, vao.size());
        CCConfiguration::setGLExtensionsOverride(all);
        CCConfiguration::purgeSharedConfiguration();
    }
};

TEST_P(TextureAtlasDraw, QuadsBeyondWhatSixteenBitIndicesReachAreDrawn) {
    const bool vertexArrays = GetParam();
    if (!vertexArrays) hideVertexArrays();

    // Three full index blocks plus 10 quads, so drawing must cross three wrap points.
    const uint32_t n = kCCTextureAtlasQuadsPerDraw * 3 + 10;
    CCTextureAtlas* atlas = CCTextureAtlas::textureAtlasWithTexture(textureOf(Picture(2, 2, kWhite)), n);
    EXPECT_EQ(atlas->usesVertexArrayObject(), vertexArrays);
    // The writable pointer marks the atlas dirty. Writes through it do not change totalQuads,
    // hence the increase below.
    ccV3F_C4B_T2F_Quad* quads = atlas->quads();
    // Every quad starts as a white square at (-50, -50), out of view.
    for (uint32_t i = 0; i < n; ++i) quads[i] = solid(-50, -50, 10, 10, kWhite);  // off screen
    atlas->increaseTotalQuadsWith(n);
    struct Marked {
        uint32_t index;
        float x;
        RGBA colour;
    };
    // One coloured quad in each of the four blocks, at x 20, 60, 100 and 140, so a block that
    // fails to draw shows up on its own.
    const Marked marked[] = {{5, 20, kRed},
                             {kCCTextureAtlasQuadsPerDraw + 6, 60, kGreen},
                             {kCCTextureAtlasQuadsPerDraw * 2 + 7, 100, kBlue},
                             {n - 1, 140, kWhite}};
    for (const Marked& m : marked) quads[m.index] = solid(m.x, 20, 20, 20, m.colour);

    CCScene* scene = CCScene::node();
    AtlasDrawNode* node = AtlasDrawNode::make(atlas);
    scene->addChild(node);
    drawFrame(scene);
    // Each square is checked at its centre, x + 10 and y 30.
    for (const Marked& m : marked) EXPECT_COLOUR(at(m.x + 10, 30), m.colour) << "quad " << m.index;
    // Nothing is drawn in the gap between squares.
    EXPECT_COLOUR(at(50, 30), kBlack);

    // A run that starts inside one block and ends in the next.
    node->start = kCCTextureAtlasQuadsPerDraw + 6;
    // Starting at N + 6 for N + 2 quads ends at 2N + 7, so green and blue are drawn while red at 5
    // and white at n - 1 are not.
    node->count = kCCTextureAtlasQuadsPerDraw + 2;
    drawFrame(scene);
    EXPECT_COLOUR(at(30, 30), kBlack);
    EXPECT_COLOUR(at(70, 30), kGreen);
    EXPECT_COLOUR(at(110, 30), kBlue);
    EXPECT_COLOUR(at(150, 30), kBlack);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Runs the drawing test both with vertex array objects and without them.
INSTANTIATE_TEST_SUITE_P(VertexArrays, TextureAtlasDraw, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithVertexArrayObject" : "AttributesPerDraw");
                         });

// ---------------------------------------------------------------- partial uploads

namespace {
// A quad of its own colour at its own place for each letter from 'A'.
ccV3F_C4B_T2F_Quad placed(char letter) {
    // Covers the letters 'A' to 'F'.
    static const RGBA colours[] = {kRed, kGreen, kBlue, kWhite, {255, 255, 0, 255}, {0, 255, 255, 255}};
    int i = letter - 'A';
    // Squares 20 wide, every 25 units from x 10, so A to F never overlap: A sits at 10, E at 110
    // and F at 135.
    return solid(10 + 25.0f * float(i), 20, 20, 20, colours[i]);
}

struct UploadCase {
    const char* name;
    std::function<void(CCTextureAtlas*)> ops;  // on ABCD, capacity 6, already uploaded
};
void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

// Writes a placed quad through updateQuad, which marks the atlas and grows the count when the
// index is past the end.
void put(CCTextureAtlas* a, char letter, uint32_t index) {
    auto q = placed(letter);
    a->updateQuad(&q, index);
}
}  // namespace

class TextureAtlasUploads : public TextureAtlasTest, public ::testing::WithParamInterface<UploadCase> {};

// Only the changed quads go up, yet after any mix of changes, marked or not, a
// draw of each used quad on its own shows that quad as the array holds it.
TEST_P(TextureAtlasUploads, TheGLCopyFollowsTheQuads) {
    CCTextureAtlas* atlas = CCTextureAtlas::textureAtlasWithTexture(textureOf(Picture(2, 2, kWhite)), 6);
    for (char c : std::string("ABCD")) put(atlas, c, uint32_t(c - 'A'));
    CCScene* scene = CCScene::node();
    AtlasDrawNode* node = AtlasDrawNode::make(atlas);
    scene->addChild(node);
    // The first frame uploads ABCD and clears the dirty flag, so each case starts from an uploaded
    // state.
    drawFrame(scene);

    GetParam().ops(atlas);
    // Every case must leave the atlas dirty, or the next draw would not upload.
    ASSERT_TRUE(atlas->isDirty());
    node->count = 1;
    // Draws each used quad alone, so a stale GL copy of any single quad shows up as a wrong
    // colour.
    for (uint32_t k = 0; k < atlas->totalQuads(); ++k) {
        node->start = k;
        drawFrame(scene);
        const ccV3F_C4B_T2F_Quad& q = atlas->quadsForReading()[k];
        // Empty quads have x 0 at every corner. Placed quads never do, because their right edge is
        // at least 30.
        if (q.tr.vertices.x == 0) continue;  // an empty quad
        // Colour and place are read from the array itself, so stale copies left by moves and
        // removals are expected too. Every placed colour is opaque.
        RGBA expected{q.bl.colors.r, q.bl.colors.g, q.bl.colors.b, 255};
        EXPECT_COLOUR(at(q.bl.vertices.x + 10, 30), expected) << "quad " << k;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Writing through quads() relies on that accessor having marked the atlas, which the dirty
// assertion checks.
INSTANTIATE_TEST_SUITE_P(
    Changes, TextureAtlasUploads,
    ::testing::Values(
        UploadCase{"UpdateOne", [](CCTextureAtlas* a) { put(a, 'E', 2); }},
        UploadCase{"InsertShiftsTheTail",
                   [](CCTextureAtlas* a) {
                       auto q = placed('E');
                       a->insertQuad(&q, 1);
                   }},
        UploadCase{"InsertSeveral",
                   [](CCTextureAtlas* a) {
                       ccV3F_C4B_T2F_Quad qs[] = {placed('E'), placed('F')};
                       a->insertQuads(qs, 1, 2);
                   }},
        UploadCase{"InsertPastTheUsedQuadsThenRaiseTheCount",
                   [](CCTextureAtlas* a) {
                       // Index 5 is past totalQuads 4 but still inside capacity 6.
                       auto q = placed('E');
                       a->insertQuad(&q, 5);
                       a->increaseTotalQuadsWith(1);
                       put(a, 'F', 0);
                   }},
        UploadCase{"MoveARunThenRemoveOne",
                   [](CCTextureAtlas* a) {
                       // Lifting AB to after CD gives CDAB, and removing index 0 then shifts DAB
                       // down.
                       a->moveQuadsFromIndex(0, 2, 2);
                       a->removeQuadAtIndex(0);
                   }},
        UploadCase{"MoveOneQuad", [](CCTextureAtlas* a) { a->insertQuadFromIndex(3, 0); }},
        // How a batch node makes room: none of the first three steps marks the atlas.
        UploadCase{"TailMovedEmptiedAndCountedBeforeAChange",
                   [](CCTextureAtlas* a) {
                       // BCD are copied to 2..4 and slot 1 is cleared before E fills it, so the
                       // upload must also cover the shifted quads that the first steps left
                       // unmarked.
                       a->moveQuadsFromIndex(1, 2);
                       a->fillWithEmptyQuadsFromIndex(1, 1);
                       a->increaseTotalQuadsWith(1);
                       put(a, 'E', 1);
                   }},
        UploadCase{"RemoveAllThenRefillPartly", [](CCTextureAtlas* a) {
                       // The count drops to 0 without marking the atlas. Putting E at 1 raises it
                       // to 2, so quad 0 is the stale A, which the GL copy must still hold.
                       a->removeAllQuads();
                       put(a, 'E', 1);
                   }},
        UploadCase{"RemoveARunThenAppend",
                   [](CCTextureAtlas* a) {
                       // Leaves A and D at indices 0 and 1 with a count of 2, and E at 2 then
                       // appends.
                       a->removeQuadsAtIndex(1, 2);
                       put(a, 'E', 2);
                   }},
        UploadCase{"GrowTheCapacity",
                   [](CCTextureAtlas* a) {
                       // Grows the capacity to 8. E at 6 lies past the old capacity and raises the
                       // count to 7. The cleared quads 4 and 5 are skipped by the check.
                       a->resizeCapacity(8);
                       put(a, 'E', 6);
                   }},
        UploadCase{"WriteThroughTheArray", [](CCTextureAtlas* a) { a->quads()[3] = placed('F'); }}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });
