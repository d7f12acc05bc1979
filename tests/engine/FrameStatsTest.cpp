// The director's frame statistics: the label made from "fps_images.png" for
// an attached view (its picture read only once the label is asked for or
// shown), the texts of modes 1 and 2, where the label is drawn, and
// statistics without the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "CCLabelAtlas.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "LabelTestSupport.h"

using labelfx::LabelDrawTest;
using labelfx::PngPicture;

namespace {
// Twelve cells of 16 x 24 points from '.', each a white block with a clear
// last pixel row (so that a blank, clamped to the edge, draws nothing).
texfx::Bytes digits(uint32_t scale) {
    PngPicture p(192 * scale, 24 * scale);
    for (uint32_t cell = 0; cell < 12; ++cell)
        p.fill(cell * 16 * scale + 2 * scale, 2 * scale, 12 * scale, 20 * scale, {255, 255, 255, 255});
    return p.png();
}
}  // namespace

class FrameStats : public LabelDrawTest {
protected:
    void SetUp() override {
        LabelDrawTest::SetUp();
        bundle.write("fps_images.png", digits(1));
        bundle.write("fps_images-hd.png", digits(2));
    }
    // n frames, 1/60 s apart.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60);
            director->drawScene();
        }
    }
};

TEST_F(FrameStats, AttachingAViewMakesTheLabel) {
    attach();
    CCLabelAtlas* label = director->FPSLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "00.0");
    EXPECT_EQ(label->position(), CGPointZero);
    EXPECT_EQ(label->contentSize(), CGSizeMake(64, 24));
    EXPECT_EQ(label->mapStartChar(), '.');
    // Its picture is made as RGBA4444; the class default is left as it was.
    EXPECT_EQ(label->texture()->pixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
}

TEST_F(FrameStats, RemakingTheLabelReloadsItsPicture) {
    attach();
    CCLabelAtlas* before = director->FPSLabel();
    ASSERT_NE(before, nullptr);
    CCTexture2D* oldTexture = ns_retain(before->texture());
    // Remade for double resolution: the "-hd" picture replaces the old one in the cache.
    ccContentScaleFactor = 2.0f;
    director->createFPSLabel();
    CCLabelAtlas* after = director->FPSLabel();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->texture(), oldTexture);
    EXPECT_EQ(after->texture()->pixelsWide(), 384u);
    pool.drain();
    EXPECT_EQ(oldTexture->retainCount(), 1u);  // neither the cache nor a label holds it
    oldTexture->release();
}

TEST_F(FrameStats, FrameRateAndFreeMemoryEveryTenthOfASecond) {
    attach();
    director->runWithScene(CCScene::node());
    director->setDisplayStats(1);
    frames(6);  // the first frame measures nothing; 5 x 1/60 s is not yet above 0.1 s
    EXPECT_EQ(director->statsText(), "");
    EXPECT_EQ(director->FPSLabel()->string(), "00.0");

    frames(2);
    const std::string text = director->statsText();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d \d+\.\d)"))) << text;
    float fps = 0, megabytes = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%f %f", &fps, &megabytes), 2);
    EXPECT_NEAR(fps, 60, 1);
    EXPECT_GT(megabytes, 0);
    EXPECT_EQ(director->FPSLabel()->string(), text);
}

TEST_F(FrameStats, SecondsPerFrameEveryFrame) {
    attach();
    director->runWithScene(CCScene::node());
    director->setDisplayStats(2);
    frames(2);
    const std::string text = director->statsText();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d{4})"))) << text;
    EXPECT_EQ(director->FPSLabel()->string(), text);
}

class FrameStatsScaled : public FrameStats, public ::testing::WithParamInterface<float> {};

TEST_P(FrameStatsScaled, LabelIsDrawnAtTheLowerLeftCornerOnlyWhenOn) {
    const float s = GetParam();
    attach(s);
    if (s == 2) director->createFPSLabel();  // as the retina switch does
    director->runWithScene(CCScene::node());

    frames(1);
    readBack();
    EXPECT_EQ(extentOfAnything(), CGRectZero) << "statistics are off";

    director->setDisplayFPS(true);
    frames(1);
    readBack();
    // "00.0": four cells of 16 x 24 points; each block sits 2 points inside its cell.
    const CGRect ink = extentOfAnything();
    EXPECT_NEAR(ink.origin.x, 2 * s, 1);
    EXPECT_NEAR(ink.origin.y, 2 * s, 1);
    EXPECT_NEAR(ink.size.width, (64 - 4) * s, 1);
    EXPECT_NEAR(ink.size.height, 20 * s, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Scale, FrameStatsScaled, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 2.0f ? "Scale2" : "Scale1"; });

TEST_F(FrameStats, WithoutThePictureTheTextIsStillKept) {
    std::filesystem::remove(bundle.dir() / "fps_images.png");
    std::filesystem::remove(bundle.dir() / "fps_images-hd.png");
    LogCapture log;
    attach();
    EXPECT_EQ(director->FPSLabel(), nullptr);
    EXPECT_TRUE(log.contains("fps_images.png"));
    director->runWithScene(CCScene::node());
    director->setDisplayStats(2);
    frames(2);
    EXPECT_FALSE(director->statsText().empty());
}

TEST_F(FrameStats, WithStatisticsOffThePictureIsNeverRead) {
    attach();
    director->createFPSLabel();  // as the retina switch does
    director->runWithScene(CCScene::node());
    frames(3);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->textureForKey("fps_images.png"), nullptr);

    director->setDisplayFPS(true);
    frames(1);
    ASSERT_NE(cache->textureForKey("fps_images.png"), nullptr);
    EXPECT_EQ(director->FPSLabel()->texture(), cache->textureForKey("fps_images.png"));
}

TEST_F(FrameStats, EndingTheDirectorDropsTheLabel) {
    attach();
    ASSERT_NE(director->FPSLabel(), nullptr);
    director->end();
    EXPECT_EQ(director->FPSLabel(), nullptr);
}
