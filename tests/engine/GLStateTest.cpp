/*
 * Checks the GL state-cache helpers and kazmath's matrix stacks against a real ES2 context. The
 * vertex-attribute helper remembers which arrays it last enabled and only calls GL when a request
 * differs from that memory. The tests prove this by changing GL behind its back and then reading
 * the real state with glGet queries. Program use, blend function and texture binding, in contrast,
 * are shown to reach GL on every call. The MVP fixture loads the position-colour shader and checks
 * that the uploaded matrix is projection times model-view. Each fixture clears the attribute
 * memory at start and end, because that memory outlives a single test.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "gl/EAGLContext.h"
#include "kazmath/kmGL.h"

namespace {
// Reads GL's own state for one array, not the cache's memory.
bool arrayEnabled(GLuint index) {
    GLint on = GL_FALSE;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    return on == GL_TRUE;
}

// Packs arrays 0 to 2 into bits 0 to 2, so 7 means all three are on and 5 means only arrays 0 and
// 2.
unsigned enabledArrays() {
    unsigned flags = 0;
    for (GLuint i = 0; i < 3; i++) flags |= arrayEnabled(i) ? 1u << i : 0u;
    return flags;
}
}  // namespace

class GLState : public ::testing::Test {
protected:
    void SetUp() override {
        context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        // Without this, memory left by an earlier test could make the cache skip calls that this
        // fresh context needs.
        ccGLStateResetVertexAttribs();
    }
    void TearDown() override {
        ccGLStateResetVertexAttribs();
        // Frees the matrix stacks so the next test starts without pushed matrices.
        kmGLFreeAll();
        EAGLContext::setCurrentContext(nullptr);
    }

    NSAutoreleasePool pool;
    EAGLContext* context = nullptr;
};

TEST_F(GLState, VertexAttribArraysAreSwitchedOnlyWhenTheirRememberedStateDiffers) {
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(enabledArrays(), 7u);
    // Switched off behind the cache's back: asking for the same state again makes no GL call.
    glDisableVertexAttribArray(0);
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(enabledArrays(), 6u);

    glEnableVertexAttribArray(0);
    // From a remembered 7, only bits 1 and 2 differ, so arrays 1 and 2 are turned off; array 0 is
    // left alone and is on because GL re-enabled it just above, giving 1.
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_EQ(enabledArrays(), 1u);
    // This returns the remembered mask, not a GL query.
    EXPECT_EQ(ccGLStateEnabledVertexAttribs(), 1u);

    // From a remembered 1, only bit 2 differs, so array 2 is enabled and the read gives 5.
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    EXPECT_EQ(enabledArrays(), 5u);
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_None);
    EXPECT_EQ(enabledArrays(), 0u);
}

TEST_F(GLState, ResettingTheAttribMemoryMatchesAFreshContext) {
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    // Reset turns off the real arrays and also clears the memory, so the next request sets exactly
    // what it asks for.
    ccGLStateResetVertexAttribs();
    EXPECT_EQ(enabledArrays(), 0u);
    EXPECT_EQ(ccGLStateEnabledVertexAttribs(), 0u);
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Color);
    EXPECT_EQ(enabledArrays(), 2u);
}

TEST_F(GLState, ServerFlagsSwitchBlendingByTheBlendBitAlone) {
    // Only the blend bit decides: bit 0 alone does nothing. The 0xFF and 0xF7 cases differ in a
    // single bit, so they expect CC_GL_BLEND to be that bit.
    const std::pair<unsigned, bool> cases[] = {{0, false}, {CC_GL_BLEND, true}, {1, false}, {CC_GL_BLEND | 1, true},
                                               {0xFF, true}, {0xF7, false}};
    // The cases run in order, so the checks also cover switching from on to off and from off to
    // on.
    for (auto [flags, blending] : cases) {
        SCOPED_TRACE(flags);
        ccGLStateEnableServerFlags(flags);
        EXPECT_EQ(glIsEnabled(GL_BLEND), blending ? GL_TRUE : GL_FALSE);
    }
}

class GLStateMVP : public GLState {
protected:
    void SetUp() override {
        GLState::SetUp();
        // Purging first makes the cache load the program in this test's context rather than return
        // one kept by an earlier test.
        ns::setBundlePath(ZC_TEST_DATA_DIR "/../../resources/shaders");
        CCShaderCache::purgeSharedShaderCache();
        program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
        ASSERT_NE(program, nullptr);
        // The MVP upload goes to whichever program is current, so this one must be current first.
        ccGLStateUseProgram(program->program_);
    }
    void TearDown() override {
        // The cache is purged while the context is still current, before GLState::TearDown unbinds
        // it.
        CCShaderCache::purgeSharedShaderCache();
        ns::setBundlePath("");
        GLState::TearDown();
    }
    kmMat4 uploaded() const {
        kmMat4 m;
        // Reads the matrix back from GL as 16 floats in GL's column-major order.
        glGetUniformfv(program->program_, program->uniforms_[kCCUniformMVPMatrix], m.mat);
        return m;
    }
    GLProgram* program = nullptr;
};

TEST_F(GLStateMVP, ProgramBlendAndTextureGoToGLEveryTime) {
    GLuint linked = program->program_;
    GLuint texture = 0;
    glGenTextures(1, &texture);

    ccGLStateUseProgram(linked);
    ccGLStateSetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ccGLStateBindTexture2D(texture);
    // Changed behind the helpers' back; calling them again with the same values must restore it.
    glUseProgram(0);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, 0);
    ccGLStateUseProgram(linked);
    ccGLStateSetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ccGLStateBindTexture2D(texture);

    GLint value = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(static_cast<GLuint>(value), linked);
    // Checking the RGB source and the alpha destination covers both halves of what glBlendFunc
    // sets.
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), texture);

    ccGLStateDeleteTexture(texture);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    // A program that was never made current is deleted at once, so glIsProgram answers false right
    // away.
    GLuint doomed = glCreateProgram();
    ccGLStateDeleteProgram(doomed);
    EXPECT_EQ(glIsProgram(doomed), GL_FALSE);
}

TEST_F(GLStateMVP, IdentityStacksUploadTheIdentity) {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccGLStateSetMVPUniform(program);
    kmMat4 m = uploaded();
    EXPECT_TRUE(kmMat4IsIdentity(&m));
}

TEST_F(GLStateMVP, UploadIsProjectionTimesModelView) {
    // A 3D projection as the director sets it: perspective, then a look-at on the model-view stack.
    kmMat4 perspective, lookAt, expected;
    // A 60-degree field of view, aspect 320/480, near 0.5 and far 1500; the eye looks straight
    // down at the screen centre (160, 240).
    kmMat4PerspectiveProjection(&perspective, 60, 320.0f / 480.0f, 0.5f, 1500.0f);
    kmVec3 eye, centre, up;
    kmVec3Fill(&eye, 160, 240, 415.69f);
    kmVec3Fill(&centre, 160, 240, 0);
    kmVec3Fill(&up, 0, 1, 0);
    kmMat4LookAt(&lookAt, &eye, &centre, &up);
    kmMat4Multiply(&expected, &perspective, &lookAt);

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&perspective);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadMatrix(&lookAt);
    ccGLStateSetMVPUniform(program);
    kmMat4 m = uploaded();
    // The tolerance grows with each entry's size: 1e-4 for entries up to 1, and 1e-4 times the
    // magnitude for larger ones.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m.mat[i], expected.mat[i], 1e-4f * std::max(1.0f, std::abs(expected.mat[i]))) << i;

    // The other order differs for these matrices, so this shows the multiplication order too.
    kmMat4 reversed;
    kmMat4Multiply(&reversed, &lookAt, &perspective);
    EXPECT_FALSE(kmMat4AreEqual(&m, &reversed));
}

TEST_F(GLState, ResetFreesTheMatrixStacks) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLTranslatef(1, 2, 3);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    // Both stacks are left pushed, and the model-view top is translated, so reset has a
    // non-trivial state to undo.
    ccGLStateProjectionChanged();
    ccGLStateReset();
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION}) {
        kmMat4 top;
        kmGLGetMatrix(mode, &top);
        EXPECT_TRUE(kmMat4IsIdentity(&top));
        // After reset each stack's top is the identity and holds at most one matrix.
        EXPECT_LE(kmGLStackDepth(mode), 1u);
    }
}
