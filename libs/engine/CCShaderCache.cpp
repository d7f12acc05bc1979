/*
 * Keeps the built-in GL programs by key and builds each one from its row in kBuiltInPrograms. init
 * marks every row as pending and at once builds the two that textures and sprites are given. Any
 * other pending key is built by buildPending on its first programForKey. buildPending stores the
 * program through setProgram, which retains it, and drops the key from pending_, so a key is built
 * once unless loadDefaultShaders rebuilds them all. Public methods take mutex_, and buildPending
 * and setProgram expect it to be held. addProgram also erases the key from pending_, so a program
 * set or removed by hand is never overwritten by a lazy build.
 */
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
    // The static is cleared before the release, so the destructor finds nothing to reset and the
    // next sharedShaderCache() builds a fresh cache.
    CCShaderCache* cache = sharedShaderCache_;
    sharedShaderCache_ = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCShaderCache::CCShaderCache() {
    NSAssert(sharedShaderCache_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    // Buckets for at least ten entries (the six built-in rows plus a few added by hand), so early
    // inserts do not rehash.
    programs_.reserve(10);
}

// Compiling a program costs milliseconds of the launch: the programs every
// texture and sprite is given are built now, each other built-in one when it
// is first asked for (or by loadPendingShaders).
bool CCShaderCache::init() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every row is marked first because buildPending only builds a key that is still pending. It
    // then removes the key, so these two are never built again on lookup.
    for (const BuiltInProgram& row : kBuiltInPrograms) pending_.insert(row.key);
    for (const char* key : {kCCShader_PositionTexture, kCCShader_PositionTextureColor}) buildPending(key);
    return true;
}

CCShaderCache::~CCShaderCache() {
    // Each stored program holds the one retain that setProgram took for it.
    for (auto& [key, program] : programs_) program->release();
    programs_.clear();
    if (sharedShaderCache_ == this) sharedShaderCache_ = nullptr;
}

namespace {
// Returns the program with the reference from new; the caller releases it once setProgram has
// retained it. Attributes are added before link(), because GL applies bound attribute locations at
// link time.
GLProgram* buildProgram(const BuiltInProgram& row) {
    auto* p = new GLProgram();
    p->initWithVertexShaderFilename(row.vertexFile, row.fragmentFile);
    p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    if (row.color) p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    if (row.texCoords) p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    p->link();
    p->updateUniforms();
    return p;
}
}  // namespace

void CCShaderCache::loadDefaultShaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing pending_ first means no later lookup rebuilds over these. setProgram replaces and
    // releases any program already stored under each key.
    pending_.clear();
    for (const BuiltInProgram& row : kBuiltInPrograms) {
        GLProgram* p = buildProgram(row);
        setProgram(p, row.key);
        p->release();
    }
}

void CCShaderCache::loadPendingShaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const BuiltInProgram& row : kBuiltInPrograms) buildPending(row.key);
}

GLProgram* CCShaderCache::buildPending(const std::string& key) {
    // Builds nothing and returns null for a key that is not pending: one already built, one that
    // is not built-in, or one taken over by addProgram.
    auto waiting = pending_.find(key);
    if (waiting == pending_.end()) return nullptr;
    pending_.erase(waiting);
    for (const BuiltInProgram& row : kBuiltInPrograms) {
        if (key != row.key) continue;
        GLProgram* p = buildProgram(row);
        setProgram(p, row.key);
        p->release();
        return p;
    }
    return nullptr;
}

GLProgram* CCShaderCache::programForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = programs_.find(key);
    // A stored program wins. Otherwise a pending built-in is built now. For example, the first
    // programForKey(kCCShader_PositionColor) after init builds it, and the second finds it in
    // programs_.
    if (it != programs_.end()) return it->second;
    return buildPending(key);
}

void CCShaderCache::addProgram(GLProgram* program, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(key);  // a program put in (or taken out) by hand is never built over it
    setProgram(program, key);
}

void CCShaderCache::setProgram(GLProgram* program, const std::string& key) {
    if (!program) {
        auto it = programs_.find(key);
        if (it != programs_.end()) {
            GLProgram* old = it->second;
            programs_.erase(it);
            old->release();
        }
        return;
    }
    // A new key gets a null slot here, and ns_assign puts the program into that slot in place of
    // whatever it held.
    GLProgram*& slot = programs_[key];
    ns_assign(slot, program);
}
