/*
 * Tests the buffer manager that maps sound file paths to engine buffer ids, on a loopback engine
 * fixture that writes short WAV effects into a temporary folder. bufferForFile only looks a path
 * up when its second argument is false; when it is true, it loads an unknown path under a new or
 * recycled id. releaseBufferForFile frees both the id and the engine buffer. The tests cover id
 * order and reuse, lookups that load nothing, failed loads, path identity, stopping playback on
 * release, and eight threads asking for the same paths at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CDBufferManager.h"
#include "CDSoundEngine.h"
#include "SoundEngineTestSupport.h"

using namespace sndtest;

namespace {
// SetUp builds the manager after the base fixture has set up the engine it needs, and TearDown
// releases the manager before the base tears that engine down.
class BufferManagerTest : public LoopbackEngineTest {
protected:
    void SetUp() override {
        LoopbackEngineTest::SetUp();
        buffers = new CDBufferManager();
        buffers->initWithEngine(engine);
    }
    void TearDown() override {
        buffers->release();
        LoopbackEngineTest::TearDown();
    }
    // A short effect file in the temporary folder.
    std::string effect(const std::string& name) {
        std::string p = dir.at(name);
        // Writes one channel at kRate for kRate / 20 frames, a twentieth of a second; if writing
        // fails, the check marks the test failed but the path is still returned.
        EXPECT_TRUE(writeSoundFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kRate / 20));
        return p;
    }

    TempDir dir;
    CDBufferManager* buffers = nullptr;
};
}  // namespace

// Freed ids are reused last-freed first. b (id 1) and then a (id 0) are freed, so d gets 0 and e
// gets 1. With nothing left free, f gets the next new id, 3, since 0 to 2 were already handed out.
TEST_F(BufferManagerTest, HandsOutIdsInOrderAndReusesTheLastFreedFirst) {
    std::string a = effect("a.wav"), b = effect("b.wav"), c = effect("c.wav");
    std::string d = effect("d.wav"), e = effect("e.wav"), f = effect("f.wav");
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    EXPECT_EQ(buffers->bufferForFile(b, true), 1);
    EXPECT_EQ(buffers->bufferForFile(c, true), 2);

    buffers->releaseBufferForFile(b);
    buffers->releaseBufferForFile(a);
    // After release, a lookup of the freed path finds nothing.
    EXPECT_EQ(buffers->bufferForFile(a, false), -1);
    EXPECT_EQ(buffers->bufferForFile(d, true), 0);
    EXPECT_EQ(buffers->bufferForFile(e, true), 1);
    EXPECT_EQ(buffers->bufferForFile(f, true), 3);
    // Known paths keep their ids.
    EXPECT_EQ(buffers->bufferForFile(c, true), 2);
    EXPECT_EQ(buffers->bufferForFile(d, false), 0);
    EXPECT_TRUE(engine->validateBufferId(0));
}

// Neither the lookup nor the releases of unknown paths use up an id, so nextBufferId stays 0 and
// the first real load still gets 0.
TEST_F(BufferManagerTest, LooksUpWithoutCreatingAndIgnoresUnknownReleases) {
    std::string a = effect("a.wav");
    EXPECT_EQ(buffers->bufferForFile(a, false), -1);
    buffers->releaseBufferForFile(a);
    buffers->releaseBufferForFile("never/heard/of.wav");
    EXPECT_EQ(buffers->nextBufferId(), 0);
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
}

// Neither later.wav nor garbage.wav has been written yet, so both loads fail and give their ids
// back, and ok.wav still gets 0. The failed path is not remembered: once the file exists, loading
// it succeeds with the next id, 1.
TEST_F(BufferManagerTest, AFailedLoadGivesItsIdBackAndIsTriedAgainLater) {
    std::string later = dir.at("later.wav");
    EXPECT_EQ(buffers->bufferForFile(later, true), -1);
    EXPECT_EQ(buffers->bufferForFile(dir.at("garbage.wav"), true), -1);
    EXPECT_EQ(buffers->bufferForFile(later, false), -1);
    EXPECT_EQ(buffers->bufferForFile(effect("ok.wav"), true), 0);

    effect("later.wav");
    EXPECT_EQ(buffers->bufferForFile(later, true), 1);
}

// Paths are compared as strings, so "/./a.wav" counts as a new file and gets its own buffer.
TEST_F(BufferManagerTest, TheSameFileUnderTwoNamesIsLoadedTwice) {
    std::string a = effect("a.wav");
    std::string other = dir.str() + "/./a.wav";
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    EXPECT_EQ(buffers->bufferForFile(other, true), 1);
}

// Release stops the looping source that plays the buffer and invalidates the buffer before its id
// is handed to another file.
TEST_F(BufferManagerTest, ReleasingStopsWhatPlaysTheSound) {
    std::string a = effect("a.wav");
    std::string b = effect("b.wav");
    int id = buffers->bufferForFile(a, true);
    // Looping, so it is still playing when released.
    ALuint source = engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, true);
    // The assertion treats values from CDSoundRefused upward as a refused play, not as a source
    // name.
    ASSERT_LT(source, CDSoundRefused);
    EXPECT_EQ(sourceState(source), AL_PLAYING);

    buffers->releaseBufferForFile(a);
    EXPECT_NE(sourceState(source), AL_PLAYING);
    EXPECT_FALSE(engine->validateBufferId(id));
    // The id now names another file.
    EXPECT_EQ(buffers->bufferForFile(b, true), id);
}

// Eight threads request the same six paths in the same order. All must see identical ids, the ids
// must be exactly 0 to 5, and a nextBufferId of 6 shows that no path was loaded under a second id.
TEST_F(BufferManagerTest, ThreadsAskingForTheSamePathShareOneLoad) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back(effect("fx" + std::to_string(i) + ".wav"));
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> ids(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (const std::string& p : paths) ids[t].push_back(buffers->bufferForFile(p, true));
        });
    }
    for (std::thread& th : threads) th.join();
    std::set<int> distinct(ids[0].begin(), ids[0].end());
    EXPECT_EQ(distinct, (std::set<int>{0, 1, 2, 3, 4, 5}));
    for (int t = 1; t < 8; ++t) EXPECT_EQ(ids[t], ids[0]) << t;
    EXPECT_EQ(buffers->nextBufferId(), 6);
}
