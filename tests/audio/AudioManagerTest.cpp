/*
 * Tests the audio manager singleton against the test audio session of AudioStateTest. It covers
 * how the mode picks a session category and whether background music may play, creation and
 * asynchronous start-up, the two long-audio channels, music transport and the completion callback,
 * mute and enable, interruptions with session reactivation, and application lifecycle
 * notifications. Tests drive the session through session() and wait for main-loop work with
 * pumpUntil and pumpUntilIdle. sleeps holds the waits requested between activation attempts.
 */
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AVAudioPlayer.h"
#include "CDAudioManager.h"
#include "MusicPlayerTestSupport.h"
#include "foundation/Assert.h"
#include "foundation/NSNotificationCenter.h"

using namespace musictest;

namespace {
using AudioManagerTest = AudioStateTest;

// The completion target counts its calls and records whether the last one arrived on the main
// thread.
class Listener : public NSObject {
public:
    void musicDone() {
        ++calls;
        onMain = ns::isMainThread();
    }
    int calls = 0;
    bool onMain = false;
};

// Posts a lifecycle notification by name with no object, the way the application posts it.
void postAppEvent(const char* name) {
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr);
}
}  // namespace

// ---- Modes ----

struct ModeCase {
    // The mode is passed straight to configure; the rows include values outside the named modes (7
    // and -1) to show where they end up.
    int mode;
    // Sets whether the test session reports another application's audio before configure reads it.
    bool otherAudio;
    std::string category;
    // The expected value of willPlayBackgroundMusic after configuring.
    bool music;
};

// Lets gtest print a failing case readably instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << c.mode << (c.otherAudio ? " with" : " without") << " other audio";
}

class AudioManagerModeTest : public AudioStateTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AudioManagerModeTest, ChoosesCategoryAndMusicPermission) {
    const ModeCase& c = GetParam();
    // Other audio has to be set before configure, because the manager reads it only when the mode
    // is set.
    session()->setOtherAudioIsPlaying(c.otherAudio);
    CDAudioManager::configure(c.mode);
    CDAudioManager* am = CDAudioManager::sharedManager();
    EXPECT_EQ(am->mode(), c.mode);
    EXPECT_EQ(am->audioSessionCategory(), c.category);
    EXPECT_EQ(session()->category(), c.category);
    EXPECT_EQ(am->willPlayBackgroundMusic(), c.music);
}

// Among these rows, only mode 2 changes with other audio: alone it chooses SoloAmbient and allows
// music, while with other audio it chooses Ambient and allows none.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioManagerModeTest,
    ::testing::Values(ModeCase{0, false, AVAudioSessionCategoryAmbient, false},
                      ModeCase{0, true, AVAudioSessionCategoryAmbient, false},
                      ModeCase{1, false, AVAudioSessionCategorySoloAmbient, true},
                      ModeCase{1, true, AVAudioSessionCategorySoloAmbient, true},
                      ModeCase{2, false, AVAudioSessionCategorySoloAmbient, true},
                      ModeCase{2, true, AVAudioSessionCategoryAmbient, false},
                      ModeCase{3, true, AVAudioSessionCategoryPlayback, true},
                      ModeCase{4, true, AVAudioSessionCategoryPlayAndRecord, true},
                      ModeCase{7, false, AVAudioSessionCategorySoloAmbient, true},
                      ModeCase{-1, true, AVAudioSessionCategoryAmbient, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so -1 becomes
        // Minus1, as in ModeMinus1WithOtherAudio.
        std::string mode = info.param.mode < 0 ? "Minus" + std::to_string(-info.param.mode)
                                               : std::to_string(info.param.mode);
        return "Mode" + mode + (info.param.otherAudio ? "WithOtherAudio" : "Alone");
    });

TEST_F(AudioManagerTest, OtherAudioIsLookedAtOnlyWhenTheModeIsSet) {
    CDAudioManager* am = CDAudioManager::sharedManager();  // mode 2 when nothing was configured
    EXPECT_EQ(am->mode(), kCDModeMusicIfNoOtherAudio);
    EXPECT_TRUE(am->willPlayBackgroundMusic());
    // Other audio that starts after creation changes nothing until setMode evaluates it again;
    // setMode also switches the session to Ambient.
    session()->setOtherAudioIsPlaying(true);
    EXPECT_TRUE(am->willPlayBackgroundMusic());
    am->setMode(kCDModeMusicIfNoOtherAudio);
    EXPECT_FALSE(am->willPlayBackgroundMusic());
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryAmbient);
}

TEST_F(AudioManagerTest, WithOtherAudioPlayingMusicIsLoadedButNeverStarted) {
    session()->setOtherAudioIsPlaying(true);
    CDAudioManager* am = CDAudioManager::sharedManager();
    // The music is loaded and its path kept even though other audio forbids playing, and resume
    // cannot start it either.
    am->playBackgroundMusic(files.longWav(), true);
    EXPECT_EQ(am->backgroundMusic()->state(), kLAS_Loaded);
    EXPECT_EQ(am->backgroundMusic()->audioSourceFilePath(), files.longWav());
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

// ---- The shared manager ----

TEST_F(AudioManagerTest, SharedManagerIsMadeOnceAndAnnounced) {
    sndtest::NotificationWaiter announced(kCDN_AudioManagerInitialised);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerNotCreated);
    CDAudioManager* am = CDAudioManager::sharedManager();
    ASSERT_NE(am, nullptr);
    EXPECT_EQ(CDAudioManager::sharedManager(), am);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerCreated);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_NE(am->soundEngine(), nullptr);
    EXPECT_EQ(session()->delegate(), am);

    // Allocating a second instance fails a precondition, which is thrown here as
    // ns::PreconditionFailure with this exact text.
    try {
        CDAudioManager::alloc();
        ADD_FAILURE() << "a second manager was allocated";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Attempted to allocate a second instance of a singleton.");
    }

    // end() tears down the instance while the state stays Created; the next sharedManager call
    // builds a new manager and announces it again.
    CDAudioManager::end();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerCreated);
    EXPECT_EQ(session()->delegate(), nullptr);  // the session must not call a dead manager
    CDAudioManager* again = CDAudioManager::sharedManager();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(announced.count(), 2);
}

TEST_F(AudioManagerTest, ChannelsAndTheirRoles) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    CDLongAudioSource* music = am->audioSourceForChannel(kCDChannelMusic);
    CDLongAudioSource* second = am->audioSourceForChannel(kCDChannelSecond);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(am->backgroundMusic(), music);
    EXPECT_TRUE(music->backgroundMusic());
    EXPECT_FALSE(second->backgroundMusic());
    EXPECT_EQ(music->delegate(), am);
    // Only channels 0 and 1 exist. Any other index gives null, and loading into channel 5 returns
    // null.
    EXPECT_EQ(am->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(am->audioSourceForChannel(-1), nullptr);
    EXPECT_EQ(am->audioSourceLoad(files.shortWav(), 5), nullptr);
    EXPECT_EQ(am->audioSourceLoad(files.shortWav(), kCDChannelSecond), second);
    EXPECT_EQ(second->state(), kLAS_Loaded);
}

TEST_F(AudioManagerTest, InitialisesAsynchronouslyOnAnotherThread) {
    std::atomic<bool> postedOnMain{true};
    // postedOnMain starts true, so only a notification seen off the main thread turns it false.
    NSObject* token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kCDN_AudioManagerInitialised, nullptr, [&](NSNotification*) { postedOnMain = ns::isMainThread(); });
    sndtest::NotificationWaiter announced(kCDN_AudioManagerInitialised);

    CDAudioManager::initAsynchronously(kCDModeEffectsOnly);
    CDAudioManager::initAsynchronously(kCDModeMediaPlayback);  // already on its way: ignored
    // wait() returns once the announcement arrives; the second call did not produce a second one.
    ASSERT_TRUE(announced.wait());
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerCreated);
    EXPECT_FALSE(postedOnMain.load());
    CDAudioManager* am = CDAudioManager::sharedManager();
    // The first call's mode is used, because the second call came while the first was still on its
    // way.
    EXPECT_EQ(am->mode(), kCDModeEffectsOnly);
    EXPECT_EQ(announced.count(), 1);
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}

// ---- Background music ----

TEST_F(AudioManagerTest, PlayingTheLoadedFileAgainStartsItOver) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    am->playBackgroundMusic(files.longWav(), true);
    AVAudioPlayer* player = am->backgroundMusic()->audioSourcePlayer();
    ASSERT_TRUE(am->isBackgroundMusicPlaying());
    // Looping play sets numberOfLoops to -1.
    EXPECT_EQ(player->numberOfLoops(), -1);
    // The test waits until the playhead has moved, so that a restart can be measured.
    ASSERT_TRUE(pumpUntil([&] { return player->currentTime() > 0.05; }));
    double before = player->currentTime();

    // Playing the same path reuses and rewinds the same player and applies the new loop setting (0
    // without looping).
    am->playBackgroundMusic(files.longWav(), false);
    EXPECT_EQ(am->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_LT(player->currentTime(), before);
    EXPECT_EQ(player->numberOfLoops(), 0);
}

TEST_F(AudioManagerTest, TransportAndTheCompletionListener) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    Listener listener;
    // The listener is called with this selector when the music finishes.
    am->setBackgroundMusicCompletionListener(&listener, callfunc_selector(Listener::musicDone));

    am->preloadBackgroundMusic(files.longWav());
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->playBackgroundMusic(files.longWav(), false);
    am->pauseBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->resumeBackgroundMusic();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    am->rewindBackgroundMusic();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    am->stopBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());

    // The short file ends on its own, so the listener is called once, on the main thread.
    am->playBackgroundMusic(files.shortWav(), false);
    ASSERT_TRUE(pumpUntil([&] { return listener.calls == 1; }));
    EXPECT_TRUE(listener.onMain);

    // Without a selector nobody is told.
    am->setBackgroundMusicCompletionListener(&listener, nullptr);
    am->playBackgroundMusic(files.shortWav(), false);
    ASSERT_TRUE(pumpUntil([&] { return !am->isBackgroundMusicPlaying(); }));
    ASSERT_TRUE(pumpUntilIdle());  // the end was posted before the music stopped
    // The count is still 1, so the ending without a selector reached nobody.
    EXPECT_EQ(listener.calls, 1);
}

// ---- Mute and enable ----

TEST_F(AudioManagerTest, MuteReachesEngineAndChannelsAndHoldsMusicBack) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    // Mute is passed on to the sound engine and to both channels.
    am->setMute(true);
    EXPECT_TRUE(am->mute());
    EXPECT_TRUE(am->soundEngine()->mute());
    EXPECT_TRUE(am->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(am->audioSourceForChannel(1)->mute());

    // While muted, play only loads the file: the player sits at volume 0, and resume cannot start
    // it.
    am->playBackgroundMusic(files.longWav(), true);
    EXPECT_EQ(am->backgroundMusic()->state(), kLAS_Loaded);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    EXPECT_EQ(am->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());

    // Unmuting restores volume 1 but does not start the music; another play is needed.
    am->setMute(false);
    EXPECT_FALSE(am->soundEngine()->mute());
    EXPECT_EQ(am->backgroundMusic()->audioSourcePlayer()->volume(), 1.0f);
    am->playBackgroundMusic(files.longWav(), true);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, DisablingReachesEngineAndChannels) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    am->playBackgroundMusic(files.longWav(), true);
    // Disabling stops the playing music and blocks both play and resume until the manager is
    // enabled again; resume then starts the loaded music.
    am->setEnabled(false);
    EXPECT_FALSE(am->soundEngine()->enabled());
    EXPECT_FALSE(am->audioSourceForChannel(1)->enabled());
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->playBackgroundMusic(files.longWav(), true);
    am->resumeBackgroundMusic();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    am->setEnabled(true);
    am->resumeBackgroundMusic();
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
}

// An empty audio route counts as muted, while any named route counts as not muted.
TEST_F(AudioManagerTest, DeviceCountsAsMutedWithoutARoute) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    EXPECT_FALSE(am->isDeviceMuted());
    session()->setAudioRoute("");
    EXPECT_TRUE(am->isDeviceMuted());
    session()->setAudioRoute("Headphone");
    EXPECT_FALSE(am->isDeviceMuted());
}

// ---- Interruptions ----

TEST_F(AudioManagerTest, InterruptionTakesTheContextAwayAndItsEndGivesItBack) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    // The session is activated first, so the interruption has something to take away.
    ASSERT_TRUE(am->audioSessionSetActive(true));
    ALCcontext* context = am->soundEngine()->openALContext();
    ASSERT_EQ(alcGetCurrentContext(), context);

    // Beginning an interruption deactivates the session and clears the current OpenAL context.
    // Ending it with the resume flag reactivates the session and restores the same context, with
    // no waits when the first activation works.
    session()->interruptionDidBegin();
    EXPECT_TRUE(am->interrupted());
    EXPECT_FALSE(am->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    session()->interruptionDidEnd(AVAudioSessionInterruptionFlags_ShouldResume);
    EXPECT_FALSE(am->interrupted());
    EXPECT_TRUE(am->audioSessionActive());
    EXPECT_TRUE(session()->isActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(AudioManagerTest, OnlyTheShouldResumeFlagAloneResumes) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    // Flags 0, 3 and 2 leave the interruption in place, and only 1 ends it, so each round is
    // closed with 1 before the next begins.
    for (unsigned flags : {0u, 3u, 2u}) {
        am->beginInterruption();
        am->endInterruptionWithFlags(flags);
        EXPECT_TRUE(am->interrupted()) << flags;
        EXPECT_EQ(alcGetCurrentContext(), nullptr) << flags;
        am->endInterruptionWithFlags(1);
        EXPECT_FALSE(am->interrupted()) << flags;
    }
    // The plain end always resumes.
    am->beginInterruption();
    am->endInterruption();
    EXPECT_FALSE(am->interrupted());
}

TEST_F(AudioManagerTest, RepeatedBeginsAndStrayEndsDoNothing) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    ALCcontext* context = am->soundEngine()->openALContext();
    // Ending without a begin makes no activation attempt.
    am->endInterruption();  // nothing to end
    EXPECT_EQ(session()->activationAttempts(), 0);

    am->beginInterruption();
    alcMakeContextCurrent(context);  // as if someone had put it back
    // A second begin leaves the context alone, so the one put back by hand stays current.
    am->beginInterruption();         // already interrupted: leaves it alone
    EXPECT_EQ(alcGetCurrentContext(), context);
    am->endInterruption();
    // The single end makes one activation attempt after the two begins.
    EXPECT_EQ(session()->activationAttempts(), 1);
}

TEST_F(AudioManagerTest, ReactivationWaitsHalfASecondBetweenAtMostElevenAttempts) {
    struct Case {
        int refusals;
        size_t waits;
        bool active;
    } cases[] = {{0, 0, true}, {3, 3, true}, {10, 10, true}, {11, 10, false}, {50, 10, false}};
    CDAudioManager* am = CDAudioManager::sharedManager();
    ALCcontext* context = am->soundEngine()->openALContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        sleeps.clear();
        // Deactivating first makes each case start from the same state.
        am->audioSessionSetActive(false);
        int before = session()->activationAttempts();
        session()->interruptionDidBegin();
        session()->setActivationFailures(c.refusals);
        session()->interruptionDidEnd();
        EXPECT_EQ(sleeps, std::vector<double>(c.waits, 0.5));
        // The number of attempts is always one more than the number of waits.
        EXPECT_EQ(session()->activationAttempts() - before, int(c.waits) + 1);
        EXPECT_EQ(am->audioSessionActive(), c.active);
        // The context comes back even when the session does not.
        EXPECT_EQ(alcGetCurrentContext(), context);
        session()->setActivationFailures(0);
    }
}

// kCDN_BadAlContext matters only during an interruption. Outside one it tries no activation;
// inside one it ends the interruption and restores the context.
TEST_F(AudioManagerTest, AFailedPlayWithoutContextEndsTheInterruption) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    ALCcontext* context = am->soundEngine()->openALContext();
    // Not interrupted: nothing to do.
    NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_BadAlContext, nullptr);
    EXPECT_EQ(session()->activationAttempts(), 0);

    am->beginInterruption();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_BadAlContext, nullptr);
    EXPECT_FALSE(am->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST_F(AudioManagerTest, MusicComesBackAfterAnInterruptionOnlyWhenItMayPlay) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    am->playBackgroundMusic(files.longWav(), true);
    session()->interruptionDidBegin();
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    session()->interruptionDidEnd();
    // Music that was playing comes back after the end through the main loop, so the test pumps
    // until it does.
    ASSERT_TRUE(pumpUntil([&] { return am->isBackgroundMusicPlaying(); }));

    // Meanwhile another application started playing and the mode was worked out again.
    session()->interruptionDidBegin();
    session()->setOtherAudioIsPlaying(true);
    // setMode evaluates other audio again during the interruption, so at the end music is no
    // longer allowed and stays stopped.
    am->setMode(kCDModeMusicIfNoOtherAudio);
    session()->interruptionDidEnd();
    ASSERT_TRUE(pumpUntilIdle());  // where the music came back the first time
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MutedMusicStaysSilentThroughAnInterruption) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    // 0.7 is the level the music returns to: a mute during the interruption keeps the resumed
    // player at 0, and unmuting restores 0.7 rather than 1.
    am->backgroundMusic()->setVolume(0.7f);
    am->playBackgroundMusic(files.longWav(), true);
    session()->interruptionDidBegin();
    am->setMute(true);
    session()->interruptionDidEnd();
    ASSERT_TRUE(pumpUntil([&] { return am->isBackgroundMusicPlaying(); }));
    EXPECT_EQ(am->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    am->setMute(false);
    EXPECT_FLOAT_EQ(am->backgroundMusic()->audioSourcePlayer()->volume(), 0.7f);
}

// ---- Resigning active ----

TEST_F(AudioManagerTest, ApplicationEventsAreIgnoredUnlessHandled) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    am->playBackgroundMusic(files.longWav(), true);
    // With the second argument false, resigning leaves the music and the category as they were.
    am->setResignBehavior(kCDResignStop, false);
    postAppEvent("UIApplicationWillResignActiveNotification");
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
}

TEST_F(AudioManagerTest, ResignPausesAndBecomingActiveResumes) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    am->setResignBehavior(kCDResignPauseAndResume, true);
    // This channel is loaded but never playing, so it must be neither marked as system-paused nor
    // started on return.
    am->audioSourceLoad(files.longWav(), kCDChannelSecond);  // loaded, not playing
    am->playBackgroundMusic(files.longWav(), true);
    AVAudioPlayer* player = am->backgroundMusic()->audioSourcePlayer();
    ASSERT_TRUE(pumpUntil([&] { return player->currentTime() > 0.05; }));

    // Resigning pauses the music, records where it stood, and drops the session to Ambient.
    // Becoming active restores SoloAmbient and resumes from that point.
    postAppEvent("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    EXPECT_TRUE(am->backgroundMusic()->systemPaused());
    EXPECT_GT(am->backgroundMusic()->systemPauseLocation(), 0.05);
    EXPECT_FALSE(am->audioSourceForChannel(kCDChannelSecond)->systemPaused());
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryAmbient);
    double held = player->currentTime();

    postAppEvent("UIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    EXPECT_FALSE(am->backgroundMusic()->systemPaused());
    EXPECT_FALSE(am->audioSourceForChannel(kCDChannelSecond)->isPlaying());
    EXPECT_GE(player->currentTime(), held);  // goes on from where it was

    // Becoming active twice does nothing more.
    am->pauseBackgroundMusic();
    postAppEvent("UIApplicationDidBecomeActiveNotification");
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, ResignStopsForGoodWithTheStopBehaviour) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    // With the stop behaviour, the music is not resumed when the application becomes active.
    am->setResignBehavior(kCDResignStop, true);
    am->playBackgroundMusic(files.longWav(), true);
    postAppEvent("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
    postAppEvent("UIApplicationDidBecomeActiveNotification");
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MusicStaysPausedWhenItMayNoLongerPlay) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    am->setResignBehavior(kCDResignPauseAndResume, true);
    am->playBackgroundMusic(files.longWav(), true);
    postAppEvent("UIApplicationWillResignActiveNotification");
    // Other audio starts while the application is inactive, so on return the category is Ambient
    // and the music stays paused.
    session()->setOtherAudioIsPlaying(true);
    postAppEvent("UIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, TerminationStopsTheMusic) {
    CDAudioManager* am = CDAudioManager::sharedManager();
    // Even when resigning does nothing, termination stops the music.
    am->setResignBehavior(kCDResignDoNothing, true);
    am->playBackgroundMusic(files.longWav(), true);
    postAppEvent("UIApplicationWillResignActiveNotification");
    EXPECT_TRUE(am->isBackgroundMusicPlaying());
    postAppEvent("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(am->isBackgroundMusicPlaying());
}
