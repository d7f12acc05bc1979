#include "CCShaderCache.h"

#include "ccMacros.h"

namespace {
CCShaderCache* sharedShaderCache_ = nullptr;

struct BuiltInProgram {
    const char* key;
    const char* vertexFile;
    const char* fragmentFile;
    bool color;
    bool texCoords;
};

// Loading order; every program binds a_position.
constexpr BuiltInProgram kBuiltInPrograms[] = {
    {kCCShader_PositionTextureColor, "PositionTextureColor.vsh", "PositionTextureColor.fsh", true, true},
    {kCCShader_PositionTextureColorAlphaTest, "PositionTextureColor.vsh", "PositionTextureColorAlphaTest.fsh", true,
     true},
    {kCCShader_PositionColor, "PositionColor.vsh", "PositionColor.fsh", true, false},
    {kCCShader_PositionTexture, "PositionTexture.vsh", "PositionTexture.fsh", false, true},
    {kCCShader_PositionTexture_uColor, "PositionTexture_uColor.vsh", "PositionTexture_uColor.fsh", false, true},
    {kCCShader_PositionTextureA8Color, "PositionTextureA8Color.vsh", "PositionTextureA8Color.fsh", true, true},
};
}  // namespace

CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (!sharedShaderCache_) {
        auto* cache = new CCShaderCache();
        sharedShaderCache_ = cache;
        cache->init();
    }
    return sharedShaderCache_;
}

void CCShaderCache::purgeSharedShaderCache() {
    CCShaderCache* cache = sharedShaderCache_;
    sharedShaderCache_ = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCShaderCache::CCShaderCache() {
    NSAssert(sharedShaderCache_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    programs_.reserve(10);
}

bool CCShaderCache::init() {
    loadDefaultShaders();
    return true;
}

CCShaderCache::~CCShaderCache() {
    for (auto& [key, program] : programs_) program->release();
    programs_.clear();
    if (sharedShaderCache_ == this) sharedShaderCache_ = nullptr;
}

void CCShaderCache::loadDefaultShaders() {
    for (const BuiltInProgram& row : kBuiltInPrograms) {
        auto* p = new GLProgram();
        p->initWithVertexShaderFilename(row.vertexFile, row.fragmentFile);
        p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
        if (row.color) p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
        if (row.texCoords) p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
        p->link();
        p->updateUniforms();
        addProgram(p, row.key);
        p->release();
    }
}

GLProgram* CCShaderCache::programForKey(const std::string& key) const {
    auto it = programs_.find(key);
    return it == programs_.end() ? nullptr : it->second;
}

void CCShaderCache::addProgram(GLProgram* program, const std::string& key) {
    if (!program) {
        auto it = programs_.find(key);
        if (it != programs_.end()) {
            GLProgram* old = it->second;
            programs_.erase(it);
            old->release();
        }
        return;
    }
    GLProgram*& slot = programs_[key];
    ns_assign(slot, program);
}
