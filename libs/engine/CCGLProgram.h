#pragma once
// One GL program object built from a vertex and a fragment shader file of the
// bundle. Order of use: init, addAttribute for each attribute, link,
// updateUniforms; then the GL state helpers (ccGLStateCache.h) can use it.
//
// A shader that fails to compile or a program that fails to link is logged
// with the GL info log and the shader file names, so a broken shader does not
// go unnoticed as nodes that draw nothing.
#include <GLES2/gl2.h>
#include <string>

#include "foundation/NSObject.h"

// Fixed attribute indices of every program.
enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
    kCCVertexAttrib_MAX = 3,
};

// Slots of GLProgram::uniforms_.
enum {
    kCCUniformMVPMatrix = 0,
    kCCUniformSampler = 1,
    kCCUniform_MAX = 2,
};

inline constexpr const char* kCCAttributeNamePosition = "a_position";
inline constexpr const char* kCCAttributeNameColor = "a_color";
inline constexpr const char* kCCAttributeNameTexCoord = "a_texCoord";
inline constexpr const char* kCCUniformMVPMatrix_s = "u_MVPMatrix";
inline constexpr const char* kCCUniformSampler_s = "u_texture";
// Only in the "ShaderPositionTexture_uColor" program; its user looks it up.
inline constexpr const char* kCCUniformColor_s = "u_color";

// Keys of the built-in programs in the shader cache.
inline constexpr const char* kCCShader_PositionTextureColor = "ShaderPositionTextureColor";
inline constexpr const char* kCCShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
inline constexpr const char* kCCShader_PositionColor = "ShaderPositionColor";
inline constexpr const char* kCCShader_PositionTexture = "ShaderPositionTexture";
inline constexpr const char* kCCShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
inline constexpr const char* kCCShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";

typedef void(GL_APIENTRYP GLInfoFunction)(GLuint program, GLenum pname, GLint* params);
typedef void(GL_APIENTRYP GLLogFunction)(GLuint program, GLsizei bufsize, GLsizei* length, GLchar* infolog);

class GLProgram : public NSObject {
public:
    GLProgram() = default;
    // Either name may be null (no shader of that kind). Names are resource paths of the bundle.
    // Answers true even when a shader is missing or broken; that is logged.
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);

    // Binds the attribute to the index; only before link().
    void addAttribute(const char* attributeName, GLuint index);
    // Links and deletes the shaders. Answers true even when linking fails; that is logged.
    bool link();
    // Looks up the MVP and sampler uniforms and points the sampler at texture unit 0.
    void updateUniforms();
    void use();

    // Reads and compiles one shader file into *shader. False when the file cannot be read
    // (no shader is created) or the shader does not compile (it is kept and attached).
    bool compileShader(GLuint* shader, GLenum type, const std::string& file);

    // The GL info logs; "" when GL has none. Shader logs exist only until link().
    std::string vertexShaderLog() const;
    std::string fragmentShaderLog() const;
    std::string programLog() const;
    std::string logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc) const;

    // "<GLProgram = ADDRESS | Program = %i, VertexShader = %i, FragmentShader = %i>"
    std::string description() const override;

    GLuint program_ = 0;
    GLuint vertShader_ = 0;
    GLuint fragShader_ = 0;
    GLint uniforms_[kCCUniform_MAX] = {-1, -1};

protected:
    ~GLProgram() override;

private:
    std::string vertFilename_;
    std::string fragFilename_;
};
