// Particle property lists, written at run time in both formats: every key read
// (as numbers or numeric strings), both modes, pictures by file name or
// embedded as base64 of gzip or zlib PNG and JPEG files, and what is refused,
// capped or replaced, with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCParticleConfig.h"
#include "ParticleTestSupport.h"
#include "TempDir.h"
#include "TextureTestSupport.h"
#include "image/ImageEncoder.h"

using namespace particlefx;
using namespace spritefx;

namespace {

std::vector<uint8_t> pictureFile(bool png) {
    // 8 x 4, half transparent in the PNG so that its texture is premultiplied.
    std::vector<uint8_t> rgba(8 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 250;
        rgba[i + 1] = 120;
        rgba[i + 2] = 10;
        rgba[i + 3] = 128;
    }
    std::vector<uint8_t> out;
    // JPEG has no alpha channel, so only the PNG keeps the 128 alpha. The later tests rely on that
    // difference for the choice of blend function.
    bool made = png ? ns::encodePNG(8, 4, rgba.data(), out) : ns::encodeJPEG(8, 4, rgba.data(), 0.9f, out);
    EXPECT_TRUE(made);
    return out;
}

std::string embedded(const std::vector<uint8_t>& file, bool gzip) {
    // Gives the text form of textureImageData used here: base64 of either a gzip or a zlib stream
    // of the whole picture file.
    return base64Encode(gzip ? texfx::gzipCompress(file) : texfx::zlibCompress(file));
}

// Every number of the dictionary written as its text instead.
PlistValue numbersAsText(const PlistValue& d) {
    PlistValue out;
    // Only top-level entries are converted. Other values, nested dictionaries among them, are
    // copied unchanged.
    for (const auto& [key, value] : d.asDict()) out.set(key, value.isNumber() ? PlistValue(value.asString()) : value);
    return out;
}

class ParticleFileTest : public SpriteGLTest {
protected:
    std::string write(const PlistValue& d, PlistValue::Format format, const std::string& name) {
        // The same file name across cases overwrites the previous file in the temp directory.
        std::string path = files.at(name);
        EXPECT_TRUE(d.writeFile(path, format));
        return path;
    }

    // The dictionary with an embedded picture under a name the bundle does not hold.
    PlistValue withPicture(PlistValue d, const std::string& key, bool png = true, bool gzip = true) {
        // The texture is cached under the textureFileName, so callers pass a distinct key for each
        // case. That keeps a texture cached by an earlier case from standing in for the picture
        // being decoded.
        d.set("textureFileName", key);
        d.set("textureImageData", embedded(pictureFile(png), gzip));
        return d;
    }

    TempDir files{"zc-particles"};
};

TEST_F(ParticleFileTest, EveryKeyIsReadInEitherFormat) {
    struct Case {
        const char* name;
        PlistValue::Format format;
        bool asText;
    };
    const Case cases[] = {{"xml", PlistValue::Format::XML, false},
                          {"binary", PlistValue::Format::Binary, false},
                          {"xml with numbers as text", PlistValue::Format::XML, true},
                          {"binary with numbers as text", PlistValue::Format::Binary, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue d = withPicture(gravityDictionary(), std::string("keys-") + c.name);
        // Numbers written as text must read back the same, so the expectations below are shared by
        // all four cases.
        if (c.asText) d = numbersAsText(d);
        CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithFile(write(d, c.format, "keys.plist"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->totalParticles(), 40u);
        EXPECT_FLOAT_EQ(s->angle(), 90);
        EXPECT_FLOAT_EQ(s->angleVar(), 10);
        // A duration of -1 and an end size of -1 are expected to pass through unchanged rather
        // than be refused.
        EXPECT_FLOAT_EQ(s->duration(), -1);
        EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE}));
        EXPECT_EQ(s->startColor(), (ccColor4F{1, 0.5f, 0.25f, 1}));
        EXPECT_EQ(s->startColorVar(), (ccColor4F{0.1f, 0, 0, 0}));
        EXPECT_EQ(s->endColor(), (ccColor4F{0.2f, 0, 0, 0}));
        EXPECT_EQ(s->endColorVar(), (ccColor4F{0, 0, 0.3f, 0}));
        EXPECT_FLOAT_EQ(s->startSize(), 12);
        EXPECT_FLOAT_EQ(s->startSizeVar(), 2);
        EXPECT_FLOAT_EQ(s->endSize(), -1);
        EXPECT_FLOAT_EQ(s->endSizeVar(), 1);
        // The source position places the node; the emission point itself stays at its origin.
        EXPECT_EQ(s->position(), (CGPoint{160, 240}));
        EXPECT_EQ(s->sourcePosition(), (CGPoint{0, 0}));
        EXPECT_EQ(s->posVar(), (CGPoint{7, 3}));
        EXPECT_FLOAT_EQ(s->startSpin(), 15);
        EXPECT_FLOAT_EQ(s->startSpinVar(), 5);
        EXPECT_FLOAT_EQ(s->endSpin(), 45);
        EXPECT_FLOAT_EQ(s->endSpinVar(), 6);
        EXPECT_EQ(s->emitterMode(), kCCParticleModeGravity);
        EXPECT_EQ(s->gravity(), (CGPoint{1.5f, -9}));
        EXPECT_FLOAT_EQ(s->speed(), 80);
        EXPECT_FLOAT_EQ(s->speedVar(), 8);
        EXPECT_FLOAT_EQ(s->radialAccel(), -3);
        EXPECT_FLOAT_EQ(s->radialAccelVar(), 0.5f);
        EXPECT_FLOAT_EQ(s->tangentialAccel(), 4);
        EXPECT_FLOAT_EQ(s->tangentialAccelVar(), 0.25f);
        EXPECT_FLOAT_EQ(s->life(), 2);
        EXPECT_FLOAT_EQ(s->lifeVar(), 0.5f);
        EXPECT_FLOAT_EQ(s->emissionRate(), 20);
        EXPECT_TRUE(s->active());
    }
}

TEST_F(ParticleFileTest, RadiusModeKeys) {
    PlistValue d = withPicture(gravityDictionary(), "radius");
    // emitterType 1 selects radius mode. maxRadius and its variance feed the start radius, and
    // minRadius feeds the end radius. With no key for it, endRadiusVar reads as 0.
    d.set("emitterType", 1);
    d.set("maxRadius", 50.0);
    d.set("maxRadiusVariance", 5.0);
    d.set("minRadius", 10.0);
    d.set("rotatePerSecond", 30.0);
    d.set("rotatePerSecondVariance", 3.0);
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithFile(write(d, PlistValue::Format::XML, "r.plist"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->emitterMode(), kCCParticleModeRadius);
    EXPECT_FLOAT_EQ(s->startRadius(), 50);
    EXPECT_FLOAT_EQ(s->startRadiusVar(), 5);
    EXPECT_FLOAT_EQ(s->endRadius(), 10);
    EXPECT_FLOAT_EQ(s->endRadiusVar(), 0);
    EXPECT_FLOAT_EQ(s->rotatePerSecond(), 30);
    EXPECT_FLOAT_EQ(s->rotatePerSecondVar(), 3);
}

TEST_F(ParticleFileTest, EmbeddedPicturesOfEveryKind) {
    int n = 0;
    // Covers 2 formats, 2 compressions and 2 picture kinds, 8 loads in all. n keeps every key, and
    // so every cache entry, distinct.
    for (auto format : {PlistValue::Format::XML, PlistValue::Format::Binary})
        for (bool gzip : {true, false})
            for (bool png : {true, false}) {
                std::string key = "embedded-" + std::to_string(n++) + (png ? ".png" : ".jpg");
                SCOPED_TRACE(key + (gzip ? " gzip" : " zlib") +
                             (format == PlistValue::Format::XML ? " xml" : " binary"));
                PlistValue d = withPicture(gravityDictionary(), key, png, gzip);
                // In standard OpenGL values, 1 and 771 are GL_ONE and GL_ONE_MINUS_SRC_ALPHA, so
                // this sets the premultiplied default explicitly.
                d.set("blendFuncSource", 1);
                d.set("blendFuncDestination", 771);
                CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithFile(write(d, format, key + ".plist"));
                ASSERT_NE(s, nullptr);
                ASSERT_NE(s->texture(), nullptr);
                EXPECT_EQ(s->texture()->contentSizeInPixels(), CGSizeMake(8, 4));
                // Cached under the file name the dictionary gives.
                EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(key), s->texture());
                // A picture without alpha turns the default blend into the straight-alpha one.
                EXPECT_EQ(s->blendFunc(), png ? (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA})
                                              : (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
            }
}

TEST_F(ParticleFileTest, APictureFileNamedByTheDictionaryIsPreferred) {
    std::string picture = files.at("spark.png");
    {
        std::vector<uint8_t> bytes = pictureFile(true);
        // The picture is written to disk under the path the dictionary names. The unreadable
        // textureImageData beside it must then be ignored.
        files.write("spark.png", std::string(bytes.begin(), bytes.end()));
    }
    PlistValue d = gravityDictionary();
    d.set("textureFileName", picture);
    d.set("textureImageData", "this is not looked at");
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithFile(write(d, PlistValue::Format::XML, "f.plist"));
    ASSERT_NE(s, nullptr);
    // addImage of the same path hands back the texture the system already loaded, through the
    // cache.
    EXPECT_EQ(s->texture(), CCTextureCache::sharedTextureCache()->addImage(picture));
}

TEST_F(ParticleFileTest, RefusedFiles) {
    auto gzipOf = [](const std::vector<uint8_t>& raw) { return base64Encode(texfx::gzipCompress(raw)); };
    struct Case {
        const char* name;
        std::function<void(PlistValue&)> change;
        const char* text;
    };
    // Each case spoils one part of an otherwise valid dictionary. The expected text shows at which
    // stage the load stops: mode, presence, base64, decompression or image decoding.
    const Case cases[] = {
        {"emitter type 2", [](PlistValue& d) { d.set("emitterType", 2); }, "Invalid emitterType in config file"},
        {"no picture at all", [](PlistValue& d) { d.remove("textureImageData"); },
         "CCParticleSystem: Couldn't load texture"},
        {"not base64", [](PlistValue& d) { d.set("textureImageData", "!!!! ????"); },
         "CCParticleSystem: error decoding textureImageData"},
        {"not compressed", [](PlistValue& d) { d.set("textureImageData", base64Encode(pictureFile(true))); },
         "CCParticleSystem: error ungzipping textureImageData"},
        // 65 MiB of zeros in about 64 KiB: past what any inflate of the engine hands out.
        {"inflates past the cap",
         [&](PlistValue& d) { d.set("textureImageData", gzipOf(std::vector<uint8_t>(65u << 20, 0))); },
         "CCParticleSystem: error ungzipping textureImageData"},
        {"not a picture", [&](PlistValue& d) { d.set("textureImageData", gzipOf(std::vector<uint8_t>(300, 'x'))); },
         "CCParticleSystem: error loading the texture"},
        {"truncated picture",
         [&](PlistValue& d) {
             std::vector<uint8_t> png = pictureFile(true);
             png.resize(png.size() / 2);
             d.set("textureImageData", gzipOf(png));
         },
         "CCParticleSystem: error loading the texture"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue d = withPicture(gravityDictionary(), "refused-" + std::to_string(n++));
        c.change(d);
        std::string path = write(d, PlistValue::Format::Binary, "refused.plist");
        LogCapture log;
        CCParticleSystemQuad* s = nullptr;
        // A refused file must report its text and return nullptr. LogCapture collects what the
        // load writes to the log for the length of each iteration.
        EXPECT_EQ(preconditionTextOrEmpty([&] { s = CCParticleSystemQuad::particleWithFile(path); }), c.text);
        EXPECT_EQ(s, nullptr);
    }
    // A plist path that was never written is refused before any dictionary key is read.
    EXPECT_EQ(preconditionTextOrEmpty([&] { CCParticleSystemQuad::particleWithFile(files.at("missing.plist")); }),
              "Particles: file not found");
}

TEST_F(ParticleFileTest, PoolSizesOutOfRangeAreCappedWithALogLine) {
    struct Case {
        PlistValue maxParticles;
        uint32_t pool;
        const char* logged;  // nullptr: nothing
    };
    // 16384 is the limit that the log lines name. Values above it are capped to it, "4000000000"
    // is read as a number from text, and a negative value is raised to 0, each with one log line.
    const Case cases[] = {
        {40, 40, nullptr},
        {int64_t(kCCParticleSystemMaxParticles), kCCParticleSystemMaxParticles, nullptr},
        {int64_t(kCCParticleSystemMaxParticles) + 1, kCCParticleSystemMaxParticles,
         "engine: CCParticleSystem: maxParticles 16385 is out of range; using 16384"},
        {"4000000000", kCCParticleSystemMaxParticles,
         "engine: CCParticleSystem: maxParticles 4000000000 is out of range; using 16384"},
        {-5, 0, "engine: CCParticleSystem: maxParticles -5 is out of range; using 0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxParticles.asString());
        PlistValue d = withPicture(gravityDictionary(), "pool-" + std::to_string(n++));
        d.set("maxParticles", c.maxParticles);
        LogCapture log;
        CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithFile(write(d, PlistValue::Format::XML, "p.plist"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->totalParticles(), c.pool);
        if (c.logged)
            EXPECT_TRUE(log.has(c.logged));
        else
            EXPECT_FALSE(log.contains("out of range"));
        s->update(1);  // an empty pool emits nothing and draws nothing
        EXPECT_LE(s->particleCount(), c.pool);
    }
}

TEST_F(ParticleFileTest, UnknownBlendFactorsGiveTheDefaultBlendWithALogLine) {
    struct Case {
        int64_t source, destination;
        ccBlendFunc expected;
        bool refused;
    };
    // Known factors pass through, including GL_SRC_ALPHA_SATURATE as a source. Refused pairs fall
    // back to GL_ONE, GL_ONE_MINUS_SRC_ALPHA. GL_ONE + 2^32 would become GL_ONE if cut to 32 bits,
    // yet it is refused, so the whole 64-bit value is checked.
    const Case cases[] = {
        {GL_SRC_ALPHA, GL_ONE, {GL_SRC_ALPHA, GL_ONE}, false},
        {GL_DST_COLOR, GL_ZERO, {GL_DST_COLOR, GL_ZERO}, false},
        {GL_SRC_ALPHA_SATURATE, GL_ONE, {GL_SRC_ALPHA_SATURATE, GL_ONE}, false},
        // Saturation is a source factor only.
        {GL_ONE, GL_SRC_ALPHA_SATURATE, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true},
        {12345, GL_ONE, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true},
        {GL_ONE, -771, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true},
        {int64_t(GL_ONE) + (int64_t(1) << 32), GL_ONE, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + ", " + std::to_string(c.destination));
        PlistValue d = withPicture(gravityDictionary(), "blend-" + std::to_string(n++));
        d.set("blendFuncSource", c.source);
        d.set("blendFuncDestination", c.destination);
        LogCapture log;
        CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithFile(write(d, PlistValue::Format::XML, "b.plist"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->blendFunc(), c.expected);
        EXPECT_EQ(log.contains("unknown blend function"), c.refused);
    }
}

}  // namespace
