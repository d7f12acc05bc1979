// Render textures on the headless view: sizes at both content scales, drawing
// between begin and end, the child sprite showing the picture upright, reading
// back as a picture, raw rows, PNG and JPEG (decoded again), and GL state left
// as it was, also when the framebuffer is refused.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CCLayer.h"
#include "CCRenderTexture.h"
#include "CCSprite.h"
#include "PreconditionText.h"
#include "SpriteTestSupport.h"
#include "foundation/AppPaths.h"
#include "image/ImageDecoder.h"
#include "image/UIImage.h"

using spritefx::RGBA;

namespace {

// Reads GL_FRAMEBUFFER_BINDING, so a test can compare the binding before and after a
// render-texture call; 0 stands for the default framebuffer.
GLint boundFramebuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// Names of the framebuffer objects that exist now (among the first few hundred).
std::set<GLuint> liveFramebuffers() {
    std::set<GLuint> live;
    // Probes only the names 1 to 399 with glIsFramebuffer, so a leaked name above that range would
    // not show up when two of these sets are compared.
    for (GLuint n = 1; n < 400; ++n)
        if (glIsFramebuffer(n)) live.insert(n);
    return live;
}

// A solid rectangle in points, drawn through the layer's own program.
CCLayerColor* block(ccColor3B c, float x, float y, float w, float h) {
    // Alpha is fixed at 255, and the position is in points. The layer gets no parent, so callers
    // visit() it themselves between a render texture's begin and end.
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(c.r, c.g, c.b, 255), w, h);
    layer->setPosition(CGPointMake(x, y));
    return layer;
}

RGBA pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    // Rows are stored one after another, 4 bytes per pixel, with no bounds check. With width 64,
    // pixel (3, 2) starts at byte (2*64+3)*4 = 524. The size_t cast keeps the product from
    // overflowing int on large pictures.
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool near4(RGBA a, RGBA b, int tolerance) {
    // Each of the four channels must be within the tolerance on its own, and the bound is
    // inclusive. With a tolerance of 1, 127 and 128 match, but 126 and 128 do not.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// Formats a colour as "(r,g,b,a)" for failure messages, because the EXPECT_PRED3 output alone does
// not spell the channels out.
std::string show4(RGBA c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}
}  // namespace

// Adds two helpers to spritefx::SpriteGLTest, whose director, view, drawFrame, at and pathOf the
// tests below use directly.
class RenderTexture : public spritefx::SpriteGLTest {
protected:
    // Sets the scale and a 2D projection the way a frame would leave them.
    void prepare(float scale, int projection = kCCDirectorProjection2D) {
        director->setContentScaleFactor(scale);
        view->layoutIfNeeded();
        director->setProjection(projection);
    }

    // Clears to blue, draws red into the bottom-left and green into the top-right corner (points).
    CCRenderTexture* paintedCorners(int w, int h) {
        // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros can only be used in
        // functions that return void.
        CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(w, h);
        EXPECT_NE(rt, nullptr);
        rt->beginWithClear(0, 0, 1, 1);
        block(ccRED, 0, 0, 16, 8)->visit();
        // The green block is placed at (w-16, h-8), so it ends exactly at the far corner. With
        // w=64 and h=32 it covers x 48..64 and y 24..32, while the red one covers x 0..16 and y
        // 0..8.
        block(ccGREEN, float(w - 16), float(h - 8), 16, 8)->visit();
        rt->end();
        return rt;
    }
};

// --- sizes

namespace {
struct SizeCase {
    const char* name;
    float scale;
    // The requested size in points. Scale times points gives the expected content size in pixels,
    // and the texture side is the next power of two at or above that.
    int width, height;  // points
    float pixelsWide, pixelsHigh;  // content in pixels
    uint32_t textureWide, textureHigh;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class RenderTextureSize : public RenderTexture, public ::testing::WithParamInterface<SizeCase> {};

// Worked cases: 101 points at scale 2 give 202 pixels, on a 256 texture. 320x480 at scale 2 give
// 640x960, and both sides round up to 1024. 64x32 is already a power of two and stays as it is.
TEST_P(RenderTextureSize, ContentIsTruncatedPixelsOnAPowerOfTwoTexture) {
    const SizeCase& k = GetParam();
    // The device-limits override is in force only while the texture is created, and it is reset to
    // nullopt before any assertion can return early.
    CCTexture2D::setDeviceLimitsOverride(CCTextureDeviceLimits{true, 4096, false, false});
    prepare(k.scale);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(k.width, k.height);
    CCTexture2D::setDeviceLimitsOverride(std::nullopt);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->texture();
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(k.pixelsWide, k.pixelsHigh));
    EXPECT_EQ(texture->pixelsWide(), k.textureWide);
    EXPECT_EQ(texture->pixelsHigh(), k.textureHigh);
    EXPECT_EQ(rt->pixelFormat(), kCCTexture2DPixelFormat_RGBA8888);

    CCSprite* sprite = rt->sprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->parent(), rt);
    EXPECT_EQ(sprite->texture(), texture);
    EXPECT_EQ(sprite->scaleY(), -1.0f) << "drawn upside down into GL, shown upright";
    EXPECT_EQ(sprite->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    // A count of 1 means the render texture does not keep a reference of its own once the sprite
    // has one.
    EXPECT_EQ(texture->retainCount(), 1u) << "only the sprite holds the texture";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The last argument names each instance after SizeCase::name, so a failing size shows up by its
// label.
INSTANTIATE_TEST_SUITE_P(Sizes, RenderTextureSize,
                         ::testing::Values(SizeCase{"NPOTDeviceStillGetsPowerOfTwo", 1, 100, 100, 100, 100, 128, 128},
                                           SizeCase{"PhoneScreenAtScale2", 2, 320, 480, 640, 960, 1024, 1024},
                                           SizeCase{"OddPointsAtScale2", 2, 101, 101, 202, 202, 256, 256},
                                           SizeCase{"ExactPowerOfTwo", 1, 64, 32, 64, 32, 64, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- failures at creation

TEST_F(RenderTexture, AlphaOnlyFormatIsRefused) {
    prepare(1);
    EXPECT_EQ(preconditionText([] { CCRenderTexture::renderTextureWithWidth(16, 16, kCCTexture2DPixelFormat_A8); }),
              "only RGB and RGBA formats are valid for a render texture");
}

// The caller's own framebuffer is bound first, so the check can tell "restored to the caller's"
// apart from "reset to 0".
TEST_F(RenderTexture, RefusedFramebufferLeavesTheCallersBindingAndNoFramebufferBehind) {
    prepare(1);
    GLuint callers = 0;
    glGenFramebuffers(1, &callers);
    glBindFramebuffer(GL_FRAMEBUFFER, callers);
    std::set<GLuint> before = liveFramebuffers();

    // Luminance-alpha textures cannot be rendered into.
    EXPECT_EQ(preconditionText([] { CCRenderTexture::renderTextureWithWidth(16, 16, kCCTexture2DPixelFormat_LA88); }),
              "Could not attach texture to framebuffer");
    EXPECT_EQ(boundFramebuffer(), GLint(callers));
    EXPECT_EQ(liveFramebuffers(), before);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &callers);
    // Clears the GL error flags left by the refused attachment, so they do not surface in
    // glGetError checks of later tests.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(RenderTexture, CreationAndDestructionLeaveTheBindingAlone) {
    prepare(1);
    GLint screen = boundFramebuffer();
    std::set<GLuint> before = liveFramebuffers();
    {
        // The inner pool's scope ends the render texture's life, so only the purge below still
        // stands between its framebuffer and deletion.
        NSAutoreleasePool inner;
        CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(32, 32, kCCTexture2DPixelFormat_RGB565);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(boundFramebuffer(), screen);
        EXPECT_TRUE(glIsFramebuffer(rt->fbo()));
    }
    // Kept for the next render texture of its size, until the director purges.
    director->purgeCachedData();
    EXPECT_EQ(liveFramebuffers(), before) << "the framebuffer is deleted with the node or by the purge";
}

// The storage of a freed render texture serves the next one of its size and
// format, cleared whole (a scissor box set by the caller included); one still
// shown elsewhere, or of another size, is not taken.
TEST_F(RenderTexture, FreedStorageServesTheNextOfItsSizeCleared) {
    // At scale 2 each 32-point texture is 64x64 pixels, so a raw read is 64*64*4 = 16384 bytes.
    prepare(2);
    GLuint keptFbo = 0, keptTexture = 0;
    CCSprite* stillShown = nullptr;
    GLuint shownTexture = 0;
    {
        NSAutoreleasePool inner;
        CCRenderTexture* freed = paintedCorners(32, 32);
        keptFbo = freed->fbo(), keptTexture = freed->texture()->name();
        CCRenderTexture* shown = paintedCorners(32, 32);
        // Keeping the sprite of "shown" alive past the pool means its texture is still in use when
        // the new render textures are made.
        stillShown = ns_retain(shown->sprite());
        shownTexture = shown->texture()->name();
    }
    // A one-pixel scissor box: reuse must clear the whole texture anyway, and must leave the
    // caller's scissor test enabled.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    CCRenderTexture* other = CCRenderTexture::renderTextureWithWidth(16, 32);
    CCRenderTexture* again = CCRenderTexture::renderTextureWithWidth(32, 32);
    CCRenderTexture* fresh = CCRenderTexture::renderTextureWithWidth(32, 32);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(other && again && fresh);

    EXPECT_NE(other->fbo(), keptFbo) << "another size";
    EXPECT_EQ(again->fbo(), keptFbo);
    EXPECT_EQ(again->texture()->name(), keptTexture);
    EXPECT_NE(fresh->texture()->name(), shownTexture) << "a texture still shown is never drawn over";
    auto raw = again->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(raw.has_value());
    ASSERT_EQ(raw->size(), size_t(64) * 64 * 4);
    for (uint8_t byte : *raw) ASSERT_EQ(byte, 0) << "nothing of the earlier picture shows";

    // The sprite shown elsewhere still shows its own picture.
    CCRenderTexture* look = CCRenderTexture::renderTextureWithWidth(32, 32);
    ASSERT_NE(look, nullptr);
    // At (16,16) the 32x32 picture sits centred on the 32x32 "look" texture. Raw pixel (32,32) of
    // the 64-pixel read is point (16,16), which is between red (y 0..8) and green (y 24..32), so
    // blue.
    stillShown->setPosition(CGPointMake(16, 16));
    look->begin();
    stillShown->visit();
    look->end();
    auto seen = look->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(seen.has_value());
    EXPECT_PRED3(near4, pixel(*seen, 64, 32, 32), (RGBA{0, 0, 255, 255}), 1) << show4(pixel(*seen, 64, 32, 32));
    stillShown->release();
}

// --- begin / end / clear

TEST_F(RenderTexture, BeginAndEndRedirectDrawingAndRestoreTheScreen) {
    prepare(1);
    GLint screen = boundFramebuffer();
    GLint viewportBefore[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewportBefore);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(40, 20);

    rt->begin();
    EXPECT_EQ(boundFramebuffer(), GLint(rt->fbo()));
    GLint inside[4] = {};
    glGetIntegerv(GL_VIEWPORT, inside);
    // The viewport is the content size in pixels (40x20), not the 64x32 power-of-two texture
    // behind it.
    EXPECT_EQ(inside[2], 40);
    EXPECT_EQ(inside[3], 20);
    rt->end();

    EXPECT_EQ(boundFramebuffer(), screen);
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewportBefore, viewportBefore + 4));
}

TEST_F(RenderTexture, ClearToTransparentKeepsTheGLClearColour) {
    prepare(1);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(8, 8);
    // Clearing to red first means an all-zero read can only come from the second, transparent
    // clear.
    rt->clear(1, 0, 0, 1);
    rt->clear(0, 0, 0, 0);

    auto raw = rt->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(raw.has_value());
    for (uint8_t byte : *raw) ASSERT_EQ(byte, 0) << "fully transparent";
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
}

// --- reading back

namespace {
struct ScaleCase {
    float scale;
    int projection;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "scale " << c.scale << ", projection " << c.projection; }
}  // namespace

class RenderTextureScaled : public RenderTexture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RenderTextureScaled, PictureIsUprightAtTheContentSize) {
    const float s = GetParam().scale;
    prepare(s, GetParam().projection);
    CCRenderTexture* rt = paintedCorners(64, 32);

    UIImage* image = rt->getUIImageFromBuffer();
    ASSERT_NE(image, nullptr);
    const CGImage& picture = image->CGImage();
    // Content pixels: 128x64 at scale 2, 64x32 at scale 1.
    const int w = int(64 * s), h = int(32 * s);
    ASSERT_EQ(int(picture.width), w);
    ASSERT_EQ(int(picture.height), h);
    EXPECT_EQ(image->scale(), s);
    EXPECT_EQ(image->size(), CGSizeMake(64, 32));
    EXPECT_EQ(image->imageOrientation(), UIImageOrientationUp);

    // Point coordinates, measured from the top, are turned into pixel indices, because the
    // picture's rows run top-down. at(60, 2) lands in green (x 48..64, the top 8 points). at(2,
    // 30) lands in red, 2 points above the bottom.
    auto at = [&](float x, float yFromTop) { return pixel(picture.pixels, w, int(x * s), int(yFromTop * s)); };
    EXPECT_PRED3(near4, at(60, 2), (RGBA{0, 255, 0, 255}), 2) << "green top right: " << show4(at(60, 2));
    EXPECT_PRED3(near4, at(2, 30), (RGBA{255, 0, 0, 255}), 2) << "red bottom left: " << show4(at(2, 30));
    EXPECT_PRED3(near4, at(2, 2), (RGBA{0, 0, 255, 255}), 2) << "blue elsewhere: " << show4(at(2, 2));
    EXPECT_PRED3(near4, at(17, 30), (RGBA{0, 0, 255, 255}), 2) << "red ends at 16 points";
    // At scale 1 this is pixel row 24 from the top, which is 7..8 points above the bottom, just
    // inside the 8-point-high red block.
    EXPECT_PRED3(near4, at(15.5f, 24.5f), (RGBA{255, 0, 0, 255}), 2) << "red starts 8 points above the bottom";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(RenderTextureScaled, RawRowsRunTopDownAtExactlyTheContentSize) {
    const float s = GetParam().scale;
    prepare(s, GetParam().projection);
    CCRenderTexture* rt = paintedCorners(64, 32);
    auto raw = rt->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(raw.has_value());
    const int w = int(64 * s), h = int(32 * s);
    // For example, at scale 2 this is 128*4*64 = 32768 bytes.
    ASSERT_EQ(raw->size(), size_t(w) * 4 * h);
    EXPECT_PRED3(near4, pixel(*raw, w, w - 1, 0), (RGBA{0, 255, 0, 255}), 2);
    EXPECT_PRED3(near4, pixel(*raw, w, 0, h - 1), (RGBA{255, 0, 0, 255}), 2);

    // A buffer handed in again, of the same size or larger and holding
    // anything, comes back as the same rows.
    for (size_t held : {raw->size(), raw->size() * 3}) {
        std::vector<uint8_t> reused(held, 0x5a);
        int rw = 0, rh = 0;
        ASSERT_TRUE(rt->readRawRows(reused, rw, rh));
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_TRUE(reused == *raw);
    }
}

class RenderTextureOnScreen : public RenderTexture, public ::testing::WithParamInterface<float> {};

TEST_P(RenderTextureOnScreen, SpriteShowsThePictureUpright) {
    const float s = GetParam();
    CCScene* scene = CCScene::node();
    // The first frame sets scale and projection before the render texture is created, as they
    // would be in a running app.
    drawFrame(scene, s);  // scale and projection as a frame sets them
    CCRenderTexture* rt = paintedCorners(64, 32);
    rt->setPosition(CGPointMake(100, 100));  // the sprite is centred on the node
    scene->addChild(rt);
    drawFrame(scene, s);

    // The 64x32 picture centred on (100,100) spans x 68..132 and y 84..116. Red is x 68..84, y
    // 84..92, and green is x 116..132, y 108..116. (60,100) lies left of x 68, outside the
    // picture.
    EXPECT_COLOUR(at(70, 86), spritefx::kRed);    // bottom left of the 64 x 32 picture around (100, 100)
    EXPECT_COLOUR(at(130, 114), spritefx::kGreen);
    EXPECT_COLOUR(at(100, 100), spritefx::kBlue);
    EXPECT_COLOUR(at(60, 100), spritefx::kBlack);
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderTextureScaled,
                         ::testing::Values(ScaleCase{1, kCCDirectorProjection2D},
                                           ScaleCase{2, kCCDirectorProjection2D},
                                           ScaleCase{1, kCCDirectorProjection3D},
                                           ScaleCase{2, kCCDirectorProjection3D}),
                         [](const auto& info) {
                             // Maps each parameter pair to a readable test name such as
                             // Scale2Perspective.
                             return std::string(info.param.scale == 1 ? "Scale1" : "Scale2") +
                                    (info.param.projection == kCCDirectorProjection2D ? "Ortho" : "Perspective");
                         });
INSTANTIATE_TEST_SUITE_P(Scales, RenderTextureOnScreen, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "Scale1" : "Scale2"; });

TEST_F(RenderTexture, PictureHasStraightAlphaAndRawDataKeepsWhatWasDrawn) {
    prepare(1);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(4, 4);
    // The cleared value is stored as is: 0.5 of 255 gives about 128 in both red and alpha.
    rt->clear(0.5f, 0, 0, 0.5f);  // half-transparent red, premultiplied

    auto raw = rt->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(raw.has_value());
    EXPECT_PRED3(near4, pixel(*raw, 4, 1, 1), (RGBA{128, 0, 0, 128}), 1) << show4(pixel(*raw, 4, 1, 1));

    UIImage* image = rt->getUIImageFromBuffer();
    ASSERT_NE(image, nullptr);
    // The picture divides by alpha (128/128*255 = 255) and reports that alpha as the last channel,
    // as kCGImageAlphaLast shows.
    EXPECT_PRED3(near4, pixel(image->CGImage().pixels, 4, 1, 1), (RGBA{255, 0, 0, 128}), 1);
    EXPECT_EQ(image->CGImage().alphaInfo, kCGImageAlphaLast);
}

// A new texture is transparent whatever the GL clear colour and scissor say.
TEST_F(RenderTexture, ANewTextureStartsTransparent) {
    prepare(2);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(32, 32);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.75f) << "the clear colour is left as it was";

    auto raw = rt->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(raw.has_value());
    // 32 points at scale 2 give a 64x64 texture, 16384 bytes in all.
    ASSERT_EQ(raw->size(), size_t(64) * 64 * 4);
    for (uint8_t byte : *raw) ASSERT_EQ(byte, 0) << "fully transparent";
}

// A part read back is that part of the whole picture, clipped to it.
TEST_F(RenderTexture, APartIsReadBackAsThatPartOfThePicture) {
    struct Case {
        const char* name;
        int x, y, w, h;  // asked, pixels from the top left
        int left, top, width, height;  // got
    };
    const Case cases[] = {
        {"inside", 10, 20, 30, 12, 10, 20, 30, 12},
        {"the top-right corner", 96, 0, 32, 16, 96, 0, 32, 16},
        {"past every edge", -5, -5, 200, 100, 0, 0, 128, 64},
        {"one pixel", 127, 63, 1, 1, 127, 63, 1, 1},
    };
    prepare(2);
    CCRenderTexture* rt = paintedCorners(64, 32);
    UIImage* whole = rt->getUIImageFromBuffer();
    ASSERT_NE(whole, nullptr);
    const CGImage& all = whole->CGImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIImage* part = rt->getUIImageFromBuffer(c.x, c.y, c.w, c.h);
        ASSERT_NE(part, nullptr);
        const CGImage& got = part->CGImage();
        ASSERT_EQ(int(got.width), c.width);
        ASSERT_EQ(int(got.height), c.height);
        EXPECT_EQ(part->scale(), whole->scale());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_PRED3(near4, pixel(got.pixels, c.width, x, y),
                             pixel(all.pixels, int(all.width), c.left + x, c.top + y), 0)
                    << x << "," << y;
    }
    // x 200 lies past the 128-pixel width, so nothing is left after clipping and the call returns
    // null.
    EXPECT_EQ(rt->getUIImageFromBuffer(200, 0, 10, 10), nullptr) << "wholly outside";
}

TEST_F(RenderTexture, OnlyRGBA8888CanBeReadBack) {
    prepare(1);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(8, 8, kCCTexture2DPixelFormat_RGB565);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(preconditionText([&] { rt->getUIImageFromBuffer(); }), "only RGBA8888 can be saved as image");
    EXPECT_EQ(preconditionText([&] { rt->getUIImageAsDataFromBuffer(kCCImageFormatPNG); }),
              "only RGBA8888 can be saved as image");
}

// --- encoded pictures and files

namespace {
struct EncodingCase {
    const char* name;
    int format;
    ns::ImageFileType type;
    int tolerance;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class RenderTextureEncoding : public RenderTexture, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(RenderTextureEncoding, SavedFileDecodesToThePicture) {
    const EncodingCase& k = GetParam();
    prepare(1);
    CCRenderTexture* rt = paintedCorners(64, 32);
    // The name has no extension, so the file format can only come from the format argument; the
    // sniff below checks that.
    const std::string name = std::string("shots/") + k.name;
    ASSERT_TRUE(rt->saveBuffer(name, k.format));

    const std::string path = (std::filesystem::path(ns::documentsPath()) / name).string();
    ASSERT_TRUE(std::filesystem::exists(path)) << "relative names go to the documents folder";
    // Asserts that no file with a ".part" suffix is left next to the saved one.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    CGImage decoded;
    std::string error;
    ASSERT_TRUE(ns::decodeImageFile(path, decoded, &error)) << error;
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(ns::sniffImageType(bytes.data(), bytes.size()), k.type);
    ASSERT_EQ(decoded.width, 64u);
    ASSERT_EQ(decoded.height, 32u);
    // Away from the edges, where JPEG blocks blur colours together.
    EXPECT_PRED3(near4, pixel(decoded.pixels, 64, 58, 2), (RGBA{0, 255, 0, 255}), k.tolerance);
    EXPECT_PRED3(near4, pixel(decoded.pixels, 64, 4, 28), (RGBA{255, 0, 0, 255}), k.tolerance);
    EXPECT_PRED3(near4, pixel(decoded.pixels, 64, 32, 12), (RGBA{0, 0, 255, 255}), k.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderTextureEncoding,
                         ::testing::Values(EncodingCase{"PNG", kCCImageFormatPNG, ns::ImageFileType::PNG, 0},
                                           EncodingCase{"JPEG", kCCImageFormatJPG, ns::ImageFileType::JPEG, 12},
                                           EncodingCase{"UnknownMeansJPEG", 7, ns::ImageFileType::JPEG, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTexture, SaveBufferWritesJPEGByDefaultAndReportsFailure) {
    prepare(1);
    CCRenderTexture* rt = paintedCorners(32, 32);
    const std::string absolute = pathOf("plain.jpg");
    ASSERT_TRUE(rt->saveBuffer(absolute));
    CGImage decoded;
    EXPECT_TRUE(ns::decodeImageFile(absolute, decoded));

    // A file where a folder should be.
    std::ofstream(pathOf("blocker")) << "x";
    EXPECT_FALSE(rt->saveBuffer(pathOf("blocker/inside.png"), kCCImageFormatPNG));
    EXPECT_FALSE(rt->saveBuffer(""));
}

TEST_F(RenderTexture, PNGKeepsTransparencyAndJPEGShowsItOverBlack) {
    prepare(1);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(16, 16);
    // Half-transparent green, premultiplied: the stored green and alpha are both about 128.
    rt->clear(0, 0.5f, 0, 0.5f);

    auto png = rt->getUIImageAsDataFromBuffer(kCCImageFormatPNG);
    ASSERT_TRUE(png.has_value());
    CGImage fromPNG;
    ASSERT_TRUE(ns::decodePNG(png->data(), png->size(), fromPNG));
    // PNG keeps straight alpha, so green is divided back up to 255 and alpha stays 128.
    EXPECT_PRED3(near4, pixel(fromPNG.pixels, 16, 8, 8), (RGBA{0, 255, 0, 128}), 1);

    auto jpeg = rt->getUIImageAsDataFromBuffer(kCCImageFormatJPG);
    ASSERT_TRUE(jpeg.has_value());
    CGImage fromJPEG;
    ASSERT_TRUE(ns::decodeJPEG(jpeg->data(), jpeg->size(), fromJPEG));
    // JPEG has no alpha, so the premultiplied green (128) shows as if over black, with alpha 255.
    // The tolerance of 6 allows for JPEG loss.
    EXPECT_PRED3(near4, pixel(fromJPEG.pixels, 16, 8, 8), (RGBA{0, 128, 0, 255}), 6);

    // The picture's own encodings agree.
    UIImage* image = rt->getUIImageFromBuffer();
    auto viaImage = UIImageJPEGRepresentation(image, 1.0f);
    ASSERT_TRUE(viaImage.has_value());
    CGImage fromImage;
    ASSERT_TRUE(ns::decodeJPEG(viaImage->data(), viaImage->size(), fromImage));
    EXPECT_PRED3(near4, pixel(fromImage.pixels, 16, 8, 8), (RGBA{0, 128, 0, 255}), 6);
    EXPECT_TRUE(UIImagePNGRepresentation(image).has_value());
    // A null image must give an empty optional, not encoded bytes.
    EXPECT_FALSE(UIImagePNGRepresentation(nullptr).has_value());
}
