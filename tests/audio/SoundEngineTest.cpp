/*
 * Exercises CDSoundEngine on OpenAL. The tests cover how devices are chosen and torn down
 * (default, prepared, silent, loopback, none), the buffer table and its growth, source groups that
 * rotate over consecutive sources, and enable, mute and gain. Most tests use LoopbackEngineTest,
 * whose engine starts with 32 sources in one group and 64 buffer records, and inspect it through
 * the _sourceRecord, _bufferRecord and _lockSource hooks. Device tests build their own engines and
 * hand init a device factory. The mixing tests render the loopback output and compare left and
 * right levels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "SoundEngineTestSupport.h"
#include "foundation/NSObject.h"

using namespace sndtest;

namespace {
// Two names for one fixture, keeping state checks apart from the tests that render the mix.
class SoundEngineTest : public LoopbackEngineTest {};
class SoundEngineMixing : public LoopbackEngineTest {};

// The two sentinel results of playSound: kNoSource when the group yields no source or no context
// is current, and kRefused for a refused play (engine or group disabled, bad or failed buffer id).
// Played source names lie below kRefused.
constexpr ALuint kNoSource = CDSoundNoSource;
constexpr ALuint kRefused = CDSoundRefused;

// Closing is observed by wrapping the loopback device's closer.
CDDeviceFactory observedLoopback(int* closes, bool withAttributes = true) {
    // Opens a stereo float loopback device at kRate and wraps its closer to count into *closes, so
    // the counter must outlive the engine.
    return [closes, withAttributes] {
        CDAudioDevice d = cdOpenLoopbackDevice(kRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT);
        // With the attribute list cleared, the loopback device lacks the format attributes its
        // context needs, which is how the test of a failed context gets a device without one.
        if (!withAttributes) d.contextAttributes.clear();
        d.close = [closes](ALCdevice* device) {
            ++*closes;
            alcCloseDevice(device);
        };
        return d;
    };
}

// Plays `samples` of a sine on buffer 0 and waits (up to a minute) for the source to
// stop: devices that really mix end it, stuck ones leave it playing.
void expectPlaysToTheEnd(CDSoundEngine* engine, int samples) {
    std::vector<short> data = sine(samples);
    // The byte size is samples × 2, since the data is 16-bit mono.
    ASSERT_TRUE(engine->loadBufferFromData(0, data.data(), AL_FORMAT_MONO16, data.size() * 2, kRate));
    ALuint source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    ASSERT_LT(source, kRefused);
    ALint state = AL_PLAYING;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state == AL_PLAYING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    // The source must reach AL_STOPPED; a device that never mixes leaves it AL_PLAYING until the
    // deadline, and the test fails here.
    EXPECT_EQ(state, AL_STOPPED);
}
}  // namespace

// ---- Start-up, devices and shut-down ----

TEST_F(SoundEngineTest, StartsWithAllSourcesInOneGroup) {
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    // All 32 sources start available, with 32 distinct OpenAL names, and every one of the 64
    // buffer records starts CD_BS_EMPTY.
    std::set<ALuint> names;
    for (int i = 0; i < 32; ++i) {
        EXPECT_TRUE(engine->_sourceRecord(i)->available);
        names.insert(sourceName(i));
    }
    EXPECT_EQ(names.size(), 32u);
    for (int id = 0; id < 64; ++id) EXPECT_EQ(engine->_bufferRecord(id).state, CD_BS_EMPTY) << id;
}

TEST(SoundEngineDevice, DefaultDeviceWorksWithoutASoundCard) {
    // init() without a factory uses the default device, and the engine is expected to function
    // even on a machine without a sound card.
    auto* engine = new CDSoundEngine();
    engine->init();
    EXPECT_TRUE(engine->functioning());
    std::vector<short> data = sine(kRate / 10);
    EXPECT_TRUE(engine->loadBufferFromData(0, data.data(), AL_FORMAT_MONO16, data.size() * 2, kRate));
    EXPECT_LT(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kRefused);
    engine->release();
}

// The launch opens the default output ahead on a thread; the first engine that
// opens the default device at that rate takes it, and plays on it.
TEST(SoundEngineDevice, PreparedDefaultOutputIsTakenByTheFirstDefaultEngine) {
    const int rate = static_cast<int>(CDSoundEngine::mixerSampleRate());
    CDPreparedOutput taken;
    // A prepared output is matched by rate; with none prepared, both the discard and the take do
    // nothing.
    cdDiscardPreparedOutput();  // nothing prepared: nothing to do
    EXPECT_FALSE(cdTakePreparedOutput(rate, &taken));

    // An output prepared at rate + 1 is not taken at rate. The discard closes it, so it cannot be
    // taken at its own rate afterwards either.
    cdPrepareDefaultOutput(rate + 1);  // another rate is left alone, then closed
    EXPECT_FALSE(cdTakePreparedOutput(rate, &taken));
    cdDiscardPreparedOutput();
    EXPECT_FALSE(cdTakePreparedOutput(rate + 1, &taken));

    cdPrepareDefaultOutput(rate);
    auto* engine = new CDSoundEngine();
    engine->init();
    // init() took the prepared output at this rate, so there is none left to take.
    EXPECT_FALSE(cdTakePreparedOutput(rate, &taken));  // the engine took it
    ASSERT_TRUE(engine->functioning());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    expectPlaysToTheEnd(engine, kRate / 20);
    engine->release();

    // An engine with a device factory of its own never takes a prepared output.
    cdPrepareDefaultOutput(rate);
    int closes = 0;
    engine = new CDSoundEngine();
    engine->init(observedLoopback(&closes));
    EXPECT_TRUE(engine->functioning());
    engine->release();
    // Release closes the factory's device exactly once.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(cdTakePreparedOutput(rate, &taken));
    if (taken.context) alcDestroyContext(taken.context);
    cdCloseDevice(taken.device);
}

TEST(SoundEngineDevice, SilentFallbackDevicePlaysSoundsToTheirEnd) {
    // What the engine plays on when the system has no default device.
    auto* engine = new CDSoundEngine();
    engine->init([] { return cdOpenSilentDevice(kRate); });
    ASSERT_TRUE(engine->functioning());
    expectPlaysToTheEnd(engine, kRate / 20);  // 50 ms
    engine->release();
}

TEST(SoundEngineDevice, NoDeviceLeavesAnEngineThatRefusesEverything) {
    auto* engine = new CDSoundEngine();
    // init still returns true when the factory yields an empty device, but the engine does not
    // function. It has no context and no sources, every load and play is refused, stop calls do
    // nothing harmful, and the master gain is only stored.
    EXPECT_TRUE(engine->init([] { return CDAudioDevice{}; }));
    EXPECT_FALSE(engine->functioning());
    EXPECT_FALSE(engine->enabled());
    EXPECT_EQ(engine->openALContext(), nullptr);
    EXPECT_EQ(engine->sourceTotal(), 0);
    short data[4] = {};
    EXPECT_FALSE(engine->loadBufferFromData(0, data, AL_FORMAT_MONO16, sizeof data, kRate));
    EXPECT_FALSE(engine->loadBuffer(0, "/nonexistent.wav"));
    EXPECT_FALSE(engine->unloadBuffer(0));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->stopAllSounds();
    engine->stopSourceGroup(0);
    engine->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->release();
}

TEST(SoundEngineDevice, DeviceIsClosedWhenNoContextCanBeMade) {
    int closes = 0;
    auto* engine = new CDSoundEngine();
    engine->init(observedLoopback(&closes, /*withAttributes=*/false));
    EXPECT_FALSE(engine->functioning());
    // The device is closed during init once no context can be made, and release does not close it
    // a second time.
    EXPECT_EQ(closes, 1);
    engine->release();
    EXPECT_EQ(closes, 1);
}

TEST(SoundEngineDevice, ReleaseDestroysItsOwnContextAndLeavesTheCurrentOne) {
    int closesA = 0, closesB = 0;
    auto* a = new CDSoundEngine();
    a->init(observedLoopback(&closesA));
    auto* b = new CDSoundEngine();
    b->init(observedLoopback(&closesB));
    ASSERT_TRUE(a->functioning());
    ASSERT_TRUE(b->functioning());
    // b was made last, so its context is current.
    ASSERT_EQ(alcGetCurrentContext(), b->openALContext());

    // Releasing a destroys only a's context and closes only a's device, so b stays current and can
    // still load and play.
    a->release();
    EXPECT_EQ(closesA, 1);
    EXPECT_EQ(alcGetCurrentContext(), b->openALContext());
    // b's sources and buffers are untouched.
    std::vector<short> data = sine(1000);
    ASSERT_TRUE(b->loadBufferFromData(0, data.data(), AL_FORMAT_MONO16, data.size() * 2, kRate));
    EXPECT_LT(b->playSound(0, 0, 1, 0, 1, false), kRefused);

    // Releasing b, whose context is current, leaves no context current.
    b->release();
    EXPECT_EQ(closesB, 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST(SoundEngineDevice, ReleaseDuringAnInterruptionStillCleansUp) {
    int closes = 0;
    auto* engine = new CDSoundEngine();
    engine->init(observedLoopback(&closes));
    ASSERT_TRUE(engine->functioning());
    // With no context current, release still closes the engine's device and leaves the current
    // context null.
    alcMakeContextCurrent(nullptr);  // as the audio manager does while interrupted
    engine->release();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// ---- Buffers ----

TEST_F(SoundEngineTest, BufferTableGrowsInSteps) {
    struct Step {
        int soundId;
        int total;
    };
    // Each step adds 16 records until the id fits: 63 fits in 64, 64 grows the table to 80, 80 to
    // 96, 100 needs 101 records so 96 grows to 112, and 111 fits in 112.
    for (Step step : {Step{63, 64}, Step{64, 80}, Step{80, 96}, Step{100, 112}, Step{111, 112}}) {
        EXPECT_TRUE(loadTone(step.soundId, 100)) << step.soundId;
        EXPECT_EQ(engine->bufferTotal(), step.total) << step.soundId;
    }
    // The new records got buffers of their own and start empty.
    std::set<ALuint> names;
    // All 112 records hold distinct, nonzero buffer names, and only the five loaded ids are
    // CD_BS_LOADED.
    for (int id = 0; id < 112; ++id) {
        _bufferInfo info = engine->_bufferRecord(id);
        EXPECT_NE(info.alBuffer, 0u) << id;
        names.insert(info.alBuffer);
        bool loaded = id == 63 || id == 64 || id == 80 || id == 100 || id == 111;
        EXPECT_EQ(info.state, loaded ? CD_BS_LOADED : CD_BS_EMPTY) << id;
    }
    EXPECT_EQ(names.size(), 112u);
}

TEST_F(SoundEngineTest, ReloadStopsThePlayersAndUsesAFreshBuffer) {
    ASSERT_TRUE(loadTone(3));
    ALuint source = engine->playSound(3, 0, 1, 0, 1, true);
    ASSERT_LT(source, kRefused);
    EXPECT_EQ(sourceState(source), AL_PLAYING);

    // Reloading id 3 while it loops stops its source and unbinds the buffer both in OpenAL and in
    // source record 0, the source the first play took. The new size is 4000 bytes, two for each of
    // the 2000 samples.
    ASSERT_TRUE(loadTone(3, 2000));
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    EXPECT_EQ(sourceBuffer(source), 0u);
    EXPECT_EQ(engine->_sourceRecord(0)->boundBuffer.load(), 0u);
    _bufferInfo info = engine->_bufferRecord(3);
    EXPECT_EQ(info.state, CD_BS_LOADED);
    EXPECT_EQ(engine->bufferSizeInBytes(3), 4000);
}

TEST_F(SoundEngineTest, UnloadDetachesSoundSourcesToo) {
    // The sound source handed out below is used only within this pool's scope.
    NSAutoreleasePool pool;
    ASSERT_TRUE(loadTone(1));
    CDSoundSource* held = engine->soundSourceForSound(1, 0);
    ASSERT_NE(held, nullptr);
    held->play();
    // Unloading stops a playing sound source, unbinds it, empties the record and makes the id
    // invalid.
    ASSERT_TRUE(engine->unloadBuffer(1));
    EXPECT_FALSE(held->isPlaying());
    EXPECT_EQ(sourceBuffer(held->sourceId()), 0u);
    EXPECT_EQ(engine->_bufferRecord(1).state, CD_BS_EMPTY);
    EXPECT_FALSE(engine->validateBufferId(1));
}

TEST_F(SoundEngineTest, NullDataMarksTheIdFailed) {
    ASSERT_TRUE(loadTone(5));
    // A null data pointer fails the load and marks the record CD_BS_FAILED, and plays of a failed
    // id are refused until a good load.
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, AL_FORMAT_MONO16, 100, kRate));
    EXPECT_EQ(engine->_bufferRecord(5).state, CD_BS_FAILED);
    EXPECT_EQ(engine->playSound(5, 0, 1, 0, 1, false), kRefused);
    // A later good load recovers the id.
    EXPECT_TRUE(loadTone(5));
    EXPECT_LT(engine->playSound(5, 0, 1, 0, 1, false), kRefused);
}

TEST_F(SoundEngineTest, RejectedDataRecordsTheOpenALError) {
    short data[8] = {};
    // OpenAL rejects this format value; the engine keeps its error code and marks id 2 failed. A
    // negative id is rejected as well.
    EXPECT_FALSE(engine->loadBufferFromData(2, data, 0x1234, sizeof data, kRate));
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
    EXPECT_EQ(engine->_bufferRecord(2).state, CD_BS_FAILED);
    EXPECT_FALSE(engine->loadBufferFromData(-1, data, AL_FORMAT_MONO16, sizeof data, kRate));
}

TEST_F(SoundEngineTest, BufferQueries) {
    struct Case {
        ALenum format;
        int bytes;
        int rate;
        float seconds;
    };
    // Duration is bytes / (rate × channels × bytes per sample): 88200/(44100×1×2) = 1,
    // 22050/(22050×1×1) = 1, 44100/(22050×2×1) = 1, and 88200/(44100×2×2) = 0.5.
    const Case cases[] = {
        {AL_FORMAT_MONO16, 88200, 44100, 1.0f},
        {AL_FORMAT_MONO8, 22050, 22050, 1.0f},
        {AL_FORMAT_STEREO8, 44100, 22050, 1.0f},
        {AL_FORMAT_STEREO16, 88200, 44100, 0.5f},
    };
    int id = 10;
    for (const Case& c : cases) {
        std::vector<unsigned char> data(c.bytes, 128);
        ASSERT_TRUE(engine->loadBufferFromData(id, data.data(), c.format, c.bytes, c.rate)) << c.format;
        EXPECT_TRUE(engine->validateBufferId(id));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(id), c.seconds) << c.format;
        EXPECT_EQ(engine->bufferSizeInBytes(id), c.bytes);
        EXPECT_EQ(engine->bufferFrequencyInHertz(id), c.rate);
        ++id;
    }
    // Id 0 is in range but was never loaded, and 64 lies one past the starting table; all four
    // queries answer false or -1 for each bad id.
    for (int bad : {-1, 0, 64, 100000}) {
        EXPECT_FALSE(engine->validateBufferId(bad)) << bad;
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(bad), -1.0f) << bad;
        EXPECT_EQ(engine->bufferSizeInBytes(bad), -1) << bad;
        EXPECT_EQ(engine->bufferFrequencyInHertz(bad), -1) << bad;
    }
}

TEST_F(SoundEngineTest, IdsOutsideTheTablesAreRefused) {
    EXPECT_FALSE(engine->unloadBuffer(-1));
    EXPECT_FALSE(engine->unloadBuffer(64));
    EXPECT_EQ(engine->playSound(-1, 0, 1, 0, 1, false), kRefused);
    EXPECT_EQ(engine->playSound(5000, 0, 1, 0, 1, false), kRefused);
    ASSERT_TRUE(loadTone(0));
    // With only group 0 defined, groups 1 and -1 give kNoSource rather than kRefused. Group calls
    // on unknown indexes change nothing, as the last play shows.
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), kNoSource);
    EXPECT_EQ(engine->playSound(0, -1, 1, 0, 1, false), kNoSource);
    EXPECT_FALSE(engine->sourceGroupEnabled(7));
    EXPECT_FALSE(engine->sourceGroupEnabled(-3));
    engine->setSourceGroupEnabled(7, true);
    engine->setSourceGroupNonInterruptible(-1, true);
    engine->stopSourceGroup(9);
    EXPECT_EQ(engine->_getSourceIndexForSourceGroup(4), static_cast<int>(CDSoundNoSource));
    EXPECT_LT(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
}

TEST_F(SoundEngineTest, PlaysWhileABackgroundLoadGrowsTheTable) {
    ASSERT_TRUE(loadTone(0, 1000));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        std::vector<short> data = sine(200);
        // The worker loads ids 64, 71, … 1198. Reaching 1198 needs 1199 records, and 64 + 16 × 71
        // = 1200 is the first table size that fits, hence bufferTotal ≥ 1200.
        for (int id = 64; id < 1200; id += 7) {
            engine->loadBufferFromData(id, data.data(), AL_FORMAT_MONO16, data.size() * 2, kRate);
        }
        done = true;
    });
    int plays = 0;
    // At least one play even when the loader finishes first on a busy machine.
    do {
        EXPECT_LT(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
        EXPECT_TRUE(engine->validateBufferId(0));
        ++plays;
    } while (!done);
    loader.join();
    EXPECT_GT(plays, 0);
    EXPECT_GE(engine->bufferTotal(), 1200);
    EXPECT_TRUE(engine->validateBufferId(1191));
}

// ---- Source groups ----

TEST_F(SoundEngineTest, RotatesOverTheGroupAndCutsTheOldest) {
    ASSERT_TRUE(loadTone(0));
    ASSERT_TRUE(loadTone(1));
    std::vector<ALuint> played;
    // Looping plays take the 32 sources in order. The 33rd play takes source 0 back, binding
    // buffer 1 and cutting its sound, while source 1 plays on.
    for (int i = 0; i < 32; ++i) {
        ALuint s = engine->playSound(0, 0, 1, 0, 1, true);
        ASSERT_LT(s, kRefused);
        EXPECT_EQ(s, sourceName(i)) << "plays take the sources in order";
        played.push_back(s);
    }
    for (ALuint s : played) EXPECT_EQ(sourceState(s), AL_PLAYING);
    // The 33rd lands on the first source and cuts its sound off.
    ALuint again = engine->playSound(1, 0, 1, 0, 1, false);
    EXPECT_EQ(again, played[0]);
    EXPECT_EQ(sourceBuffer(again), engine->_bufferRecord(1).alBuffer);
    EXPECT_EQ(sourceState(played[1]), AL_PLAYING);
}

TEST_F(SoundEngineTest, GroupsTakeConsecutiveSources) {
    ASSERT_TRUE(loadTone(0));
    // Counts {2, 3, 27} give group 0 sources 0–1, group 1 sources 2–4 and group 2 sources 5–31.
    // Each group rotates on its own: group 1 goes 2, 3, 4 and back to 2, while group 0 still
    // starts at 0.
    engine->defineSourceGroups(std::vector<int>{2, 3, 27});
    EXPECT_EQ(engine->sourceGroupTotal(), 3u);
    struct Expect {
        int group;
        int sourceIndex;
    };
    const Expect order[] = {{1, 2}, {1, 3}, {1, 4}, {1, 2}, {0, 0}, {0, 1}, {0, 0}, {2, 5}, {2, 6}};
    for (const Expect& e : order) {
        EXPECT_EQ(engine->playSound(0, e.group, 1, 0, 1, false), sourceName(e.sourceIndex))
            << "group " << e.group;
    }
}

TEST_F(SoundEngineTest, RedefiningGroupsStopsEverySound) {
    ASSERT_TRUE(loadTone(0));
    ALuint s = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_EQ(sourceState(s), AL_PLAYING);
    const int counts[] = {16, 16};
    // Defining groups again stops every playing sound, even when the new counts still add up to
    // 32.
    engine->defineSourceGroups(counts, 2);
    EXPECT_EQ(sourceState(s), AL_STOPPED);
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
}

TEST_F(SoundEngineTest, GroupsWithoutUsableSourcesFindNothing) {
    ASSERT_TRUE(loadTone(0));
    // Group 0 is empty, group 1 asks for more than the 2 sources left, group 2
    // has none left at all, a negative count counts as none.
    engine->defineSourceGroups(std::vector<int>{0, 30, 10, 4, -5});
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kNoSource);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), sourceName(0));
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), sourceName(30));
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), sourceName(31));
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), sourceName(30));
    EXPECT_EQ(engine->playSound(0, 3, 1, 0, 1, false), kNoSource);
    EXPECT_EQ(engine->playSound(0, 4, 1, 0, 1, false), kNoSource);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->setSourceGroupEnabled(0, true);
    engine->stopSourceGroup(3);
}

TEST_F(SoundEngineTest, SkipsLockedSlots) {
    ASSERT_TRUE(loadTone(0));
    engine->defineSourceGroups(std::vector<int>{4, 28});
    // Locked slots 1 and 2 are skipped, so the rotation gives 0, 3, 0. After 2 is unlocked, the
    // search from 1 finds 2.
    engine->_lockSource(1, true);
    engine->_lockSource(2, true);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(0));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(3));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(0));
    engine->_lockSource(2, false);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(2));
    // Every slot locked: nothing to take.
    for (int i = 0; i < 4; ++i) engine->_lockSource(i, true);
    // With all four slots locked, group 0 finds nothing, while group 1 still takes its first
    // source, 4.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kNoSource);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), sourceName(4));
}

TEST_F(SoundEngineTest, NonInterruptibleGroupWaitsForAFreeSource) {
    ASSERT_TRUE(loadTone(0));
    engine->defineSourceGroups(std::vector<int>{4, 28});
    // In a non-interruptible group, only a source that is not playing can be taken.
    engine->setSourceGroupNonInterruptible(0, true);
    std::vector<ALuint> played;
    for (int i = 0; i < 4; ++i) played.push_back(engine->playSound(0, 0, 1, 0, 1, true));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(played[i], sourceName(i));

    // All four play: the search fails and stops nothing.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), kNoSource);
    for (ALuint s : played) EXPECT_EQ(sourceState(s), AL_PLAYING);

    // The failed search left the start where it was; the first free source is taken.
    engine->stopSound(played[2]);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), played[2]);
    engine->stopSound(played[1]);
    engine->stopSound(played[3]);
    // The search starts after the last source taken (2), so the stopped 3 is found before the
    // stopped 1.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), played[3]);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), played[1]);

    // Interruptible again: the rotation cuts a playing source.
    engine->setSourceGroupNonInterruptible(0, false);
    // The rotation goes on after 1 and takes 2 although it is playing.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), played[2]);
}

TEST_F(SoundEngineTest, DisabledGroupRefusesUntilEnabledAgain) {
    ASSERT_TRUE(loadTone(0));
    engine->defineSourceGroups(std::vector<int>{2, 30});
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    ALuint s = engine->playSound(0, 0, 1, 0, 1, true);
    ALuint other = engine->playSound(0, 1, 1, 0, 1, true);
    // Setting this flag to true stops the group's sound and refuses its plays, and group 1 keeps
    // playing. Setting it back to false lets plays through again.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(sourceState(s), AL_STOPPED);
    EXPECT_EQ(sourceState(other), AL_PLAYING);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_LT(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
}

// ---- Enable, mute and gain ----

TEST_F(SoundEngineTest, DisabledRefusesAndStopsEverything) {
    ASSERT_TRUE(loadTone(0));
    ALuint s = engine->playSound(0, 0, 1, 0, 1, true);
    // Disabling stops every sound and refuses plays until the engine is enabled again.
    engine->setEnabled(false);
    EXPECT_EQ(sourceState(s), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
    engine->setEnabled(true);
    EXPECT_LT(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
}

TEST_F(SoundEngineTest, MuteKeepsTheGainSetMeanwhile) {
    auto listenerGain = [] {
        ALfloat g = -1;
        alGetListenerf(AL_GAIN, &g);
        return g;
    };
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    // While muted, a new master gain is stored but the listener stays at 0. Unmuting applies the
    // latest 0.3, and a repeated setMute(true) does not overwrite the saved gain with 0.
    engine->setMasterGain(0.3f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
    engine->setMute(true);  // no change: the saved gain stays
    engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.3f);

    engine->setMute(true);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.3f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
}

TEST_F(SoundEngineTest, PostsBadAlContextWhenNoContextIsCurrent) {
    ASSERT_TRUE(loadTone(0));
    NotificationWaiter bad(kCDN_BadAlContext);
    // With no context current, the play gives kNoSource, posts kCDN_BadAlContext once and records
    // an error. Once the context is current again, plays work and nothing more is posted.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kNoSource);
    EXPECT_EQ(bad.count(), 1);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_LT(engine->playSound(0, 0, 1, 0, 1, false), kRefused);
    EXPECT_EQ(bad.count(), 1);
}

// ---- What is mixed ----

TEST_F(SoundEngineMixing, MixesAPlayedEffect) {
    // Silence is any total below 1e-6, checked before anything plays.
    EXPECT_LT(render().total(), 1e-6);
    ASSERT_TRUE(loadTone(0));
    ALuint s = engine->playSound(0, 0, 1, 0, 1, false);
    ASSERT_LT(s, kRefused);
    Levels playing = render();
    EXPECT_GT(playing.left, 0.05);
    EXPECT_GT(playing.right, 0.05);
    // Pan 0 puts the tone in the center, so left and right agree to within 20% of the left level.
    EXPECT_NEAR(playing.left, playing.right, playing.left * 0.2);

    engine->stopSound(s);
    // One render of 1024 is taken and ignored, so the silence check measures only output after the
    // stop.
    render(1024);
    EXPECT_LT(render().total(), 1e-6);
}

TEST_F(SoundEngineMixing, MixesNothingWhileMutedOrDisabled) {
    ASSERT_TRUE(loadTone(0));
    engine->setMute(true);
    engine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_LT(render().total(), 1e-6);
    engine->setMute(false);
    EXPECT_GT(render().total(), 0.05);

    engine->setEnabled(false);
    render(1024);
    EXPECT_LT(render().total(), 1e-6);

    engine->setEnabled(true);
    // One group holds all 32 sources. Setting group 0's flag to true after the looping play
    // silences the mix.
    engine->defineSourceGroups(std::vector<int>{32});
    engine->playSound(0, 0, 1, 0, 1, true);
    engine->setSourceGroupEnabled(0, true);
    render(1024);
    EXPECT_LT(render().total(), 1e-6);
}

TEST_F(SoundEngineMixing, GainScalesTheMix) {
    ASSERT_TRUE(loadTone(0));
    ALuint s = engine->playSound(0, 0, 1, 0, 1.0f, true);
    double full = render().total();
    engine->stopSound(s);
    render(1024);
    s = engine->playSound(0, 0, 1, 0, 0.5f, true);
    double half = render().total();
    EXPECT_NEAR(half / full, 0.5, 0.05);
    engine->setMasterGain(0.5f);
    render(1024);
    // Gains multiply: source gain 0.5 halves the level, and master gain 0.5 on top of it gives
    // 0.25 of full.
    EXPECT_NEAR(render().total() / full, 0.25, 0.03);
}

TEST_F(SoundEngineMixing, PanMovesTheSoundAcross) {
    ASSERT_TRUE(loadTone(0));
    struct Case {
        float pan;
        bool leftLouder;
    };
    // At pan -1 the left level must be more than four times the right, and at pan +1 the reverse.
    for (Case c : {Case{-1.0f, true}, Case{1.0f, false}}) {
        ALuint s = engine->playSound(0, 0, 1, c.pan, 1, true);
        Levels l = render();
        if (c.leftLouder) {
            EXPECT_GT(l.left, 4 * l.right) << c.pan;
        } else {
            EXPECT_GT(l.right, 4 * l.left) << c.pan;
        }
        engine->stopSound(s);
        render(1024);
    }
}
