#pragma once
// Folders, log capture and a headless GL view for the asset catalogue and
// frame-animation tests. Each test gets its own bundle folder and application
// home, and a fresh shared AssetManager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "LogCapture.h"
#include "CCAnimationCache.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCShaderCache.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "TempDir.h"
#include "assets/AssetManager.h"
#include "ccGLStateCache.h"
#include "data/DeviceRecognizer.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "foundation/PlistValue.h"

namespace assetfx {

namespace fs = std::filesystem;

inline std::string shaderSources() { return std::string(ZC_TEST_DATA_DIR) + "/../../resources/shaders"; }


inline void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary bundle folder and application home, made current for the test.
class AssetFolders {
public:
    AssetFolders() {
        fs::create_directories(bundle);
        fs::create_directories(home);
        ns::setBundlePath(bundle.string());
        ns::setAppHomePath(home.string());
    }
    ~AssetFolders() {
        ns::setBundlePath("");
        ns::setAppHomePath("");
    }
    AssetFolders(const AssetFolders&) = delete;
    AssetFolders& operator=(const AssetFolders&) = delete;

    // Library/Caches/Asset, where downloaded pictures go.
    fs::path downloads() const { return home / "Library" / "Caches" / "Asset"; }
    fs::path documents() const { return home / "Documents"; }

    void touchBundle(const std::string& name, const std::string& bytes = "x") const {
        writeBytes(bundle / name, bytes);
    }
    void touchDownload(const std::string& name, const std::string& bytes = "x") const {
        writeBytes(downloads() / name, bytes);
    }
    // The bundle's "Sprites" catalogue: key -> (hires, lowres).
    void writeCatalogue(const std::vector<std::tuple<std::string, std::string, std::string>>& entries) const {
        catalogueOf(entries).writeFile((bundle / "Sprites.plist").string());
    }
    static PlistValue catalogueOf(const std::vector<std::tuple<std::string, std::string, std::string>>& entries) {
        PlistValue root(PlistValue::Dict{});
        for (const auto& [name, hires, lowres] : entries)
            root.set(name, PlistValue(PlistValue::Dict{{"hires", hires}, {"lowres", lowres}}));
        return root;
    }

    TempDir temp{"zc-assets"};
    fs::path root = temp.path();
    fs::path bundle = root / "bundle";
    fs::path home = root / "home";
};

// The device recognizer's record now reads this memory figure.
inline void setMemoryFigure(int32_t memory) {
    auto* info = new DeviceInfo();
    info->initWithDeviceKey("TestDevice1,1", PlistValue(PlistValue::Dict{{"memory", memory}}));
    DeviceRecognizer::sharedInstance()->setCurrentDevice(info);
    info->release();
}

// A fresh shared manager for the current device profile and that memory figure, loaded.
inline AssetManager* loadManager(int32_t memory) {
    setMemoryFigure(memory);
    AssetManager::purgeSharedInstance();
    AssetManager* manager = AssetManager::sharedInstance();
    manager->load();
    return manager;
}

// A headless GL view and director; the shaders are read before the test's
// bundle folder takes over.
class AssetGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        ns::setBundlePath(shaderSources());
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        ccGLStateResetVertexAttribs();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeSharedConfiguration();
        CCDirector::sharedDirector()->setOpenGLView(view);
        CCShaderCache::sharedShaderCache();
        folders.emplace();
    }

    void TearDown() override {
        AssetManager::purgeSharedInstance();
        DeviceRecognizer::purgeSharedInstance();
        pool.drain();
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        for (int i = 0; i < 3; ++i) NSRunLoop::mainRunLoop()->runOnce();  // deferred texture deletions
        CCDirector::purgeSharedDirector();
        CCConfiguration::purgeSharedConfiguration();
        ccContentScaleFactor = 1.0f;
        folders.reset();
    }

    NSAutoreleasePool pool;
    EAGLView* view = nullptr;
    std::optional<AssetFolders> folders;
};

}  // namespace assetfx
