#pragma once
// Base of the tests that draw through the director: a headless GL view
// (320 x 480 points unless asked otherwise) on a fresh shader cache, and the
// colour buffer read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"

class HeadlessDirectorTest : public ::testing::Test {
protected:
    // The shader sources, straight from the source tree.
    static std::string shaderBundle() { return std::string(ZC_TEST_DATA_DIR) + "/../../resources/shaders"; }

    // Makes the view (the bundle must hold the shaders); `attach` hands it to the director.
    void openView(bool attach = true, const std::string& bundle = shaderBundle(),
                  CGSize points = CGSizeMake(320, 480)) {
        ns::setBundlePath(bundle);
        ccGLStateResetVertexAttribs();
        CCShaderCache::purgeSharedShaderCache();  // programs of an earlier context
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, points.width, points.height));
        ASSERT_NE(view, nullptr);
        director = CCDirector::sharedDirector();
        if (attach) director->setOpenGLView(view);
    }
    void closeView() {
        CCDirector::purgeSharedDirector();
        view = nullptr;
        director = nullptr;
    }

    // Reads the whole colour buffer (bottom row first, RGBA).
    void readBack() {
        CGSize px = view->surfaceSize();
        width = int(px.width);
        height = int(px.height);
        pixels.assign(size_t(width) * height * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // The pixel at (x, y) in pixels from the bottom left.
    const uint8_t* rgbaAt(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }

    EAGLView* view = nullptr;
    CCDirector* director = nullptr;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};
