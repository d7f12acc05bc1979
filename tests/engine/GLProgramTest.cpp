/*
 * Checks the shader program wrapper against a live OpenGL ES 2 context. Most tests build a
 * GLProgram from shader files and then check its GL names, its logs and what happens when it is
 * released. The fixture copies the engine's shader files into a temporary bundle folder, adds two
 * broken fragment shaders, points the bundle path at that folder and routes every log line into a
 * vector that tests can search. The order the tests use is init (compile and attach),
 * addAttribute, link, then updateUniforms. They show that link leaves no shader names behind, and
 * that releasing a program that still has them logs or raises an assertion.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <string>
#include <vector>

#include "CCGLProgram.h"
#include "TempDir.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "gl/EAGLContext.h"

namespace fs = std::filesystem;

namespace {
// ZC_TEST_DATA_DIR is a string macro; adjacent literals join into one path at compile time.
const std::string kShaderDir = ZC_TEST_DATA_DIR "/../../resources/shaders";

// True only when a single line holds every fragment in parts; fragments spread over different
// lines do not count. An empty lines vector always gives false.
bool anyLine(const std::vector<std::string>& lines, std::initializer_list<const char*> parts) {
    for (const std::string& line : lines) {
        bool all = true;
        for (const char* part : parts) all &= line.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}
}  // namespace

// A bundle folder of its own: the good shaders plus broken ones.
class GLProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every GL call below needs a current ES2 context, and the ASSERTs stop the test before
        // any of them if creating or binding it fails.
        context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        // overwrite_existing keeps the copy from failing if the folder already holds a file of
        // that name.
        for (const auto& entry : fs::directory_iterator(kShaderDir))
            fs::copy_file(entry.path(), bundle / entry.path().filename(), fs::copy_options::overwrite_existing);
        // The fragment shader reads an undeclared identifier, so it fails to compile.
        write("Broken.fsh", "precision lowp float;\nvoid main() { gl_FragColor = undefinedThing; }\n");
        // Compiles, but its varying has no match in the vertex shader, so linking fails.
        write("Unmatched.fsh", "precision lowp float;\nvarying vec3 v_nowhere;\nvoid main() { gl_FragColor = vec4(v_nowhere, 1.0); }\n");
        // The tests pass bare file names to initWithVertexShaderFilename, so the bundle path must
        // point at this folder before any program is made.
        ns::setBundlePath(bundle.string());
        // The sink captures this, so each test's log lines land in its own logs vector; the sink
        // it replaces is kept so TearDown can put it back.
        previousSink = ns::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, so later tests see the original sink, no bundle path and
        // no current context.
        ns::setLogSink(previousSink);
        ns::setBundlePath("");
        EAGLContext::setCurrentContext(nullptr);
    }
    void write(const char* name, const std::string& text) { std::ofstream(bundle / name) << text; }

    NSAutoreleasePool pool;
    EAGLContext* context = nullptr;
    // temp must be declared before bundle, because members are built in declaration order and
    // bundle's initializer reads temp.path().
    TempDir temp{"zc-glprogram"};
    fs::path bundle = temp.path();
    ns::LogSink previousSink;
    std::vector<std::string> logs;
};

TEST_F(GLProgramTest, BuildsInTheFixedOrderAndDropsItsShadersOnLink) {
    auto* p = new GLProgram();
    ASSERT_TRUE(p->initWithVertexShaderFilename("PositionTextureColor.vsh", "PositionTextureColor.fsh"));
    EXPECT_NE(p->program_, 0u);
    ASSERT_NE(p->vertShader_, 0u);
    ASSERT_NE(p->fragShader_, 0u);
    // The description must hold a hex address of at least eight digits, the program name and two
    // nonzero shader names.
    EXPECT_TRUE(std::regex_match(p->description(),
                                 std::regex("<GLProgram = [0-9A-F]{8,} \\| Program = [0-9]+, VertexShader = [1-9][0-9]*, "
                                            "FragmentShader = [1-9][0-9]*>")))
        << p->description();

    // Attributes are bound to fixed indices before link; the a_color check below expects index 1,
    // which only holds if the binding happens before linking.
    p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    EXPECT_TRUE(p->link());
    EXPECT_EQ(p->vertShader_, 0u);
    EXPECT_EQ(p->fragShader_, 0u);
    EXPECT_EQ(p->vertexShaderLog(), "");
    EXPECT_EQ(p->fragmentShaderLog(), "");

    // updateUniforms is expected to make the program current and to fill uniforms_ with valid
    // (non-negative) locations.
    p->updateUniforms();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), p->program_);
    EXPECT_EQ(glGetAttribLocation(p->program_, "a_color"), 1);
    EXPECT_GE(p->uniforms_[kCCUniformMVPMatrix], 0);
    EXPECT_GE(p->uniforms_[kCCUniformSampler], 0);
    // A build with no errors writes nothing to the log.
    EXPECT_TRUE(logs.empty());

    GLuint name = p->program_;
    // GL keeps a program that is in use alive after it is deleted, so it is unbound first;
    // otherwise glIsProgram would still answer true after release.
    ccGLStateUseProgram(0);
    p->release();
    EXPECT_EQ(glIsProgram(name), GL_FALSE);
}

TEST_F(GLProgramTest, ShaderThatFailsToCompileIsLoggedWithItsNameAndGLsLog) {
    auto* p = new GLProgram();
    // init still answers true when a shader fails to compile.
    EXPECT_TRUE(p->initWithVertexShaderFilename("PositionColor.vsh", "Broken.fsh"));
    // Kept and attached all the same; its log stays readable until link.
    ASSERT_NE(p->fragShader_, 0u);
    // The shader log is read before link, because link leaves the program without shader names to
    // query.
    std::string glLog = p->fragmentShaderLog();
    EXPECT_FALSE(glLog.empty());
    EXPECT_TRUE(anyLine(logs, {"engine: ERROR: Failed to compile shader", "Broken.fsh"}));
    // The logged error must include GL's own compile log as well as the file name.
    EXPECT_TRUE(anyLine(logs, {glLog.c_str()}));

    GLuint extra = 0;
    // Called directly, compileShader answers false but still leaves a shader name in extra, so the
    // caller must delete it.
    EXPECT_FALSE(p->compileShader(&extra, GL_FRAGMENT_SHADER, (bundle / "Broken.fsh").string()));
    EXPECT_NE(extra, 0u);
    glDeleteShader(extra);

    // Cleared so that the next check can only match lines written during link.
    logs.clear();
    // link answers true even when linking fails; the failure shows only in the log and in
    // programLog.
    EXPECT_TRUE(p->link());
    EXPECT_TRUE(anyLine(logs, {"engine: ERROR: Failed to link program with shaders PositionColor.vsh and Broken.fsh"}));
    EXPECT_FALSE(p->programLog().empty());
    p->release();
}

TEST_F(GLProgramTest, ProgramThatFailsToLinkIsLoggedWithItsShaderNames) {
    auto* p = new GLProgram();
    p->initWithVertexShaderFilename("PositionColor.vsh", "Unmatched.fsh");
    // Both shaders compile, so the mismatch of varyings only surfaces at link time.
    EXPECT_TRUE(logs.empty());  // both compile
    EXPECT_TRUE(p->link());
    // Starts at GL_TRUE so that a query that wrote nothing could not pass the check.
    GLint linked = GL_TRUE;
    glGetProgramiv(p->program_, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE);
    // A single line carries both shader names and GL's program log.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("Failed to link program with shaders PositionColor.vsh and Unmatched.fsh"), std::string::npos);
    EXPECT_NE(logs[0].find(p->programLog()), std::string::npos);
    p->release();
}

TEST_F(GLProgramTest, UnreadableShaderFileCreatesNoShader) {
    auto* p = new GLProgram();
    GLuint shader = 0;
    // For a file that cannot be read, no shader object is made and the out-parameter stays 0.
    EXPECT_FALSE(p->compileShader(&shader, GL_VERTEX_SHADER, (bundle / "Missing.vsh").string()));
    EXPECT_EQ(shader, 0u);
    EXPECT_TRUE(anyLine(logs, {"Failed to read shader file", "Missing.vsh"}));

    // A missing vertex file and a null fragment name still give true, with both shader names left
    // at 0 and nothing to read as a log.
    EXPECT_TRUE(p->initWithVertexShaderFilename("Missing.vsh", nullptr));
    EXPECT_EQ(p->vertShader_, 0u);
    EXPECT_EQ(p->fragShader_, 0u);
    EXPECT_EQ(p->vertexShaderLog(), "");
    // Linked before release so that the program holds no shaders when it is destroyed.
    p->link();
    p->release();
}

TEST_F(GLProgramTest, InfoLogOfAnObjectWithoutOneIsEmpty) {
    auto* p = new GLProgram();
    GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    // A fresh shader with no source has an empty info log; the helper takes the GL query and log
    // functions as arguments, here the shader pair.
    EXPECT_EQ(p->logForOpenGLObject(shader, glGetShaderiv, glGetShaderInfoLog), "");
    glDeleteShader(shader);
    p->release();
}

TEST_F(GLProgramTest, DestroyingAProgramThatStillHasShadersReportsIt) {
    auto* p = new GLProgram();
    p->initWithVertexShaderFilename("PositionColor.vsh", "PositionColor.fsh");
    GLuint vertex = p->vertShader_, fragment = p->fragShader_;
    // Released without link: the destructor logs exactly one line and still deletes both shaders.
    p->release();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "Vertex Shaders should have been already deleted");
    EXPECT_EQ(glIsShader(vertex), GL_FALSE);
    EXPECT_EQ(glIsShader(fragment), GL_FALSE);
}

TEST_F(GLProgramTest, DestroyingAProgramThatStillHasShadersFailsThePrecondition) {
    std::vector<std::string> texts;
    // The handler captures texts by reference, so it is swapped back out before texts goes out of
    // scope.
    auto previous = ns::setAssertionHandler([&](const char*, const char*, int, const std::string& t) { texts.push_back(t); });
    auto* p = new GLProgram();
    // With no fragment name only the vertex shader exists, and one precondition failure is still
    // expected when the program is destroyed.
    p->initWithVertexShaderFilename("PositionColor.vsh", nullptr);
    p->release();
    ns::setAssertionHandler(previous);
    EXPECT_EQ(texts, std::vector<std::string>{"Vertex Shaders should have been already deleted"});
}
