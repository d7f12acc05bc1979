/*
 * Tests the long audio source, which wraps one music player for one file and keeps its own volume,
 * mute, enabled and loop settings to pass to whichever player it holds. load creates, reuses or
 * drops the player and tells the delegate when the file in use changes. Transport calls take
 * effect only when a player exists and the source is enabled. A recording delegate notes finished
 * sources, changed paths and whether the finish came on the main thread. The AudioStateTest
 * fixture supplies test files, the session and pumpUntil, which waits for a condition while posted
 * calls are delivered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AVAudioPlayer.h"
#include "CDLongAudioSource.h"
#include "MusicPlayerTestSupport.h"

using namespace musictest;

namespace {
// Records each callback; finishedOnMain keeps the thread of the latest finish only.
class RecordingSourceDelegate : public CDLongAudioSourceDelegate {
public:
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* s) override {
        finished.push_back(s);
        finishedOnMain = ns::isMainThread();
    }
    void cdAudioSourceFileDidChange(CDLongAudioSource* s) override { changed.push_back(s->audioSourceFilePath()); }
    std::vector<CDLongAudioSource*> finished;
    std::vector<std::string> changed;
    bool finishedOnMain = false;
};

// Gives each test a fresh source wired to the recording delegate. The delegate is a member, so it
// outlives the source released in TearDown.
class LongAudioSourceTest : public AudioStateTest {
protected:
    void SetUp() override {
        AudioStateTest::SetUp();
        source = new CDLongAudioSource();
        source->init();
        source->setDelegate(&delegate);
    }
    void TearDown() override {
        source->release();
        AudioStateTest::TearDown();
    }
    CDLongAudioSource* source = nullptr;
    RecordingSourceDelegate delegate;
};
}  // namespace

// Defaults are unloaded, full volume, unmuted, enabled, no extra loops and no player. Every
// transport call made without a player must do nothing and leave the source not playing.
TEST_F(LongAudioSourceTest, StartsEmptyAndAudible) {
    EXPECT_EQ(source->state(), kLAS_Init);
    EXPECT_EQ(source->volume(), 1.0f);
    EXPECT_FALSE(source->mute());
    EXPECT_TRUE(source->enabled());
    EXPECT_EQ(source->numberOfLoops(), 0);
    EXPECT_EQ(source->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(source->isPlaying());
    // Nothing to play, pause or rewind yet; none of it may fail.
    source->play();
    source->pause();
    source->rewind();
    source->stop();
    source->resume();
    EXPECT_FALSE(source->isPlaying());
}

// The first load sets state Loaded, creates a player and reports the path once. Playing to the end
// then gives exactly one finish callback, for this source, on the main thread.
TEST_F(LongAudioSourceTest, LoadsPlaysAndTellsTheDelegateOnTheMainThread) {
    source->load(files.shortWav());
    EXPECT_EQ(source->state(), kLAS_Loaded);
    ASSERT_NE(source->audioSourcePlayer(), nullptr);
    EXPECT_EQ(delegate.changed, std::vector<std::string>{files.shortWav()});

    source->play();
    EXPECT_TRUE(source->isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return delegate.finished.size() == 1; }));
    EXPECT_EQ(delegate.finished[0], source);
    EXPECT_TRUE(delegate.finishedOnMain);
    EXPECT_FALSE(source->isPlaying());
}

// Reloading the path in use stops and rewinds the same player without another change callback. A
// different path gets a new player and a second callback.
TEST_F(LongAudioSourceTest, LoadingTheSameFileRewindsTheSamePlayer) {
    source->load(files.longWav());
    AVAudioPlayer* player = source->audioSourcePlayer();
    source->play();
    ASSERT_TRUE(pumpUntil([&] { return player->currentTime() > 0.03; }));

    source->load(files.longWav());
    EXPECT_EQ(source->audioSourcePlayer(), player);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    EXPECT_EQ(delegate.changed.size(), 1u);

    // Another file replaces the player.
    source->load(files.shortStereo());
    EXPECT_NE(source->audioSourcePlayer(), nullptr);
    EXPECT_EQ(source->audioSourceFilePath(), files.shortStereo());
    EXPECT_EQ(delegate.changed.size(), 2u);
}

// A file that cannot be opened still sets state Loaded and takes the path, but leaves no player,
// so play does nothing and no change is reported. Reusing the same path does not block a retry
// when no player was made: once the file exists, loading it again creates one.
TEST_F(LongAudioSourceTest, AFileThatCannotBeOpenedLeavesItLoadedButSilent) {
    source->load(files.longWav());
    source->load(files.garbage());
    EXPECT_EQ(source->state(), kLAS_Loaded);
    EXPECT_EQ(source->audioSourcePlayer(), nullptr);
    EXPECT_EQ(source->audioSourceFilePath(), files.garbage());
    source->play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(delegate.changed.size(), 1u);

    // The same path is tried again once it holds something playable.
    std::string path = files.missing();
    source->load(path);
    EXPECT_EQ(source->audioSourcePlayer(), nullptr);
    // Writes 800 mono frames at 8000 Hz under the name the missing path points to.
    files.make("missing.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800);
    source->load(path);
    EXPECT_NE(source->audioSourcePlayer(), nullptr);
}

// Volume and loop count set before any player exists, or before a file change, are applied to each
// new player; a later setNumberOfLoops goes straight to the current player.
TEST_F(LongAudioSourceTest, SettingsMadeBeforeLoadingReachThePlayer) {
    source->setVolume(0.3f);
    source->setNumberOfLoops(-1);
    source->load(files.shortWav());
    EXPECT_FLOAT_EQ(source->audioSourcePlayer()->volume(), 0.3f);
    EXPECT_EQ(source->audioSourcePlayer()->numberOfLoops(), -1);

    // And survive another file.
    source->load(files.shortStereo());
    EXPECT_FLOAT_EQ(source->audioSourcePlayer()->volume(), 0.3f);
    EXPECT_EQ(source->audioSourcePlayer()->numberOfLoops(), -1);

    source->setNumberOfLoops(2);
    EXPECT_EQ(source->numberOfLoops(), 2);
    EXPECT_EQ(source->audioSourcePlayer()->numberOfLoops(), 2);
}

// Mute wins over volume: each load and each setVolume while muted leaves the player at 0, while
// the stored volume follows setVolume. Unmuting applies the latest stored value, 0.8.
TEST_F(LongAudioSourceTest, MutedStaysSilentWhateverHappens) {
    source->setVolume(0.6f);
    source->setMute(true);
    // Loading used to hand the player the stored volume.
    source->load(files.longWav());
    AVAudioPlayer* player = source->audioSourcePlayer();
    EXPECT_EQ(player->volume(), 0.0f);
    // Loading it again too.
    source->load(files.longWav());
    EXPECT_EQ(player->volume(), 0.0f);
    // Volume changes while muted are kept for later.
    source->setVolume(0.8f);
    EXPECT_EQ(player->volume(), 0.0f);
    EXPECT_FLOAT_EQ(source->volume(), 0.8f);

    source->setMute(false);
    EXPECT_FLOAT_EQ(player->volume(), 0.8f);
    source->setMute(true);
    EXPECT_EQ(player->volume(), 0.0f);
}

// Disabling stops playback and rewinds to 0, and both play and resume are ignored until the source
// is enabled again.
TEST_F(LongAudioSourceTest, DisablingPausesRewindsAndRefusesToPlay) {
    source->load(files.longWav());
    source->play();
    AVAudioPlayer* player = source->audioSourcePlayer();
    ASSERT_TRUE(pumpUntil([&] { return player->currentTime() > 0.03; }));

    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    source->play();
    source->resume();
    EXPECT_FALSE(source->isPlaying());

    source->setEnabled(true);
    source->play();
    EXPECT_TRUE(source->isPlaying());
}

// pause holds the position for resume, rewind moves the position earlier while playback continues,
// and stop ends playback.
TEST_F(LongAudioSourceTest, TransportControlsThePlayer) {
    source->load(files.longWav());
    AVAudioPlayer* player = source->audioSourcePlayer();
    source->play();
    ASSERT_TRUE(pumpUntil([&] { return player->currentTime() > 0.03; }));

    source->pause();
    EXPECT_FALSE(source->isPlaying());
    double held = player->currentTime();
    source->resume();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GE(player->currentTime(), held);

    source->rewind();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(player->currentTime(), held);

    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

// Each case builds its own source at volume 0.5, starts it, and has it paused by a session
// interruption. When the interruption ends, the source plays again unless it was disabled
// meanwhile; if it was muted, it plays at volume 0.
TEST_F(LongAudioSourceTest, EndOfAnInterruptionPlaysAgainOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool mute;
        bool disable;
        bool playsAgain;
        float volume;
    } cases[] = {
        {"plain", false, false, true, 0.5f},
        {"muted meanwhile", true, false, true, 0.0f},  // silently, so the place is kept
        {"disabled meanwhile", false, true, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = new CDLongAudioSource();
        s->init();
        s->setVolume(0.5f);
        s->load(files.longWav());
        s->play();
        session()->interruptionDidBegin();
        EXPECT_FALSE(s->isPlaying());
        if (c.mute) s->setMute(true);
        if (c.disable) s->setEnabled(false);
        session()->interruptionDidEnd();
        // Waits the full pump time only when playback is expected; otherwise 0.1 s is enough to
        // catch a wrong restart without slowing the test.
        pumpUntil([&] { return s->isPlaying(); }, c.playsAgain ? kPumpSeconds : 0.1);
        EXPECT_EQ(s->isPlaying(), c.playsAgain);
        EXPECT_FLOAT_EQ(s->audioSourcePlayer()->volume(), c.volume);
        s->release();
    }
}
