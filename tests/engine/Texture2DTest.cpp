/*
 * Exercises CCTexture2D against a live GL context: raw uploads and in-place replacement, the
 * format, premultiplication and packing chosen for pictures, power-of-two padding, size limits,
 * text bitmaps, deferred name deletion, bits per pixel, texture parameters and the description.
 * Each test makes textures with new or textureOf, reads their texels back from GL through
 * readTexels and texel, and releases them at the end. limit(npot, max) sets what the GL reports,
 * and setDefaultAlphaPixelFormat sets process-wide state; both are called before the loads they
 * affect. Broken preconditions surface as ns::PreconditionFailure, whose text is compared.
 */
#include <gtest/gtest.h>

#include <regex>

#include "CCGLProgram.h"
#include "CCTexture2D.h"
#include "TextureTestSupport.h"
#include "foundation/Assert.h"

using namespace texfx;

namespace {
using Texel = std::vector<uint8_t>;

// Builds a texture from a picture at iPhone resolution. On a failed init the object is released
// here and nullptr is returned, so callers release only a non-null result.
CCTexture2D* textureOf(const CGImage& image) {
    auto* t = new CCTexture2D();
    if (!t->initWithImage(&image, kCCResolutioniPhone)) {
        t->release();
        return nullptr;
    }
    return t;
}

// Reads back the whole texture on every call and picks one texel from it. Texel row 0 is the first
// uploaded row, as the padding test shows.
Texel readTexel(CCTexture2D* t, uint32_t x, uint32_t y) {
    return texel(readTexels(t->name(), t->pixelsWide(), t->pixelsHigh()), t->pixelsWide(), x, y);
}

class Texture2D : public GLTextureTest {};
}  // namespace

TEST_F(Texture2D, RawUploadKeepsSizesAndReadsBack) {
    // Four RGBA texels, row by row: red, green, blue, then white at half alpha. The 2x2 upload
    // with a 2x1 content size leaves only the top row as content.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    auto* t = new CCTexture2D();
    ASSERT_TRUE(t->initWithData(pixels, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CGSizeMake(2, 1)));
    EXPECT_NE(t->name(), 0u);
    EXPECT_EQ(t->pixelsWide(), 2u);
    EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(2, 1));
    // maxS and maxT are content size over texture size: 2/2 = 1.0 across and 1/2 = 0.5 down.
    EXPECT_FLOAT_EQ(t->maxS(), 1.0f);
    EXPECT_FLOAT_EQ(t->maxT(), 0.5f);
    // Raw data counts as not premultiplied and gets no resolution type, unlike pictures loaded
    // through initWithImage.
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    EXPECT_EQ(t->resolutionType(), kCCResolutionUnknown);
    EXPECT_EQ(t->shaderProgram(), CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    // Texel (1,1) is the last four bytes and (1,0) is bytes 4 to 7, so rows keep their upload
    // order.
    EXPECT_EQ(readTexel(t, 1, 1), (Texel{255, 255, 255, 128}));
    EXPECT_EQ(readTexel(t, 1, 0), (Texel{0, 255, 0, 255}));

    // The texture itself as the colour attachment reads back the uploaded bytes.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // glReadPixels with GL_RGBA and unsigned bytes gives 4 bytes per texel, 16 for the 2x2
    // texture.
    uint8_t back[16] = {};
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_TRUE(std::equal(std::begin(pixels), std::end(pixels), back));
    // The default framebuffer is restored and the object deleted before the release, so the
    // texture is not left attached to it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    t->release();
}

// A new picture goes into the same texture only where it fits it exactly.
TEST_F(Texture2D, ReplacedDataOverwritesOnlyATextureOfItsFormatAndSize) {
    // Red everywhere, while blue ends in a half-alpha texel, so a successful replace shows at
    // (1,1).
    const uint8_t red[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const uint8_t blue[] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 128};
    auto* t = new CCTexture2D();
    ASSERT_TRUE(t->initWithData(red, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CGSizeMake(2, 2)));
    // The GL name is kept to show that a replace never creates a new texture.
    const GLuint name = t->name();
    struct Case {
        const char* name;
        CCTexture2DPixelFormat format;
        uint32_t wide, high;
        bool replaced;
    } cases[] = {
        {"another size", kCCTexture2DPixelFormat_RGBA8888, 1, 4, false},
        {"another format", kCCTexture2DPixelFormat_RGBA4444, 2, 2, false},
        {"the same format and size", kCCTexture2DPixelFormat_RGBA8888, 2, 2, true},
    };
    // The cases run in order on one texture, so both refusals must leave the red upload in place
    // before the matching case finally overwrites it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t->replaceData(blue, c.format, c.wide, c.high), c.replaced);
        EXPECT_EQ(readTexel(t, 1, 1), c.replaced ? (Texel{0, 0, 255, 128}) : (Texel{255, 0, 0, 255}));
    }
    EXPECT_EQ(t->name(), name);
    // Null data is refused even when the format and size match.
    EXPECT_FALSE(t->replaceData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 2, 2));
    t->release();
}

TEST_F(Texture2D, FormatsWithoutRawUploadArePreconditionFailures) {
    // Format values for which initWithData has no raw upload. Each must throw before any GL name
    // is created, as the name check below confirms.
    for (int format : {0, 3, 5, 9, 10, 11}) {
        SCOPED_TRACE(format);
        auto* t = new CCTexture2D();
        uint8_t data[4] = {};
        try {
            t->initWithData(data, CCTexture2DPixelFormat(format), 1, 1, CGSizeMake(1, 1));
            ADD_FAILURE() << "no precondition failure";
        } catch (const ns::PreconditionFailure& e) {
            // These preconditions carry an empty message text.
            EXPECT_EQ(e.text, "");
        }
        EXPECT_EQ(t->name(), 0u);
        t->release();
    }
}

// The format a picture gets, whether it is premultiplied, and the texel that
// reaches the GL (premultiplied, then packed into 16 bits where asked).
TEST_F(Texture2D, PicturesChooseFormatPremultiplyAndPack) {
    // NPOT support is on and the largest side is 4096, so the 2x2 pictures are neither padded nor
    // refused.
    limit(true, 4096);
    // Premultiplying by alpha 128 scales each channel by 128/255: 200 becomes 100, 100 becomes 50
    // and 50 becomes 25.
    const std::vector<uint8_t> halfAlpha = {200, 100, 50, 128};
    const std::vector<uint8_t> opaque = {200, 100, 50, 255};
    // Each case pairs a picture and a default alpha format with the format that gets chosen,
    // whether alpha was premultiplied, and the texel GL gives back after widening to 8 bits.
    struct Case {
        const char* name;
        CGImage image;
        CCTexture2DPixelFormat defaultFormat;
        // Opaque 8-bit pictures take the default format. Opaque pictures below 8 bits per channel
        // get RGB565 even under an RGBA8888 default. An alpha-only mask gets A8 whatever the
        // default is.
        CCTexture2DPixelFormat format;
        // Only the pictures with alpha are premultiplied; the opaque and mask cases keep their
        // colours.
        bool premultiplied;
        // In 4444 the premultiplied 100, 50, 25, 128 keep their top 4 bits, 6, 3, 1 and 8, which
        // widen by ×17 to 102, 51, 17 and 136. In 565, 200 keeps 25 of 5 bits and widens to 206.
        // Alpha 128 sets the single 5551 alpha bit, which reads back as 255.
        Texel texel;
    } cases[] = {
        {"alpha, RGBA8888", solidImage(2, 2, halfAlpha), kCCTexture2DPixelFormat_RGBA8888,
         kCCTexture2DPixelFormat_RGBA8888, true, {100, 50, 25, 128}},
        {"alpha, RGBA4444", solidImage(2, 2, halfAlpha), kCCTexture2DPixelFormat_RGBA4444,
         kCCTexture2DPixelFormat_RGBA4444, true, {102, 51, 17, 136}},
        {"alpha, RGBA5551", solidImage(2, 2, halfAlpha), kCCTexture2DPixelFormat_RGBA5551,
         kCCTexture2DPixelFormat_RGBA5551, true, {99, 49, 24, 255}},
        {"opaque 8-bit takes the default", solidImage(2, 2, opaque, kCGImageAlphaNone),
         kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGBA8888, false, {200, 100, 50, 255}},
        {"opaque 8-bit, default 4444", solidImage(2, 2, opaque, kCGImageAlphaNone), kCCTexture2DPixelFormat_RGBA4444,
         kCCTexture2DPixelFormat_RGBA4444, false, {204, 102, 51, 255}},
        {"opaque below 8 bits: RGB565", solidImage(2, 2, opaque, kCGImageAlphaNone, 4),
         kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGB565, false, {206, 101, 49, 255}},
        {"mask: A8 whatever the default", solidImage(2, 2, {0, 0, 0, 77}, kCGImageAlphaOnly, 8, CGColorSpaceModel::None),
         kCCTexture2DPixelFormat_RGBA4444, kCCTexture2DPixelFormat_A8, false, {0, 0, 0, 77}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default is process-wide and is read during initWithImage, so it is set before each
        // load.
        CCTexture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
        CCTexture2D* t = textureOf(c.image);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixelFormat(), c.format);
        EXPECT_EQ(t->hasPremultipliedAlpha(), c.premultiplied);
        // Pictures keep the resolution that was passed to initWithImage.
        EXPECT_EQ(t->resolutionType(), kCCResolutioniPhone);
        // GL widens 4, 5 and 6 bits back to 8 by repeating bits or by rounding: allow 1.
        Texel got = readTexel(t, 1, 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.texel[i], 1) << "channel " << i;
        t->release();
    }
}

TEST_F(Texture2D, DefaultFormatWithoutImageConversionIsAPreconditionFailure) {
    // RGB888 as the default has no image conversion, so the load must throw "Invalid pixel
    // format".
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB888);
    CGImage image = solidImage(1, 1, {1, 2, 3, 4});
    auto* t = new CCTexture2D();
    try {
        t->initWithImage(&image, kCCResolutioniPhone);
        ADD_FAILURE() << "no precondition failure";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Invalid pixel format");
    }
    t->release();
}

TEST_F(Texture2D, WithoutNPOTSupportPicturesArePaddedToPowersOfTwo) {
    // Without NPOT support each side rounds up to a power of two: 100 to 128 and 60 to 64.
    limit(false, 2048);
    CGImage image = solidImage(100, 60, {10, 20, 30, 255}, kCGImageAlphaNone);
    // Byte 0 of each pixel in the first 100-pixel row is set high, which marks the picture's top
    // for the orientation check.
    for (uint32_t x = 0; x < 100; ++x) image.pixels[x * 4] = 250;  // the top row is red
    CCTexture2D* t = textureOf(image);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), 128u);
    EXPECT_EQ(t->pixelsHigh(), 64u);
    EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(100, 60));
    // The picture fills 100/128 = 0.78125 of the width and 60/64 = 0.9375 of the height.
    EXPECT_FLOAT_EQ(t->maxS(), 0.78125f);
    EXPECT_FLOAT_EQ(t->maxT(), 0.9375f);

    auto texels = readTexels(t->name(), 128, 64);
    EXPECT_EQ(texel(texels, 128, 0, 0), (Texel{250, 20, 30, 255})) << "texel row 0 is the picture's top";
    EXPECT_EQ(texel(texels, 128, 99, 59), (Texel{10, 20, 30, 255}));
    // The padding texels right of column 99 and below row 59 read as all zero, alpha included.
    EXPECT_EQ(texel(texels, 128, 100, 0), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texel(texels, 128, 0, 60), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texel(texels, 128, 127, 63), (Texel{0, 0, 0, 0}));
    t->release();
}

TEST_F(Texture2D, PicturesAboveTheMaximumTextureSizeGiveNil) {
    // Without NPOT a side is rounded up first: 1500 becomes 2048, which fits a 2048 maximum, while
    // 1025 becomes 2048, which exceeds 1024. With NPOT the side itself is compared, so 1024 loads
    // and 1025 does not.
    struct Case { bool npot; uint32_t max; uint32_t w, h; bool loads; uint32_t texW; } cases[] = {
        {false, 2048, 1500, 1500, true, 2048},
        {false, 1024, 1025, 1, false, 0},
        {true, 1024, 1024, 3, true, 1024},
        {true, 1024, 3, 1025, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " max " << c.max);
        limit(c.npot, c.max);
        // Captures the log for this iteration only, so the refusal message can be checked.
        LogCapture log;
        CCTexture2D* t = textureOf(solidImage(c.w, c.h, {1, 2, 3, 255}));
        EXPECT_EQ(t != nullptr, c.loads);
        if (t) {
            EXPECT_EQ(t->pixelsWide(), c.texW);
            t->release();
        } else {
            EXPECT_TRUE(log.contains("above the maximum"));
        }
    }
}

TEST_F(Texture2D, MissingOrInconsistentPicturesGiveNil) {
    // Cutting the buffer to 10 bytes leaves fewer than the 4x4x4 = 64 the sizes call for. Null,
    // short and default-constructed images must all fail and log "no picture".
    CGImage shortPixels = solidImage(4, 4, {1, 2, 3, 4});
    shortPixels.pixels.resize(10);
    CGImage empty;
    const CGImage* images[] = {nullptr, &shortPixels, &empty};
    for (const CGImage* image : images) {
        LogCapture log;
        auto* t = new CCTexture2D();
        EXPECT_FALSE(t->initWithImage(image, kCCResolutioniPhone));
        EXPECT_TRUE(log.contains("no picture"));
        t->release();
    }
}

TEST_F(Texture2D, TextBitmapsBecomeWhiteLA88TexturesOfPowerOfTwoSize) {
    limit(true, 1024);
    // A 3 x 2 coverage bitmap inside a wider row.
    const uint8_t coverage[] = {10, 20, 30, 99, 40, 50, 60, 99};
    auto* t = new CCTexture2D();
    // The texture size comes from the content size rounded up to powers of two, 100.7 to 128 and
    // 30.2 to 32, even though NPOT is supported.
    ASSERT_TRUE(t->initWithTextBitmap(coverage, 3, 2, 4, CGSizeMake(100.7f, 30.2f)));
    EXPECT_EQ(t->pixelsWide(), 128u);
    EXPECT_EQ(t->pixelsHigh(), 32u);
    EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(100.7f, 30.2f));
    EXPECT_EQ(t->pixelFormat(), kCCTexture2DPixelFormat_LA88);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    auto texels = readTexels(t->name(), 128, 32);
    // Coverage becomes alpha under white luminance: (0,0) takes 10, and (2,1), the third byte of
    // the second row, takes 60.
    EXPECT_EQ(texel(texels, 128, 0, 0), (Texel{255, 255, 255, 10}));
    EXPECT_EQ(texel(texels, 128, 2, 1), (Texel{255, 255, 255, 60}));
    EXPECT_EQ(texel(texels, 128, 3, 0), (Texel{255, 255, 255, 0}));
    bool allWhite = true;
    // Steps over the first byte of every 4-byte readback texel, padding included.
    for (size_t i = 0; i < texels.size(); i += 4) allWhite = allWhite && texels[i] == 255;
    EXPECT_TRUE(allWhite) << "every texel has luminance 255";
    t->release();

    // Every case must fail and log something: a zero or negative size, a 1500 width over the 512
    // limit, 600 which rounds up to 1024, and a 17x2 bitmap wider than the 16-wide texture a 10x10
    // size gives.
    struct Case { const char* name; CGSize size; uint32_t bw, bh; } bad[] = {
        {"empty", CGSizeMake(0, 10), 0, 0},
        {"negative", CGSizeMake(-5, 10), 0, 0},
        {"wider than the maximum", CGSizeMake(1500, 10), 0, 0},
        {"rounds up past the maximum", CGSizeMake(600, 10), 0, 0},
        {"bitmap larger than the texture", CGSizeMake(10, 10), 17, 2},
    };
    limit(true, 512);
    // Big enough for the 17x2 case; the other cases pass a zero bitmap width and height.
    uint8_t big[17 * 2] = {};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto* u = new CCTexture2D();
        EXPECT_FALSE(u->initWithTextBitmap(big, c.bw, c.bh, c.bw, c.size));
        EXPECT_FALSE(log.lines.empty());
        u->release();
    }
}

TEST_F(Texture2D, GLNameIsDeletedOnTheMainQueueAfterTheLastRelease) {
    CCTexture2D* t = textureOf(solidImage(2, 2, {1, 2, 3, 4}));
    ASSERT_NE(t, nullptr);
    GLuint name = t->name();
    // The last release only schedules the GL deletion, and the name stays valid until the main
    // queue runs.
    t->release();
    EXPECT_TRUE(glIsTexture(name)) << "not deleted from within the release";
    pumpMainQueue();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Texture2D, BitsPerPixelOfEveryFormat) {
    // Indexed by format value. Entry 0 is never checked because the loop starts at 1. Value 11
    // lies past the listed formats and throws with its number in the text.
    const uint32_t expected[] = {0, 32, 16, 24, 8, 8, 16, 16, 16, 4, 2};
    for (int f = 1; f <= 10; ++f) EXPECT_EQ(CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat(f)), expected[f]);
    try {
        CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat(11));
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "bitsPerPixelForFormat: 11, unrecognised pixel format");
    }
}

TEST_F(Texture2D, TexParametersAndMipmapsNeedPowerOfTwoSidesForWrapping) {
    CCTexture2D* npot = textureOf(solidImage(3, 2, {1, 2, 3, 4}));
    CCTexture2D* pot = textureOf(solidImage(4, 2, {1, 2, 3, 4}));
    ASSERT_TRUE(npot && pot);
    // Filters come first, then the S and T wrap modes. GL_REPEAT on S needs a power-of-two side,
    // which the 3-wide texture lacks.
    ccTexParams repeat = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE};
    try {
        npot->setTexParameters(&repeat);
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "GL_CLAMP_TO_EDGE should be used in NPOT textures");
    }
    try {
        // Mipmaps are refused for the 3x2 texture; the message is compared exactly as the code
        // spells it.
        npot->generateMipmap();
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Mimpap texture only works in POT textures");
    }
    pot->setTexParameters(&repeat);
    GLint wrap = 0;
    // Queries the bound texture, so this relies on setTexParameters leaving the 4x2 texture bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    // Alias parameters switch to nearest filtering, which the mag filter query confirms.
    pot->setAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &wrap);
    EXPECT_EQ(wrap, GL_NEAREST);
    pot->generateMipmap();
    // The 4x2 texture has power-of-two sides, so generating mipmaps raises no GL error.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    npot->release();
    pot->release();
}

TEST_F(Texture2D, ContentSizeInPointsAndDescription) {
    CCTexture2D* t = textureOf(solidImage(40, 20, {1, 2, 3, 4}));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->contentSize(), CGSizeMake(40, 20));
    // Content size in points is pixels divided by the global content scale factor, so 40x20
    // becomes 20x10 at 2.0.
    ccContentScaleFactor = 2.0f;
    EXPECT_EQ(t->contentSize(), CGSizeMake(20, 10));
    // The description gives the address in hex, the GL name, the pixel dimensions and maxS, maxT
    // to two places. 1.00 for both means the 40x20 picture was not padded.
    EXPECT_TRUE(std::regex_match(t->description(),
                                 std::regex("<CCTexture2D = [0-9A-F]{8,} \\| Name = [0-9]+ \\| Dimensions = 40x20 \\| "
                                            "Coordinates = \\(1\\.00, 1\\.00\\)>")))
        << t->description();
    t->release();
}
