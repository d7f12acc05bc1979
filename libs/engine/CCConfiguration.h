#pragma once
// What the GL implementation and the operating system offer, read once when
// the shared instance is made. Made while no GL context is current, it reads
// GL's part again on a later use from a thread whose context is current, so a
// too-early first use cannot leave every texture refused for a limit of 0.
#include <GLES2/gl2.h>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSObject.h"

class CCConfiguration : public NSObject {
public:
    static CCConfiguration* sharedConfiguration();
    // Releases the shared instance so the next use reads the device again (tests, context changes).
    static void purgeSharedConfiguration();
    // Replaces GL's extension string for configurations made from now on; nullopt returns to GL's.
    static void setGLExtensionsOverride(std::optional<std::string> extensions);
    // "6.1.3" -> 0x06010300: one byte per component, major version in the top byte.
    static uint32_t OSVersionFromString(const std::string& systemVersion);

    // A second instance while the shared one exists is a precondition failure.
    CCConfiguration();
    bool init();

    // Whether the name is one of the blank-separated extension names (whole names only).
    bool checkForGLExtension(const std::string& searchName) const;

    GLint maxTextureSize() const { return maxTextureSize_; }
    GLint maxTextureUnits() const { return maxTextureUnits_; }
    bool supportsPVRTC() const { return supportsPVRTC_; }
    bool supportsNPOT() const { return supportsNPOT_; }
    bool supportsBGRA8888() const { return supportsBGRA8888_; }
    bool supportsDiscardFramebuffer() const { return supportsDiscardFramebuffer_; }
    uint32_t OSVersion() const { return OSVersion_; }

protected:
    ~CCConfiguration() override;

private:
    GLint maxTextureSize_ = 0;
    bool supportsPVRTC_ = false;
    bool supportsNPOT_ = false;
    bool supportsBGRA8888_ = false;
    bool supportsDiscardFramebuffer_ = false;
    uint32_t OSVersion_ = 0;
    GLint maxTextureUnits_ = 0;
    std::string glExtensions_;
    bool readFromGL_ = false;

    // GL's limits and extensions; false (nothing changed) without a current context.
    bool readGL();
};
