/*
 * Tests the shared shader cache against a real OpenGL ES 2 context. The built-in programs must
 * link with fixed attribute indices and uniforms, and each must draw the colour its key implies
 * into a small framebuffer. Other tests cover addProgram replacing or clearing a key, purging
 * releasing and deleting programs, and programs being built on first use or by loadPendingShaders.
 * The fixture makes a context current, points the bundle path at the shader resources, and
 * captures every log line. It purges the cache before and after each test, so each test sees a
 * newly built cache.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "gl/EAGLContext.h"
#include "kazmath/kmGL.h"

namespace {
using Pixel = std::array<int, 4>;

// A small colour target to draw into and read back.
struct ShaderTarget {
    // The quad covers the whole 8x8 viewport, so centre() reads pixel (4, 4), well inside it.
    static constexpr int kSize = 8;
    GLuint fbo = 0, texture = 0;
    // Leaves the new framebuffer bound and the viewport set to it, so it must be built before the
    // clear and draw that are meant to land in it.
    ShaderTarget() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Storage is allocated uninitialised; the test clears it before drawing.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, kSize, kSize);
    }
    // Rebinds the default framebuffer first, so the deleted name is not left bound.
    ~ShaderTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    }
    // Reads from whatever framebuffer is bound, returning each channel as 0..255.
    Pixel centre() const {
        GLubyte px[4] = {};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2], px[3]};
    }
};

GLuint onePixelTexture(GLenum format, const std::vector<GLubyte>& texel) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // A one-byte GL_ALPHA texel would otherwise be read with the default 4-byte row alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format, 1, 1, 0, format, GL_UNSIGNED_BYTE, texel.data());
    // The default minifying filter needs mipmaps, which this texture lacks; without NEAREST it
    // would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

// Allows ±2 per channel for rounding in the normalised byte to float and back conversions, for
// example 128/255 × 255.
void expectNear(const Pixel& got, const Pixel& want) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(got[i], want[i], 2) << "channel " << i;
}
}  // namespace

class ShaderCache : public ::testing::Test {
protected:
    void SetUp() override {
        context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        ccGLStateResetVertexAttribs();
        ns::setBundlePath(ZC_TEST_DATA_DIR "/../../resources/shaders");
        // setLogSink returns the sink it replaces, which TearDown puts back; tests search the
        // captured lines.
        previousSink = ns::setLogSink([this](const std::string& line) { logs.push_back(line); });
        // Starts from an empty cache so programs built or replaced by an earlier test cannot leak
        // in.
        CCShaderCache::purgeSharedShaderCache();
    }
    void TearDown() override {
        CCShaderCache::purgeSharedShaderCache();
        ns::setLogSink(previousSink);
        ns::setBundlePath("");
        ccGLStateResetVertexAttribs();
        EAGLContext::setCurrentContext(nullptr);
    }

    // Declared first, so it is constructed before and destroyed after the other members.
    NSAutoreleasePool pool;
    EAGLContext* context = nullptr;
    ns::LogSink previousSink;
    std::vector<std::string> logs;
};

TEST_F(ShaderCache, BuiltInProgramsLinkWithTheFixedAttributeIndicesAndUniforms) {
    struct Expect {
        const char* key;
        GLint color, texCoord;  // attribute locations (-1: not in the program)
        bool sampler;
    };
    // Position is expected at 0 in every program; colour at 1 and texCoord at 2 wherever the
    // program has them.
    const Expect table[] = {
        {"ShaderPositionTextureColor", 1, 2, true},   {"ShaderPositionTextureColorAlphaTest", 1, 2, true},
        {"ShaderPositionColor", 1, -1, false},        {"ShaderPositionTexture", -1, 2, true},
        {"ShaderPositionTexture_uColor", -1, 2, true}, {"ShaderPositionTextureA8Color", 1, 2, true},
    };
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (const Expect& e : table) {
        SCOPED_TRACE(e.key);
        GLProgram* p = cache->programForKey(e.key);
        ASSERT_NE(p, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(p->program_, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << p->programLog();
        // After a successful link the program keeps no shader objects of its own.
        EXPECT_EQ(p->vertShader_, 0u);
        EXPECT_EQ(p->fragShader_, 0u);
        EXPECT_EQ(glGetAttribLocation(p->program_, "a_position"), 0);
        EXPECT_EQ(glGetAttribLocation(p->program_, "a_color"), e.color);
        EXPECT_EQ(glGetAttribLocation(p->program_, "a_texCoord"), e.texCoord);
        // Cached uniform locations must be found; -1 would mean the name was not active after
        // linking.
        EXPECT_GE(p->uniforms_[kCCUniformMVPMatrix], 0);
        if (e.sampler) {
            ASSERT_GE(p->uniforms_[kCCUniformSampler], 0);
            GLint unit = -1;
            // The sampler is preset to texture unit 0, so drawing only has to bind the texture.
            glGetUniformiv(p->program_, p->uniforms_[kCCUniformSampler], &unit);
            EXPECT_EQ(unit, 0);
        } else {
            EXPECT_EQ(p->uniforms_[kCCUniformSampler], -1);
        }
        // Only the _uColor program may expose u_color.
        EXPECT_EQ(glGetUniformLocation(p->program_, "u_color") >= 0, std::string(e.key) == "ShaderPositionTexture_uColor");
    }
    // A clean build writes no line containing ERROR.
    for (const std::string& line : logs) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

TEST_F(ShaderCache, ProgramsDrawWhatTheirKeysPromise) {
    struct Draw {
        const char* key;
        GLenum textureFormat;  // 0: no texture
        std::vector<GLubyte> texel;
        Pixel vertexColour;
        std::array<float, 4> uniformColour;
        Pixel expected;
    };
    // White, so a fragment the alpha test discards leaves a pixel that no passing draw here
    // produces.
    const Pixel clear = {255, 255, 255, 255};
    // Texture and vertex colour are multiplied: (255,128,0,255) × (255,255,255,128)/255 gives
    // (255,128,0,128); the A8 texel 128 takes red from the vertex colour and 128 as alpha.
    const Draw draws[] = {
        {"ShaderPositionColor", 0, {}, {255, 0, 0, 255}, {}, {255, 0, 0, 255}},
        {"ShaderPositionTextureColor", GL_RGBA, {255, 128, 0, 255}, {255, 255, 255, 128}, {}, {255, 128, 0, 128}},
        {"ShaderPositionTexture", GL_RGBA, {10, 20, 30, 255}, {0, 0, 0, 0}, {}, {10, 20, 30, 255}},
        {"ShaderPositionTexture_uColor", GL_RGBA, {255, 255, 255, 255}, {}, {0, 0, 1, 1}, {0, 0, 255, 255}},
        {"ShaderPositionTextureA8Color", GL_ALPHA, {128}, {255, 0, 0, 255}, {}, {255, 0, 0, 128}},
        {"ShaderPositionTextureColorAlphaTest", GL_RGBA, {0, 255, 0, 255}, {255, 255, 255, 255}, {}, {0, 255, 0, 255}},
        // Mostly transparent texels fail the alpha test and leave the target untouched.
        {"ShaderPositionTextureColorAlphaTest", GL_RGBA, {0, 255, 0, 64}, {255, 255, 255, 255}, {}, clear},
    };
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    // Identity projection and modelview make the MVP identity, so positions in -1..1 fill the
    // viewport.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    // Four corners as a triangle strip cover the viewport; texCoords span the whole one-texel
    // texture.
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.key);
        // A fresh target per row, so each draw starts from a cleared, unused framebuffer.
        ShaderTarget target;
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        GLProgram* p = cache->programForKey(d.key);
        ASSERT_NE(p, nullptr);
        // Rows with format 0 draw with texture name 0, which unbinds any texture.
        GLuint texture = d.textureFormat ? onePixelTexture(d.textureFormat, d.texel) : 0;
        // The same RGBA bytes for all four vertices; they are passed normalised, so 128 reaches
        // the shader as about 0.5.
        GLubyte colours[16];
        for (int v = 0; v < 4; v++)
            for (int c = 0; c < 4; c++) colours[v * 4 + c] = static_cast<GLubyte>(d.vertexColour[c]);

        // The order every drawing node follows.
        ccGLStateEnableServerFlags(0);
        // The program must be current before its MVP and u_color uniforms are set, because
        // glUniform writes to the current program.
        ccGLStateUseProgram(p->program_);
        ccGLStateSetMVPUniform(p);
        if (std::string(d.key) == "ShaderPositionTexture_uColor")
            glUniform4fv(glGetUniformLocation(p->program_, "u_color"), 1, d.uniformColour.data());
        ccGLStateBindTexture2D(texture);
        // Position, colour and texCoord arrays are enabled for every program; programs without a
        // given attribute ignore its array.
        ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        expectNear(target.centre(), d.expected);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Rows without a texture never created one, so only real names are deleted.
        if (texture) ccGLStateDeleteTexture(texture);
    }
}

TEST_F(ShaderCache, ProgramsAreFoundByKeyAndReplacedByAdding) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    EXPECT_EQ(cache, CCShaderCache::sharedShaderCache());
    EXPECT_EQ(cache->programForKey("NoSuchShader"), nullptr);

    GLProgram* builtIn = cache->programForKey(kCCShader_PositionColor);
    // Kept alive so its retain count can be read after the cache lets it go.
    builtIn->retain();
    auto* mine = new GLProgram();
    mine->initWithVertexShaderFilename(nullptr, nullptr);
    mine->link();
    cache->addProgram(mine, kCCShader_PositionColor);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), mine);
    // One reference from new and one taken by the cache.
    EXPECT_EQ(mine->retainCount(), 2u);
    EXPECT_EQ(builtIn->retainCount(), 1u);  // the cache let go of the one it replaced

    // Adding nullptr clears the key, so lookups return null and the cache drops its reference to
    // mine.
    cache->addProgram(nullptr, kCCShader_PositionColor);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), nullptr);
    EXPECT_EQ(mine->retainCount(), 1u);
    mine->release();
    builtIn->release();
}

TEST_F(ShaderCache, PurgingReleasesTheProgramsAndTheNextUseLoadsAgain) {
    GLProgram* before = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    before->retain();
    GLuint oldName = before->program_;
    CCShaderCache::purgeSharedShaderCache();
    // Only the test's own reference remains; releasing it frees the object and deletes the GL
    // program name.
    EXPECT_EQ(before->retainCount(), 1u);
    before->release();
    EXPECT_EQ(glIsProgram(oldName), GL_FALSE);

    // The next shared cache builds a new program for the same key.
    GLProgram* after = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->program_, 0u);
}

TEST_F(ShaderCache, PreconditionTexts) {
    // Makes the singleton exist, so constructing another must throw.
    CCShaderCache::sharedShaderCache();
    try {
        new CCShaderCache();
        ADD_FAILURE() << "no precondition failure";
    } catch (const ns::PreconditionFailure& failure) {
        EXPECT_EQ(failure.text, "Attempted to allocate a second instance of a singleton.");
    }
}

TEST_F(ShaderCache, MissingShaderFilesAreReportedNotFatal) {
    // An empty directory makes every shader read fail.
    ns::setBundlePath(::testing::TempDir() + "/no-shaders-here");
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    GLProgram* p = cache->programForKey(kCCShader_PositionTextureColor);
    // A failed build still yields a program object, only one that did not link.
    ASSERT_NE(p, nullptr);
    GLint linked = GL_TRUE;
    glGetProgramiv(p->program_, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE);
    bool readError = false, linkError = false;
    for (const std::string& line : logs) {
        readError |= line.find("Failed to read shader file") != std::string::npos &&
                     line.find("PositionTextureColor.vsh") != std::string::npos;
        linkError |= line.find("Failed to link program with shaders PositionTextureColor.vsh and "
                               "PositionTextureColor.fsh") != std::string::npos;
    }
    EXPECT_TRUE(readError);
    EXPECT_TRUE(linkError);
}

// Only what is asked for is compiled: a launch builds the programs of textures
// and sprites and those its first frame draws with; loadPendingShaders builds
// the rest later.
TEST_F(ShaderCache, BuiltInProgramsAreBuiltOnFirstUseAndThePendingOnesOnRequest) {
    // Counts log lines reporting a failed read of a file whose name contains the given text.
    auto readFailures = [this](const std::string& file) {
        int n = 0;
        for (const std::string& line : logs)
            n += line.find("Failed to read shader file") != std::string::npos && line.find(file) != std::string::npos;
        return n;
    };
    // Without shader files every build says so in the log.
    ns::setBundlePath(::testing::TempDir() + "/no-shaders-here");
    // Making the cache builds only the texture and sprite programs: one read failure each, two
    // .vsh failures in all.
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    EXPECT_EQ(readFailures("PositionTextureColor.vsh"), 1);
    EXPECT_EQ(readFailures("PositionTexture.vsh"), 1);
    EXPECT_EQ(readFailures(".vsh"), 2);

    // PositionColor is built on its first lookup, adding the third failure; the second lookup
    // reuses it.
    GLProgram* first = cache->programForKey(kCCShader_PositionColor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(readFailures("PositionColor.vsh"), 1);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), first);  // built once
    EXPECT_EQ(readFailures(".vsh"), 3);

    ns::setBundlePath(ZC_TEST_DATA_DIR "/../../resources/shaders");
    // With the real path restored, the remaining programs are built and link; PositionColor is not
    // read again, so the count stays 3.
    cache->loadPendingShaders();
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), first);  // not built again
    EXPECT_EQ(readFailures(".vsh"), 3);
    for (const char* key : {kCCShader_PositionTextureColorAlphaTest, kCCShader_PositionTexture_uColor,
                            kCCShader_PositionTextureA8Color}) {
        SCOPED_TRACE(key);
        GLProgram* p = cache->programForKey(key);
        ASSERT_NE(p, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(p->program_, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
}

// A built-in program taken out or put in by hand before its first use is never built over it.
TEST_F(ShaderCache, ProgramsSetByHandBeforeTheirFirstUseAreKept) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    // Clearing a key before its first use marks it as set, so loadPendingShaders leaves it empty.
    cache->addProgram(nullptr, kCCShader_PositionTexture);
    auto* mine = new GLProgram();
    mine->initWithVertexShaderFilename(nullptr, nullptr);
    mine->link();
    cache->addProgram(mine, kCCShader_PositionColor);
    // The cache's reference keeps mine alive after the test releases its own.
    mine->release();

    cache->loadPendingShaders();
    EXPECT_EQ(cache->programForKey(kCCShader_PositionTexture), nullptr);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), mine);
    // PositionTextureColor was built when the cache was made, so it is present.
    EXPECT_NE(cache->programForKey(kCCShader_PositionTextureColor), nullptr);
}
