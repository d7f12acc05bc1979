/*
 * Tests the file music player: opening files and reporting why not, playback to the end, pause,
 * stop, seeking, looping, volume clamping, how long callbacks can arrive, and session
 * interruptions. Playback advances while the test thread waits in pumpUntil, which also delivers
 * the delegate calls posted to the main thread. A recording delegate stores each call with its
 * success flag and its thread. Players opened through the fixture are kept in its list and
 * released in TearDown, and mixedFor plays a separate witness player to prove that time passed
 * while another player was paused or looping.
 */
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <cmath>
#include <vector>

#include "AVAudioPlayer.h"
#include "AVAudioSession.h"
#include "MusicPlayerTestSupport.h"
#include "foundation/NSObject.h"

using namespace musictest;

namespace {
// One delegate call: its kind, the success flag (set only by finish), and whether it ran on the
// main thread.
struct Event {
    std::string what;
    bool successfully = false;
    bool onMainThread = false;
};

// Each callback appends an Event; count tallies the events of one kind.
class RecordingDelegate : public AVAudioPlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(AVAudioPlayer*, bool successfully) override {
        events.push_back({"finish", successfully, ns::isMainThread()});
    }
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer*, const std::string&) override {
        events.push_back({"decodeError", false, ns::isMainThread()});
    }
    void audioPlayerBeginInterruption(AVAudioPlayer*) override {
        events.push_back({"begin", false, ns::isMainThread()});
    }
    void audioPlayerEndInterruption(AVAudioPlayer*) override {
        events.push_back({"end", false, ns::isMainThread()});
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const Event& e : events) n += e.what == what;
        return n;
    }
    std::vector<Event> events;
};

class MusicPlayerTest : public AudioStateTest {
protected:
    // Opens a player for path, or records a test failure with the error text and returns null. A
    // player that opens is added to players for TearDown and gets the recording delegate.
    AVAudioPlayer* open(const std::string& path) {
        std::string error;
        auto* p = new AVAudioPlayer();
        if (!p->initWithContentsOfFile(path, &error)) {
            ADD_FAILURE() << path << ": " << error;
            p->release();
            return nullptr;
        }
        players.push_back(p);
        p->setDelegate(&delegate);
        return p;
    }
    // Releases every player still in the list before the base fixture tears down shared state.
    void TearDown() override {
        for (AVAudioPlayer* p : players) p->release();
        AudioStateTest::TearDown();
    }
    // Waits until the player's position has moved past `seconds`.
    bool playedPast(AVAudioPlayer* p, double seconds) {
        return pumpUntil([&] { return p->currentTime() > seconds; });
    }
    // Plays a player of its own until it moved on by `seconds`: the music has
    // been mixed for that long, so whatever would move with it had its chance.
    bool mixedFor(double seconds) {
        // 240000 frames at 8000 Hz give 30 s of mono, far longer than any wait asked of the
        // witness. The witness also goes into players, so TearDown releases it.
        AVAudioPlayer* witness = open(files.make("witness.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 240000));
        if (!witness || !witness->play()) return false;
        bool moved = playedPast(witness, seconds);
        witness->stop();
        return moved;
    }

    RecordingDelegate delegate;
    std::vector<AVAudioPlayer*> players;
};
}  // namespace

// Each good file must report its channel count, its duration to within 1e-6, its path as url, and
// stopped defaults: position 0, no loops and full volume. Each bad path, including a three-channel
// file and the empty name, must give null and a non-empty error.
TEST_F(MusicPlayerTest, OpensWhatItCanPlayAndSaysWhyNot) {
    struct Case {
        std::string path;
        int channels;
        double duration;
    };
    std::vector<Case> good = {{files.shortWav(), 1, 0.1},
                              {files.shortStereo(), 2, 0.2},
                              {files.oggMusic(), 2, 2.0},
                              {files.flacMusic(), 1, 1.0}};
    for (const Case& c : good) {
        AVAudioPlayer* p = open(c.path);
        ASSERT_NE(p, nullptr) << c.path;
        EXPECT_EQ(p->numberOfChannels(), c.channels) << c.path;
        EXPECT_NEAR(p->duration(), c.duration, 1e-6) << c.path;
        EXPECT_EQ(p->url(), c.path);
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(p->currentTime(), 0.0);
        EXPECT_EQ(p->numberOfLoops(), 0);
        EXPECT_EQ(p->volume(), 1.0f);
    }

    for (const std::string& bad : {files.missing(), files.garbage(), files.threeChannels(), files.file("")}) {
        std::string error;
        EXPECT_EQ(AVAudioPlayer::playerWithContentsOfFile(bad, &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// After a natural end, the finish is successful and on the main thread, playback stops and the
// position returns to 0, so the next play starts over and finishes a second time.
TEST_F(MusicPlayerTest, PlaysToTheEndAndTellsTheDelegateOnTheMainThread) {
    AVAudioPlayer* p = open(files.shortWav());
    ASSERT_TRUE(p->prepareToPlay());
    ASSERT_TRUE(p->play());
    EXPECT_TRUE(p->isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("finish") == 1; }));
    EXPECT_TRUE(delegate.events[0].successfully);
    EXPECT_TRUE(delegate.events[0].onMainThread);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->currentTime(), 0.0);

    // And it plays again from the start.
    ASSERT_TRUE(p->play());
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("finish") == 2; }));
}

// The context is still unset after playback, so the player neither needs a context nor installs
// one.
TEST_F(MusicPlayerTest, PlaysWithoutAnyCurrentOpenALContext) {
    // During an interruption the engine's context is taken away; music does not care.
    alcMakeContextCurrent(nullptr);
    AVAudioPlayer* p = open(files.shortStereo());
    ASSERT_TRUE(p->play());
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("finish") == 1; }));
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// Creating the engine makes its context current; play, setVolume, currentTime and pause must each
// leave that same context current.
TEST_F(MusicPlayerTest, LeavesTheCallersContextAlone) {
    auto* engine = new CDSoundEngine();
    engine->init(sndtest::loopbackFactory());
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    AVAudioPlayer* p = open(files.longWav());
    p->play();
    p->setVolume(0.5f);
    p->currentTime();
    p->pause();
    EXPECT_EQ(alcGetCurrentContext(), context);
    engine->release();
}

// After 0.05 s of other mixing, the paused position must be unchanged exactly, not just within a
// tolerance. Play then continues past it without any finish call.
TEST_F(MusicPlayerTest, PauseHoldsThePositionAndPlayGoesOnFromIt) {
    AVAudioPlayer* p = open(files.longWav());
    ASSERT_TRUE(p->play());
    ASSERT_TRUE(playedPast(p, 0.05));
    p->pause();
    EXPECT_FALSE(p->isPlaying());
    double held = p->currentTime();
    ASSERT_TRUE(mixedFor(0.05));
    EXPECT_EQ(p->currentTime(), held);

    ASSERT_TRUE(p->play());
    ASSERT_TRUE(playedPast(p, held + 0.02));
    EXPECT_EQ(delegate.count("finish"), 0);
}

// After stop, the position stays past 0.05 s, the endless loop setting and the 0.25 volume remain,
// and play continues from the held position.
TEST_F(MusicPlayerTest, StopKeepsThePositionAndForgetsNothingElse) {
    AVAudioPlayer* p = open(files.longWav());
    p->setNumberOfLoops(-1);
    p->setVolume(0.25f);
    ASSERT_TRUE(p->play());
    ASSERT_TRUE(playedPast(p, 0.05));
    p->stop();
    EXPECT_FALSE(p->isPlaying());
    double held = p->currentTime();
    EXPECT_GT(held, 0.05);
    EXPECT_EQ(p->numberOfLoops(), -1);
    EXPECT_EQ(p->volume(), 0.25f);

    ASSERT_TRUE(p->play());
    ASSERT_TRUE(playedPast(p, held + 0.02));
}

// setCurrentTime takes effect when stopped, playing and paused. While playing, the check after
// jumping to 0 accepts any point under 5 s, because the position keeps moving. Negative and NaN
// times both end at 0.
TEST_F(MusicPlayerTest, SettingTheTimeJumpsInEveryState) {
    AVAudioPlayer* p = open(files.longWav());
    // Stopped.
    p->setCurrentTime(10.0);
    EXPECT_NEAR(p->currentTime(), 10.0, 1e-3);
    // Playing: carries on from there.
    ASSERT_TRUE(p->play());
    ASSERT_TRUE(playedPast(p, 10.02));
    p->setCurrentTime(0);
    EXPECT_LT(p->currentTime(), 5.0);
    EXPECT_TRUE(p->isPlaying());
    // Paused: stays there.
    p->pause();
    p->setCurrentTime(20.0);
    EXPECT_NEAR(p->currentTime(), 20.0, 1e-3);
    ASSERT_TRUE(mixedFor(0.03));
    EXPECT_NEAR(p->currentTime(), 20.0, 1e-3);
    EXPECT_FALSE(p->isPlaying());
    // Out of range and not a number.
    p->setCurrentTime(-3.0);
    EXPECT_EQ(p->currentTime(), 0.0);
    p->setCurrentTime(std::nan(""));
    EXPECT_EQ(p->currentTime(), 0.0);
}

// With one loop, the first end wraps to the start without a finish call and the second end
// finishes. Seeking to 0.02 s before the end makes each end come quickly.
TEST_F(MusicPlayerTest, LoopsAsOftenAsToldThenFinishes) {
    AVAudioPlayer* p = open(files.longWav());
    double nearEnd = p->duration() - 0.02;
    p->setNumberOfLoops(1);
    ASSERT_TRUE(p->play());

    // The first end wraps to the start and goes on.
    p->setCurrentTime(nearEnd);
    // After the seek near the end, only the wrap can bring the position back under 1 s.
    ASSERT_TRUE(pumpUntil([&] { return p->currentTime() < 1.0 && p->currentTime() > 0.0; }));
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(delegate.count("finish"), 0);

    // The second is the last.
    p->setCurrentTime(nearEnd);
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("finish") == 1; }));
    EXPECT_FALSE(p->isPlaying());
}

// A loop count of -1 never finishes: while the witness plays for 0.4 s, the short file keeps
// playing and sends no finish.
TEST_F(MusicPlayerTest, LoopsForEverUntilStopped) {
    AVAudioPlayer* p = open(files.shortWav());
    p->setNumberOfLoops(-1);
    ASSERT_TRUE(p->play());
    ASSERT_TRUE(mixedFor(0.4));  // four times its length
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(delegate.count("finish"), 0);
    p->stop();
}

// Volume is clamped to the range 0 to 1, and NaN becomes 0.
TEST_F(MusicPlayerTest, VolumeIsClamped) {
    AVAudioPlayer* p = open(files.shortWav());
    struct Case {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        p->setVolume(c.in);
        EXPECT_EQ(p->volume(), c.out) << c.in;
    }
}

// Both players end while the main loop is not pumped, so their finish calls stay queued. After one
// player is released and the other loses its delegate, draining the queue must deliver nothing.
// The released player is removed from players first, so TearDown does not release it again.
TEST_F(MusicPlayerTest, CallbacksDoNotOutliveThePlayerOrTheDelegate) {
    AVAudioPlayer* released = open(files.shortWav());
    AVAudioPlayer* silenced = open(files.shortWav());
    released->play();
    silenced->play();
    // Both end without the main loop being pumped: their callbacks wait there.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls isPlaying for up to 60 s instead of pumping, so nothing queued is delivered yet.
    while ((released->isPlaying() || silenced->isPlaying()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(released->isPlaying() || silenced->isPlaying());
    // Clears any earlier events, so only calls delivered after the release and the delegate
    // removal count.
    delegate.events.clear();
    players.erase(players.begin());
    released->release();
    silenced->setDelegate(nullptr);
    ASSERT_TRUE(pumpUntilIdle());  // the ends were posted before the players stopped
    EXPECT_TRUE(delegate.events.empty());
}

// Beginning an interruption pauses the playing player, refuses play, and sends begin on the main
// thread, while the idle player gets no calls. The end sends one end call, but neither player
// resumes until play is called, which then succeeds.
TEST_F(MusicPlayerTest, InterruptionPausesAndTellsTheDelegateButDoesNotResume) {
    AVAudioPlayer* playing = open(files.longWav());
    AVAudioPlayer* idle = open(files.longWav());
    ASSERT_TRUE(playing->play());

    session()->interruptionDidBegin();
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_FALSE(playing->play());  // the hardware is someone else's now
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("begin") == 1; }));
    EXPECT_TRUE(delegate.events.back().onMainThread);

    session()->interruptionDidEnd();
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("end") == 1; }));
    // Drains the remaining posts, so a late extra begin or end from either player would still be
    // counted.
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(delegate.count("begin"), 1);  // only the player that was playing
    EXPECT_EQ(delegate.count("end"), 1);
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_FALSE(idle->isPlaying());
    EXPECT_TRUE(playing->play());
}
