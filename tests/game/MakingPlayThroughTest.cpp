// The making play-through of tests/scripts replayed in-process: it runs to
// its end, and every scene's shot shows a picture (not a blank frame) that
// differs from the other scenes' shots.
#include <gtest/gtest.h>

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

TEST(MakingPlayThrough, ShotsShowEachSceneAndDifferFromOneAnother) {
    const std::string script = readScript("making.play");
    ASSERT_FALSE(script.empty());
    std::vector<harness::ScriptCommand> commands;
    ASSERT_TRUE(harness::parseScript(script, &commands, nullptr));
    std::vector<std::string> shots;
    for (const harness::ScriptCommand& c : commands)
        if (c.op == harness::ScriptOp::Shot) shots.push_back(c.text);
    ASSERT_GE(shots.size(), 2u);

    TempDir out("zc-making");
    ns::setBundlePath(generatedBundle());
    harness::GameHarness game;
    ASSERT_TRUE(game.start("phone-hd")) << game.lastError();
    harness::ScriptError error;
    EXPECT_TRUE(game.runScript(script, out.str(), &error)) << error.describe();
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
    for (size_t a = 0; a < pictures.size(); ++a) {
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            ASSERT_EQ(pictures[a].pixels.size(), pictures[b].pixels.size());
            size_t differing = 0, count = pictures[a].pixels.size() / 4;
            for (size_t i = 0; i < count; ++i)
                for (int k = 0; k < 3; ++k)
                    if (std::abs(int(pictures[a].pixels[i * 4 + k]) - int(pictures[b].pixels[i * 4 + k])) > 24) {
                        ++differing;
                        break;
                    }
            EXPECT_GT(differing, count / 20) << shots[a] << " and " << shots[b] << " look alike";
        }
    }
}

}  // namespace
