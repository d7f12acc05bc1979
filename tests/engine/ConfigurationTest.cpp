/*
 * Tests the shared GL configuration singleton. It covers extension names matched only as whole
 * entries, capabilities derived from an extension string that tests can override, and limits read
 * from the current context, including one made current only after the instance exists. It also
 * covers the state-cache warning logged once, OS versions packed one byte per component, and the
 * guard against a second instance. Each test makes a GLES2 context current, purges the shared
 * configuration and collects log lines in `logs`. TearDown undoes each step so the override, the
 * sink and the instance do not carry into other tests.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "Platforms/Linux/EAGLView.h"
#include "device/DeviceProfile.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "gl/EAGLContext.h"

namespace {
// Warning expected as the middle of three log lines, between two empty ones, when the
// configuration is first built.
const char* const kWarning =
    "engine: **** WARNING **** CC_ENABLE_GL_STATE_CACHE is disabled. To improve performance, enable it by editing ccConfig";
}

class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        context = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        CCConfiguration::purgeSharedConfiguration();
        // The previous sink is kept so TearDown can put it back.
        previousSink = ns::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        ns::setLogSink(previousSink);
        CCConfiguration::setGLExtensionsOverride(std::nullopt);
        CCConfiguration::purgeSharedConfiguration();
        EAGLContext::setCurrentContext(nullptr);
    }
    // Purging before setting the override means the next sharedConfiguration() builds a fresh
    // instance that reads the override instead of the driver's list.
    CCConfiguration* withExtensions(const std::string& extensions) {
        CCConfiguration::purgeSharedConfiguration();
        CCConfiguration::setGLExtensionsOverride(extensions);
        return CCConfiguration::sharedConfiguration();
    }

    NSAutoreleasePool pool;
    EAGLContext* context = nullptr;
    ns::LogSink previousSink;
    std::vector<std::string> logs;
};

TEST_F(Configuration, ExtensionsMatchOnlyWholeNames) {
    CCConfiguration* c = withExtensions("GL_OES_rgb8_rgba8 GL_EXT_discard_framebuffer GL_OES_depth24");
    // A name must equal a whole space-separated entry. Prefixes, suffixes, a name without its
    // "GL_" and two names joined by a space are not found.
    const std::pair<const char*, bool> cases[] = {
        {"GL_OES_rgb8_rgba8", true},       {"GL_EXT_discard_framebuffer", true}, {"GL_OES_depth24", true},
        {"GL_EXT_discard", false},         {"GL_OES_depth2", false},            {"OES_depth24", false},
        {"GL_EXT_discard_framebuffer GL_OES_depth24", false},                   {"GL_IMG_texture_compression_pvrtc", false},
    };
    for (auto [name, present] : cases) EXPECT_EQ(c->checkForGLExtension(name), present) << name;
}

TEST_F(Configuration, CapabilitiesFollowTheExtensionString) {
    struct Case {
        const char* extensions;
        bool pvrtc, bgra, discard;
    };
    // Either vendor's BGRA8888 extension enables BGRA. Names that only start with a known one,
    // such as "..._ex" or "...pvrtc2", enable nothing. NPOT is reported for every string, even an
    // empty one.
    const Case cases[] = {
        {"", false, false, false},
        {"GL_IMG_texture_compression_pvrtc", true, false, false},
        {"GL_IMG_texture_format_BGRA8888", false, true, false},
        {"GL_OES_x GL_APPLE_texture_format_BGRA8888", false, true, false},
        {"GL_EXT_discard_framebuffer GL_IMG_texture_compression_pvrtc", true, false, true},
        {"GL_EXT_discard_framebuffer_ex GL_IMG_texture_compression_pvrtc2", false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extensions);
        CCConfiguration* c = withExtensions(k.extensions);
        EXPECT_EQ(c->supportsPVRTC(), k.pvrtc);
        EXPECT_EQ(c->supportsBGRA8888(), k.bgra);
        EXPECT_EQ(c->supportsDiscardFramebuffer(), k.discard);
        EXPECT_TRUE(c->supportsNPOT());
    }
}

TEST_F(Configuration, ReadsLimitsAndExtensionsFromTheCurrentContext) {
    CCConfiguration* c = CCConfiguration::sharedConfiguration();
    GLint size = 0, units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_GT(size, 0);
    EXPECT_EQ(c->maxTextureSize(), size);
    EXPECT_EQ(c->maxTextureUnits(), units);

    // The first name in the driver's own list must be found. The expected discard result matches a
    // whole name: followed by a space, or at the very end.
    std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string first = all.substr(0, all.find(' '));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(c->checkForGLExtension(first));
    EXPECT_EQ(c->supportsDiscardFramebuffer(), all.find("GL_EXT_discard_framebuffer ") != std::string::npos ||
                                                    all.ends_with("GL_EXT_discard_framebuffer"));
}

TEST_F(Configuration, LogsTheStateCacheWarningBetweenEmptyLines) {
    CCConfiguration::sharedConfiguration();
    EXPECT_EQ(logs, (std::vector<std::string>{"", kWarning, ""}));
    logs.clear();
    // A second call returns the existing instance and logs nothing.
    CCConfiguration::sharedConfiguration();
    EXPECT_TRUE(logs.empty());  // read once
}

TEST_F(Configuration, MadeWithoutAContextItReadsGLOnceOneIsCurrent) {
    // A first use before any context (a worker, a test's order) used to keep a
    // texture limit of 0, and every texture after it was refused.
    ASSERT_TRUE(EAGLContext::setCurrentContext(nullptr));
    CCConfiguration::purgeSharedConfiguration();
    // With no current context, the limits read as 0.
    CCConfiguration* early = CCConfiguration::sharedConfiguration();
    EXPECT_EQ(early->maxTextureSize(), 0);

    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    GLint expected = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &expected);
    ASSERT_GT(expected, 0);
    // The same instance, asked again once a context is current, fills in the GL limits and NPOT.
    CCConfiguration* later = CCConfiguration::sharedConfiguration();
    EXPECT_EQ(later, early);
    EXPECT_EQ(later->maxTextureSize(), expected);
    EXPECT_GT(later->maxTextureUnits(), 0);
    EXPECT_TRUE(later->supportsNPOT());
    EXPECT_EQ(logs, (std::vector<std::string>{"", kWarning, ""}));  // the note is written once
}

TEST_F(Configuration, OSVersionHasOneBytePerComponent) {
    // Each dotted component takes one byte, starting from the top, so 6.1.3 is 0x06010300. A fifth
    // component is dropped and an empty string gives 0. A component is read only up to its first
    // non-digit, so "7.0b2" gives 7.0.
    const std::pair<const char*, uint32_t> cases[] = {
        {"6.1.3", 0x06010300u}, {"4.3", 0x04030000u}, {"5", 0x05000000u},       {"1.2.3.4", 0x01020304u},
        {"1.2.3.4.9", 0x01020304u}, {"", 0u},          {"7.0b2", 0x07000000u},
    };
    for (auto [text, value] : cases) EXPECT_EQ(CCConfiguration::OSVersionFromString(text), value) << text;

    // With a device profile reporting 6.1.3, a freshly built configuration stores 6 << 24 + 1 <<
    // 16 + 3 << 8.
    DeviceProfile profile = DeviceProfile::phone();
    profile.systemVersion = "6.1.3";
    ScopedDeviceProfile scoped(profile);
    CCConfiguration::purgeSharedConfiguration();
    EXPECT_EQ(CCConfiguration::sharedConfiguration()->OSVersion(), 6u * (1u << 24) + 1u * (1u << 16) + 3u * (1u << 8));
}

TEST_F(Configuration, SettingUpAGLViewReadsTheConfiguration) {
    // Only the view is created here, and the logged warning shows that this alone built the
    // configuration.
    EAGLView* view = EAGLView::viewWithFrame(CGRectMake(0, 0, 32, 48));
    ASSERT_NE(view, nullptr);
    // Setting up the surface created the configuration (its warning was logged then).
    EXPECT_EQ(logs, (std::vector<std::string>{"", kWarning, ""}));
}

TEST_F(Configuration, PreconditionTexts) {
    CCConfiguration* shared = CCConfiguration::sharedConfiguration();
    EXPECT_EQ(shared, CCConfiguration::sharedConfiguration());
    try {
        // The shared instance already exists, so a direct construction must fail with the
        // singleton text.
        new CCConfiguration();
        ADD_FAILURE() << "no precondition failure";
    } catch (const ns::PreconditionFailure& failure) {
        EXPECT_EQ(failure.text, "Attempted to allocate a second instance of a singleton.");
    }
}
