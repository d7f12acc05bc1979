// The mixing-to-bake play-through of tests/scripts, replayed in-process on
// each phone profile (the script's points fit both): it reaches the frosting
// scene, and every shot of the scenes it plays shows a picture, not a blank or flat frame,
// that differs from the other scenes' shots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "harness/GameHarness.h"
#include "harness/HarnessScript.h"
#include "image/ImageDecoder.h"

namespace {

std::string readScript(const std::string& name) {
    std::ifstream in(std::string(ZC_TEST_DATA_DIR) + "/../scripts/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Share of pixels whose colour differs clearly between two pictures of one size.
double differingShare(const CGImage& a, const CGImage& b) {
    const size_t count = a.pixels.size() / 4;
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.pixels[i * 4 + k]) - int(b.pixels[i * 4 + k])) > 24) {
                ++differing;
                break;
            }
    return count ? double(differing) / double(count) : 0.0;
}

class MakingMixBakePlayThrough : public ::testing::TestWithParam<const char*> {};

TEST_P(MakingMixBakePlayThrough, ReachesTheFrostingSceneWithAShotOfItsOwnPerScene) {
    const std::string script = readScript("making-mix-bake.play");
    ASSERT_FALSE(script.empty());
    std::vector<harness::ScriptCommand> commands;
    ASSERT_TRUE(harness::parseScript(script, &commands, nullptr));
    std::vector<std::string> shots;
    for (const harness::ScriptCommand& c : commands)
        if (c.op == harness::ScriptOp::Shot) shots.push_back(c.text);
    ASSERT_EQ(shots.size(), 4u);
    // The frosting scene shows only its key until it is built: the script's
    // last shot proves the way there, the others are held to a picture.
    ASSERT_EQ(shots.back(), "frosting.png");
    shots.pop_back();

    TempDir out("zc-mix-bake");
    ns::setBundlePath(generatedBundle());
    harness::GameHarness game;
    ASSERT_TRUE(game.start(GetParam())) << game.lastError();
    harness::ScriptError error;
    EXPECT_TRUE(game.runScript(script, out.str(), &error)) << error.describe();
    EXPECT_EQ(game.currentSceneKey(), "ChooseFrostings");
    game.stop();
    ns::setBundlePath("");

    std::vector<CGImage> pictures;
    for (const std::string& shot : shots) {
        SCOPED_TRACE(shot);
        CGImage image;
        std::string why;
        ASSERT_TRUE(ns::decodeImageFile(out.at(shot), image, &why)) << why;
        ASSERT_TRUE(image.isComplete());
        const uint32_t* px = reinterpret_cast<const uint32_t*>(image.pixels.data());
        std::set<uint32_t> colours(px, px + size_t(image.width) * image.height);
        EXPECT_GT(colours.size(), 200u) << "a scene, not a blank or flat frame";
        pictures.push_back(std::move(image));
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            ASSERT_EQ(pictures[a].pixels.size(), pictures[b].pixels.size());
            EXPECT_GT(differingShare(pictures[a], pictures[b]), 0.05) << shots[a] << " and " << shots[b] << " look alike";
        }
}

INSTANTIATE_TEST_SUITE_P(Phones, MakingMixBakePlayThrough, ::testing::Values("phone", "phone-hd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
