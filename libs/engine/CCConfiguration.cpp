/*
 * Holds the process-wide configuration and fills it in. init decodes the OS version and calls
 * readGL, which takes the texture limits and extension flags from the current GL context. When no
 * context is current, readGL changes nothing and readFromGL_ stays false, so each later
 * sharedConfiguration() call tries again until a read succeeds. An optional extension string,
 * stored outside any instance, is used in place of GL's own on every later read.
 */
#include "CCConfiguration.h"

#include <cstdlib>
#include <utility>

#include "ccMacros.h"
#include "device/UIDevice.h"
#include "foundation/LogLevels.h"

namespace {
CCConfiguration* sharedConfiguration_ = nullptr;
// Lives outside the instance, so it survives purgeSharedConfiguration and applies to the next
// readGL.
std::optional<std::string> extensionsOverride;

// Leading integer of a version component ("3b" -> 3), 0 when there is none.
long componentValue(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }
}  // namespace

CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (!sharedConfiguration_) {
        auto* c = new CCConfiguration();
        sharedConfiguration_ = c;
        c->init();
    } else if (!sharedConfiguration_->readFromGL_) {
        sharedConfiguration_->readGL();
    }
    return sharedConfiguration_;
}

void CCConfiguration::purgeSharedConfiguration() {
    CCConfiguration* c = sharedConfiguration_;
    sharedConfiguration_ = nullptr;
    // Cleared before the release, so the destructor's own check has nothing to clear and no later
    // lookup returns the dying object.
    CC_SAFE_RELEASE(c);
}

void CCConfiguration::setGLExtensionsOverride(std::optional<std::string> extensions) {
    extensionsOverride = std::move(extensions);
}

uint32_t CCConfiguration::OSVersionFromString(const std::string& systemVersion) {
    // "6.1.3": 6 * 2^24 + 1 * 2^16 + 3 * 2^8 = 0x06010300. From the fifth component on, factor is
    // 0 and they add nothing; an empty string gives 0.
    uint32_t version = 0;
    uint32_t factor = 1u << 24;
    size_t start = 0;
    while (true) {
        size_t dot = systemVersion.find('.', start);
        std::string component = systemVersion.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        version += static_cast<uint32_t>(componentValue(component)) * factor;
        factor /= 256;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return version;
}

CCConfiguration::CCConfiguration() {
    NSAssert(sharedConfiguration_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

CCConfiguration::~CCConfiguration() {
    if (sharedConfiguration_ == this) sharedConfiguration_ = nullptr;
}

bool CCConfiguration::init() {
    OSVersion_ = OSVersionFromString(UIDevice::currentDevice().systemVersion());

    readGL();

    // A note on how the engine was built, not on anything the player can mend.
    ns::logDebugLine("");
    CCLOGDEBUG("engine: **** WARNING **** CC_ENABLE_GL_STATE_CACHE is disabled. To improve performance, enable it by "
               "editing ccConfig");
    ns::logDebugLine("");
    return true;
}

bool CCConfiguration::readGL() {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize <= 0) return false;  // no current context: GL has nothing to say yet
    maxTextureSize_ = maxSize;
    // Zeroed first so a failed query leaves 0 rather than an older value.
    maxTextureUnits_ = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxTextureUnits_);

    if (extensionsOverride) {
        glExtensions_ = *extensionsOverride;
    } else {
        const GLubyte* ext = glGetString(GL_EXTENSIONS);
        // A null string is treated as no extensions, so every check fails.
        glExtensions_ = ext ? reinterpret_cast<const char*>(ext) : "";
    }
    supportsPVRTC_ = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    // Set unconditionally, not read from the extension list.
    supportsNPOT_ = true;
    supportsBGRA8888_ =
        checkForGLExtension("GL_IMG_texture_format_BGRA8888") || checkForGLExtension("GL_APPLE_texture_format_BGRA8888");
    supportsDiscardFramebuffer_ = checkForGLExtension("GL_EXT_discard_framebuffer");
    // Set only after a full read, which ends the retries in sharedConfiguration().
    readFromGL_ = true;
    return true;
}

bool CCConfiguration::checkForGLExtension(const std::string& searchName) const {
    size_t start = 0;
    // Walks the blank-separated names. With "A B" and "B", "A" fails; start moves to 2, no blank
    // remains, and "B" matches. Using <= lets an empty last name be compared too.
    while (start <= glExtensions_.size()) {
        size_t blank = glExtensions_.find(' ', start);
        size_t end = blank == std::string::npos ? glExtensions_.size() : blank;
        // Compares the whole token, so "GL_EXT_x" does not match a token "GL_EXT_x_y".
        if (glExtensions_.compare(start, end - start, searchName) == 0) return true;
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return false;
}
