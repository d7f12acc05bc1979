/*
 * Checks the singleton audio facade against the shared manager, sound engine and buffer manager it
 * fronts. The tests cover effects that load on first play or by preload, refusals for files that
 * cannot load, mute, enable and effects volume passed through, background music on the manager's
 * music channel, and use from worker threads. They also cover a buffer manager that is held across
 * end(). Each test starts from AudioStateTest's clean state, so the first sharedEngine() call in a
 * test builds a fresh manager, and buffer ids are expected to start at 0 and count up in load
 * order.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AVAudioPlayer.h"
#include "CDAudioManager.h"
#include "CDBufferManager.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "MusicPlayerTestSupport.h"
#include "SimpleAudioEngine.h"
#include "foundation/Assert.h"
#include "foundation/NSObject.h"
#include "foundation/NSOperationQueue.h"

using namespace musictest;

namespace {
// Adds helpers that read OpenAL state directly, so tests can check what the facade did underneath
// instead of trusting what it reports.
class SimpleAudioEngineTest : public AudioStateTest {
protected:
    // Writes a 0.1 s mono 16-bit WAV (2205 frames at 22,050 Hz) under the given name and returns
    // its path. Each effect needs its own name, since the same name always maps to the same path
    // in the temp folder.
    std::string effect(const std::string& name) {
        return files.make(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 2205);
    }
    ALint sourceState(ALuint source) {
        // Starts at 0, so a query that does not write the state reads as neither AL_PLAYING nor
        // AL_STOPPED.
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
    float listenerGain() {
        // -1 is no valid gain, so a result that was never written cannot pass for the 0 or 0.4 the
        // mute test expects.
        float gain = -1;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    }
};
}  // namespace

TEST_F(SimpleAudioEngineTest, OneFacadeOverTheManagerAndItsEngine) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    ASSERT_NE(sae, nullptr);
    EXPECT_EQ(SimpleAudioEngine::sharedEngine(), sae);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerCreated);
    EXPECT_EQ(SimpleAudioEngine::audioManager(), CDAudioManager::sharedManager());
    EXPECT_EQ(SimpleAudioEngine::soundEngine(), CDAudioManager::sharedManager()->soundEngine());
    ASSERT_NE(SimpleAudioEngine::bufferManager(), nullptr);
    EXPECT_EQ(SimpleAudioEngine::bufferManager()->soundEngine(), SimpleAudioEngine::soundEngine());
    EXPECT_FALSE(sae->mute());
    EXPECT_TRUE(sae->enabled());

    // While a shared facade exists, alloc() must throw ns::PreconditionFailure with exactly this
    // text; reaching ADD_FAILURE means it returned instead.
    try {
        SimpleAudioEngine::alloc();
        ADD_FAILURE() << "a second facade was allocated";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Attempted to allocate a second instance of a singleton.");
    }

    // After end(), the manager and buffer manager accessors answer null, and the next
    // sharedEngine() builds new ones that can play at once.
    SimpleAudioEngine::end();
    EXPECT_EQ(SimpleAudioEngine::audioManager(), nullptr);
    EXPECT_EQ(SimpleAudioEngine::bufferManager(), nullptr);
    SimpleAudioEngine* again = SimpleAudioEngine::sharedEngine();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(SimpleAudioEngine::audioManager(), nullptr);
    // Any source name below CDSoundRefused counts as a played sound throughout these tests.
    EXPECT_LT(again->playEffect(effect("a.wav")), CDSoundRefused);
}

TEST_F(SimpleAudioEngineTest, EffectsLoadOnFirstPlayAndPlayInGroupZero) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    ASSERT_TRUE(SimpleAudioEngine::soundEngine()->functioning());
    std::string a = effect("a.wav");
    ALuint source = sae->playEffect(a);
    ASSERT_LT(source, CDSoundRefused);
    EXPECT_EQ(sourceState(source), AL_PLAYING);
    // The first file played gets buffer id 0. With false, bufferForFile only looks up the id
    // already given to the file, and answers -1 when there is none.
    EXPECT_EQ(SimpleAudioEngine::bufferManager()->bufferForFile(a, false), 0);

    sae->stopEffect(source);
    EXPECT_NE(sourceState(source), AL_PLAYING);

    // Preloaded effects keep their ids; unloaded ones give them back.
    sae->preloadEffect(effect("b.wav"));
    // b.wav is the second file loaded, so it gets id 1.
    EXPECT_EQ(SimpleAudioEngine::bufferManager()->bufferForFile(files.file("b.wav"), false), 1);
    sae->unloadEffect(a);
    // Unloading a drops its id, so the lookup now answers -1, while b keeps its id.
    EXPECT_EQ(SimpleAudioEngine::bufferManager()->bufferForFile(a, false), -1);
    // The three extra arguments go along with the play; only the play not being refused is
    // checked.
    EXPECT_LT(sae->playEffect(files.file("b.wav"), 1.5f, -0.5f, 0.5f), CDSoundRefused);
}

TEST_F(SimpleAudioEngineTest, AnEffectThatCannotLoadIsRefusedUntilItCan) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    // file() only forms the path and writes nothing, so this first play finds no file and is
    // refused.
    std::string later = files.file("later.wav");
    EXPECT_EQ(sae->playEffect(later), CDSoundRefused);
    // garbage() writes plain text, which no decoder takes, so this play is refused too.
    EXPECT_EQ(sae->playEffect(files.garbage()), CDSoundRefused);
    EXPECT_EQ(sae->soundSourceForFile(later), nullptr);
    // Once the file exists, the same path plays, so an earlier failed load does not block the path
    // for good.
    effect("later.wav");
    EXPECT_LT(sae->playEffect(later), CDSoundRefused);
}

TEST_F(SimpleAudioEngineTest, SoundSourceForAFile) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    std::string a = effect("a.wav");
    CDSoundSource* s = sae->soundSourceForFile(a);
    ASSERT_NE(s, nullptr);
    // The test takes its own reference for as long as it uses the source and gives it back at the
    // end.
    s->retain();
    // The source plays the buffer id that the facade's buffer manager gave the file.
    EXPECT_EQ(s->soundId(), SimpleAudioEngine::bufferManager()->bufferForFile(a, false));
    EXPECT_TRUE(s->play());
    s->release();
}

TEST_F(SimpleAudioEngineTest, EffectsVolumeSetWhileMutedWaitsForTheMuteToLift) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    sae->setEffectsVolume(0.8f);
    EXPECT_FLOAT_EQ(sae->effectsVolume(), 0.8f);
    sae->setMute(true);
    EXPECT_TRUE(CDAudioManager::sharedManager()->mute());
    EXPECT_EQ(listenerGain(), 0.0f);

    // While muted, a new effects volume is stored and reported, but the listener gain stays 0.
    // Unmuting applies the latest value (0.4), not the 0.8 set before the mute.
    sae->setEffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(sae->effectsVolume(), 0.4f);
    EXPECT_EQ(listenerGain(), 0.0f);
    sae->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.4f);
}

TEST_F(SimpleAudioEngineTest, MuteAndEnableChangeOnlyOnRealChanges) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    CDAudioManager* am = CDAudioManager::sharedManager();
    // The manager muted behind the facade's back is not unmuted by a facade "change" to what it already says.
    am->setMute(true);
    // The manager was muted directly, so the facade's own flag still reads false and this call is
    // no change: the manager stays muted. Only the true-then-false pair below reaches it.
    sae->setMute(false);
    EXPECT_TRUE(am->mute());
    sae->setMute(true);
    sae->setMute(false);
    EXPECT_FALSE(am->mute());

    // Disabling through the facade disables both the manager and its sound engine, and plays are
    // refused until it is enabled again.
    sae->setEnabled(false);
    EXPECT_FALSE(am->enabled());
    EXPECT_FALSE(SimpleAudioEngine::soundEngine()->enabled());
    EXPECT_EQ(sae->playEffect(effect("a.wav")), CDSoundRefused);
    sae->setEnabled(true);
    EXPECT_TRUE(am->enabled());
}

TEST_F(SimpleAudioEngineTest, MusicGoesToTheManagersMusicChannel) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    CDAudioManager* am = CDAudioManager::sharedManager();
    EXPECT_TRUE(sae->willPlayBackgroundMusic());
    sae->setBackgroundMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(sae->backgroundMusicVolume(), 0.3f);
    // The volume is stored on the manager's music channel as well as being reported by the facade.
    EXPECT_FLOAT_EQ(am->backgroundMusic()->volume(), 0.3f);

    // Preloading prepares the player but does not start it.
    sae->preloadBackgroundMusic(files.longWav());
    EXPECT_FALSE(sae->isBackgroundMusicPlaying());
    sae->playBackgroundMusic(files.longWav());
    ASSERT_TRUE(sae->isBackgroundMusicPlaying());
    AVAudioPlayer* player = am->backgroundMusic()->audioSourcePlayer();
    // A play without the loop argument loops forever (-1 loops); passing false at the end of the
    // test gives 0 loops.
    EXPECT_EQ(player->numberOfLoops(), -1);
    EXPECT_FLOAT_EQ(player->volume(), 0.3f);

    sae->pauseBackgroundMusic();
    EXPECT_FALSE(sae->isBackgroundMusicPlaying());
    sae->resumeBackgroundMusic();
    EXPECT_TRUE(sae->isBackgroundMusicPlaying());
    sae->rewindBackgroundMusic();
    sae->stopBackgroundMusic();
    EXPECT_FALSE(sae->isBackgroundMusicPlaying());

    sae->playBackgroundMusic(files.shortWav(), false);
    EXPECT_EQ(am->backgroundMusic()->audioSourcePlayer()->numberOfLoops(), 0);
}

TEST_F(SimpleAudioEngineTest, WorksFromAWorkerThread) {
    std::vector<std::string> effects;
    // Eight distinct files, so the preload below gives them ids 0 to 7 in order.
    for (int i = 0; i < 8; ++i) effects.push_back(effect("fx" + std::to_string(i) + ".wav"));
    std::string music = files.longWav();

    // The loading scene's way: everything preloaded in one operation, the
    // facade created there.
    std::atomic<bool> createdOffMain{false};
    auto* queue = new NSOperationQueue();
    // The facade is first created inside this operation, off the main thread; createdOffMain
    // records that it was made there and not later on the main thread.
    queue->addOperationWithBlock([&] {
        SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
        createdOffMain = sae && !ns::isMainThread();
        for (const std::string& e : effects) sae->preloadEffect(e);
        sae->preloadBackgroundMusic(music);
    });
    // Blocks until the block has finished, so everything it captured by reference is still alive
    // while it runs.
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(createdOffMain.load());

    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    CDBufferManager* buffers = SimpleAudioEngine::bufferManager();
    // The preloads ran in order, so the i-th effect holds id i.
    for (size_t i = 0; i < effects.size(); ++i) EXPECT_EQ(buffers->bufferForFile(effects[i], false), int(i));
    EXPECT_EQ(CDAudioManager::sharedManager()->backgroundMusic()->audioSourceFilePath(), music);
    sae->playBackgroundMusic(music);
    EXPECT_TRUE(sae->isBackgroundMusicPlaying());

    // A worker keeps loading and playing while the main thread does the same.
    std::vector<std::string> more;
    for (int i = 0; i < 8; ++i) more.push_back(effect("more" + std::to_string(i) + ".wav"));
    std::atomic<int> refused{0};
    // The worker plays eight new files, loading each on its first play, while the main thread
    // replays the preloaded eight and pauses and resumes the music. refused counts a refusal on
    // either side.
    queue->addOperationWithBlock([&] {
        for (const std::string& e : more) {
            if (sae->playEffect(e) == CDSoundRefused) ++refused;
            sae->setBackgroundMusicVolume(0.5f);
        }
    });
    for (const std::string& e : effects) {
        if (sae->playEffect(e) == CDSoundRefused) ++refused;
        sae->pauseBackgroundMusic();
        sae->resumeBackgroundMusic();
    }
    queue->waitUntilAllOperationsAreFinished();
    queue->release();
    EXPECT_EQ(refused.load(), 0);
    // Eight preloaded plus eight loaded on the worker leave 16 as the next id, so the two threads'
    // loads neither skipped nor reused an id.
    EXPECT_EQ(buffers->nextBufferId(), 16);
    EXPECT_TRUE(sae->isBackgroundMusicPlaying());
}

// A thread that got the buffer manager (the loading scene's preload, say) may
// still use it after another thread ended the engine: it refuses, and no
// load ever reaches the engine that end() let go of.
TEST_F(SimpleAudioEngineTest, ABufferManagerHeldAcrossEndRefusesInsteadOfReachingTheEndedEngine) {
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    std::string a = effect("a.wav");
    sae->preloadEffect(a);
    {
        // Objects autoreleased in this block are kept until its closing brace, and the held
        // pointer is used only inside it.
        NSAutoreleasePool pool;
        CDBufferManager* held = SimpleAudioEngine::bufferManager();
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(held->bufferForFile(a, false), 0);

        SimpleAudioEngine::end();
        EXPECT_EQ(SimpleAudioEngine::bufferManager(), nullptr);
        // After end(), the held manager reports no engine, and both the lookup and a new load
        // answer -1 instead of reaching the engine that end() let go.
        EXPECT_EQ(held->soundEngine(), nullptr);
        EXPECT_EQ(held->bufferForFile(a, false), -1) << "an id of the ended engine";
        EXPECT_EQ(held->bufferForFile(effect("b.wav"), true), -1);
        // Releasing a file on the ended manager must simply return.
        held->releaseBufferForFile(a);
    }

    // A new facade starts with its own buffer manager.
    SimpleAudioEngine* again = SimpleAudioEngine::sharedEngine();
    // The new buffer manager counts ids from 0 again, so a gets id 0 on its first play.
    EXPECT_LT(again->playEffect(a), CDSoundRefused);
    EXPECT_EQ(SimpleAudioEngine::bufferManager()->bufferForFile(a, false), 0);
}

// The same with the loads running on a worker while the main thread ends the
// engine: loads begun before end() finish on the live engine, later ones refuse.
TEST_F(SimpleAudioEngineTest, LoadsOnAWorkerRaceEndSafely) {
    SimpleAudioEngine::sharedEngine();
    std::vector<std::string> effects;
    // Twenty-four files, so that end() is likely to land while the loader is still working.
    for (int i = 0; i < 24; ++i) effects.push_back(effect("race" + std::to_string(i) + ".wav"));

    std::atomic<int> loaded{0};
    std::atomic<bool> ended{false}, done{false};
    std::vector<int> afterEnd;
    std::thread loader([&] {
        NSAutoreleasePool pool;
        // Fetched once before the loop, so every later load goes through the manager that end()
        // detaches.
        CDBufferManager* buffers = SimpleAudioEngine::bufferManager();
        for (const std::string& e : effects) {
            // ended is read before the load begins. An id goes into afterEnd only when end() had
            // surely returned before that load started, and a load that straddles end() counts
            // toward neither list.
            const bool endedBefore = ended.load();
            const int id = buffers->bufferForFile(e, true);
            if (endedBefore)
                afterEnd.push_back(id);
            else if (id >= 0)
                ++loaded;
        }
        done = true;
    });
    while (loaded.load() == 0 && !done.load()) std::this_thread::yield();
    SimpleAudioEngine::end();
    // Set only after end() returns, so a loader that sees true knows end() has finished.
    ended = true;
    loader.join();
    EXPECT_GT(loaded.load(), 0);
    for (int id : afterEnd) EXPECT_EQ(id, -1);
}
