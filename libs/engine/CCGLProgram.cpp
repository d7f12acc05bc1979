/*
 * Builds one GL program from two shader files of the bundle. initWithVertexShaderFilename reads,
 * compiles and attaches each shader. link links the program and deletes the shader objects.
 * updateUniforms caches the two uniform locations and points the sampler at unit 0. vertShader_
 * and fragShader_ carry the shader handles from init to link, and the destructor expects link to
 * have set them back to 0.
 */
#include "CCGLProgram.h"

#include <cstdlib>
#include <vector>

#include "Support/CCFileUtils.h"
#include "ccGLStateCache.h"
#include "ccMacros.h"

bool GLProgram::initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename) {
    program_ = glCreateProgram();
    // Starting from 0 means a null name, or a file that cannot be read, leaves the handle at 0, so
    // the attach steps below skip that shader.
    vertShader_ = fragShader_ = 0;

    if (vShaderFilename) {
        vertFilename_ = vShaderFilename;
        compileShader(&vertShader_, GL_VERTEX_SHADER, CCFileUtils::fullPathFromRelativePath(vertFilename_));
    }
    if (fShaderFilename) {
        fragFilename_ = fShaderFilename;
        compileShader(&fragShader_, GL_FRAGMENT_SHADER, CCFileUtils::fullPathFromRelativePath(fragFilename_));
    }
    if (vertShader_) glAttachShader(program_, vertShader_);
    if (fragShader_) glAttachShader(program_, fragShader_);
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const std::string& file) {
    unsigned char* bytes = nullptr;
    // An empty path counts as unreadable without calling the loader; a negative length from the
    // loader also means the file could not be read.
    long length = file.empty() ? -1 : ccLoadFileIntoMemory(file.c_str(), &bytes);
    if (length < 0) {
        CCLOG("engine: ERROR: Failed to read shader file %s", file.c_str());
        return false;
    }
    // The source is copied with an explicit length, so the loaded bytes need no terminating zero;
    // the loader's buffer is freed right after the copy.
    std::string source(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    std::free(bytes);

    *shader = glCreateShader(type);
    const GLchar* sources[] = {source.c_str()};
    // With a null lengths array, GL reads each source up to its terminating zero, which c_str
    // supplies.
    glShaderSource(*shader, 1, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        std::string log = logForOpenGLObject(*shader, glGetShaderiv, glGetShaderInfoLog);
        CCLOG("engine: ERROR: Failed to compile shader %s:\n%s", file.c_str(), log.c_str());
        return false;
    }
    return true;
}

void GLProgram::addAttribute(const char* attributeName, GLuint index) {
    // GL applies attribute bindings at the next glLinkProgram, so this call has no effect on a
    // program that is already linked.
    glBindAttribLocation(program_, index, attributeName);
}

bool GLProgram::link() {
    glLinkProgram(program_);

    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // Reported, not refused: callers go on as before and the program simply draws nothing.
        std::string log = programLog();
        CCLOG("engine: ERROR: Failed to link program with shaders %s and %s:\n%s",
              vertFilename_.empty() ? "(none)" : vertFilename_.c_str(),
              fragFilename_.empty() ? "(none)" : fragFilename_.c_str(), log.c_str());
    }

    // The shaders are deleted whether or not linking succeeded. Zeroing the handles makes the
    // shader-log accessors answer "" and spares the destructor its warning.
    if (vertShader_) glDeleteShader(vertShader_);
    if (fragShader_) glDeleteShader(fragShader_);
    vertShader_ = fragShader_ = 0;
    return true;
}

void GLProgram::updateUniforms() {
    uniforms_[kCCUniformMVPMatrix] = glGetUniformLocation(program_, kCCUniformMVPMatrix_s);
    uniforms_[kCCUniformSampler] = glGetUniformLocation(program_, kCCUniformSampler_s);
    // glUniform1i sets the uniform on the program currently in use, so use() must come first. A
    // location of -1, from a program without u_texture, is silently ignored by GL.
    use();
    glUniform1i(uniforms_[kCCUniformSampler], 0);
}

void GLProgram::use() { ccGLStateUseProgram(program_); }

std::string GLProgram::logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc) const {
    GLint logLength = 0;
    // The reported length includes the terminating zero, so a length below 1 means there is no
    // log. The count written excludes the zero and is clamped to the buffer. For example, a length
    // of 12 gives at most 11 characters.
    infoFunc(object, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength < 1) return {};
    std::vector<GLchar> buffer(static_cast<size_t>(logLength), 0);
    GLsizei written = 0;
    logFunc(object, logLength, &written, buffer.data());
    if (written < 0) written = 0;
    if (written > logLength) written = logLength;
    return std::string(buffer.data(), static_cast<size_t>(written));
}

std::string GLProgram::vertexShaderLog() const {
    if (!vertShader_) return {};
    return logForOpenGLObject(vertShader_, glGetShaderiv, glGetShaderInfoLog);
}

std::string GLProgram::fragmentShaderLog() const {
    if (!fragShader_) return {};
    return logForOpenGLObject(fragShader_, glGetShaderiv, glGetShaderInfoLog);
}

std::string GLProgram::programLog() const {
    if (!program_) return {};
    return logForOpenGLObject(program_, glGetProgramiv, glGetProgramInfoLog);
}

std::string GLProgram::description() const {
    return ns::format("<%s = %s | Program = %i, VertexShader = %i, FragmentShader = %i>", className().c_str(),
                      ns::hexAddress(this).c_str(), program_, vertShader_, fragShader_);
}

GLProgram::~GLProgram() {
    // Nonzero handles here mean link() never ran for this program.
    if (vertShader_ || fragShader_) {
        // A destructor must not let a throwing assertion handler escape; the text is logged instead.
        try {
            NSAssert(false, "Vertex Shaders should have been already deleted");
        } catch (const ns::PreconditionFailure& failure) {
            CCLOG("%s", failure.text.c_str());
        }
        if (vertShader_) glDeleteShader(vertShader_);
        if (fragShader_) glDeleteShader(fragShader_);
    }
    if (program_) ccGLStateDeleteProgram(program_);
}
