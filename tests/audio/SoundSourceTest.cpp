/*
 * Tests CDSoundSource objects taken from a loopback engine, CDAudioInterruptTargetGroup passing
 * mute and enable to its members, and loading batches of buffers on a background thread. Source
 * tests load two tones into a fresh engine and take sources inside a local autorelease pool,
 * retaining them so each test releases them itself. Audible effects are measured by rendering the
 * loopback mix directly. After each change a short render is thrown away so a gain ramp does not
 * skew the next measurement. The asynchronous tests build their own engine on a device that
 * signals its closing, so they can wait for teardown even when it happens on the loading thread.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "CDAsynchBufferLoader.h"
#include "CDAudioInterruptTargetGroup.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "SoundEngineTestSupport.h"

using namespace sndtest;

namespace {
// Every test in this fixture starts with sound 0 and sound 1 loaded, so a source can attach at
// once.
class SoundSourceTest : public LoopbackEngineTest {
protected:
    void SetUp() override {
        LoopbackEngineTest::SetUp();
        // 44100 frames at 44100 Hz make sound 0 one second long.
        ASSERT_TRUE(loadTone(0));
        // 22050 frames make sound 1 half a second long; the duration checks after setSoundId rely
        // on both lengths.
        ASSERT_TRUE(loadTone(1, 22050));
    }
    // Held past the pool so a test decides when the source goes.
    CDSoundSource* take(int soundId, int group = 0) {
        NSAutoreleasePool pool;
        return ns_retain(engine->soundSourceForSound(soundId, group));
    }
};
}  // namespace

TEST_F(SoundSourceTest, HoldsItsSlotOutOfTheRotation) {
    // Group 0 gets three slots (0 to 2), so three held sources use up the whole group.
    engine->defineSourceGroups(std::vector<int>{3, 29});
    CDSoundSource* held = take(0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->sourceIndex(), 0);
    EXPECT_EQ(held->sourceId(), sourceName(0));
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_FLOAT_EQ(held->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(held->pan(), 0.0f);
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    EXPECT_FALSE(held->looping());
    EXPECT_EQ(sourceBuffer(held->sourceId()), engine->_bufferRecord(0).alBuffer);

    // Four plays in group 0 rotate over the free slots; even with the final flag true, none may
    // land on the held slot.
    for (int i = 0; i < 4; ++i) EXPECT_NE(engine->playSound(1, 0, 1, 0, 1, true), held->sourceId());

    // Every slot of the group held: plain plays find nothing.
    CDSoundSource* second = take(0);
    CDSoundSource* third = take(0);
    ASSERT_NE(third, nullptr);
    // With all three slots of group 0 held, a play finds no source and a further take gets
    // nullptr.
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), CDSoundNoSource);
    EXPECT_EQ(take(0), nullptr);

    // Releasing a held source gives its slot back to the rotation.
    second->release();
    // Slot 1 was the second one taken, so after its release it is the only free slot and the play
    // must land there.
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), sourceName(1));
    held->release();
    third->release();
}

// Releasing the last reference to a source does not stop its sound: the OpenAL source keeps
// playing and its slot record keeps buffer 0 bound.
TEST_F(SoundSourceTest, ReleasingWhilePlayingLeavesTheSoundPlaying) {
    CDSoundSource* s = take(0);
    ASSERT_TRUE(s->play());
    ALuint name = s->sourceId();
    s->release();
    EXPECT_EQ(sourceState(name), AL_PLAYING);
    EXPECT_EQ(engine->_sourceRecord(0)->boundBuffer.load(), engine->_bufferRecord(0).alBuffer);
}

TEST_F(SoundSourceTest, AttachingAnUnknownIdGivesNothingAndFreesTheSlot) {
    // Group 0 has a single slot here, so if a failed attach kept that slot, the play below would
    // find no source.
    engine->defineSourceGroups(std::vector<int>{1, 31});
    EXPECT_EQ(take(500), nullptr);
    EXPECT_EQ(take(-1), nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(0));
    // Only groups 0 and 1 are defined, so group 7 yields nothing.
    EXPECT_EQ(take(0, 7), nullptr);
}

// Each setter must read back through its getter, and play, pause and rewind must move the OpenAL
// state to playing, paused and initial.
TEST_F(SoundSourceTest, ControlsTheSoundWhileItPlays) {
    CDSoundSource* s = take(0);
    s->setPitch(1.5f);
    s->setPan(-0.5f);
    s->setGain(0.25f);
    s->setLooping(true);
    EXPECT_FLOAT_EQ(s->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(s->pan(), -0.5f);
    EXPECT_FLOAT_EQ(s->gain(), 0.25f);
    EXPECT_TRUE(s->looping());
    EXPECT_EQ(s->lastError(), AL_NO_ERROR);

    EXPECT_TRUE(s->play());
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->pause());
    EXPECT_EQ(sourceState(s->sourceId()), AL_PAUSED);
    EXPECT_TRUE(s->rewind());
    EXPECT_EQ(sourceState(s->sourceId()), AL_INITIAL);
    EXPECT_TRUE(s->play());
    EXPECT_TRUE(s->stop());
    EXPECT_FALSE(s->isPlaying());

    // Durations come from the bound buffer's length: 1 s for sound 0 and 0.5 s for sound 1.
    // setSoundId also rebinds the OpenAL buffer.
    EXPECT_FLOAT_EQ(s->durationInSeconds(), 1.0f);
    s->setSoundId(1);
    EXPECT_EQ(s->soundId(), 1);
    EXPECT_FLOAT_EQ(s->durationInSeconds(), 0.5f);
    EXPECT_EQ(sourceBuffer(s->sourceId()), engine->_bufferRecord(1).alBuffer);

    // An out-of-range setting is an OpenAL error, recorded and not raised.
    s->setPitch(-3.0f);
    // The error is kept in lastError and left there for the caller to read.
    EXPECT_EQ(s->lastError(), AL_INVALID_VALUE);
    s->release();
}

// Muting sets the OpenAL gain to 0 but keeps the requested gain. A setGain while muted only
// updates that kept value, which unmuting then applies.
TEST_F(SoundSourceTest, MuteRestoresTheGainSetMeanwhile) {
    CDSoundSource* s = take(0);
    // Reads the gain straight from OpenAL. It starts at -1 so a failed read cannot look like a
    // real gain.
    auto alGain = [&] {
        ALfloat g = -1;
        alGetSourcef(s->sourceId(), AL_GAIN, &g);
        return g;
    };
    s->setGain(0.6f);
    s->setMute(true);
    EXPECT_FLOAT_EQ(alGain(), 0.0f);
    EXPECT_FLOAT_EQ(s->gain(), 0.6f);
    s->setGain(0.4f);
    EXPECT_FLOAT_EQ(alGain(), 0.0f);
    s->setMute(false);
    EXPECT_FLOAT_EQ(alGain(), 0.4f);
    s->release();
}

// Disabling stops the sound at once, and play keeps returning false until the source is enabled
// again.
TEST_F(SoundSourceTest, DisabledSourceStopsAndRefusesToPlay) {
    CDSoundSource* s = take(0);
    ASSERT_TRUE(s->play());
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->play());
    s->setEnabled(true);
    EXPECT_TRUE(s->play());
    s->release();
}

TEST_F(SoundSourceTest, PlayWithoutAContextPostsBadAlContext) {
    CDSoundSource* s = take(0);
    // Clearing the current context makes the OpenAL call inside play fail.
    NotificationWaiter bad(kCDN_BadAlContext);
    alcMakeContextCurrent(nullptr);
    EXPECT_FALSE(s->play());
    // Counted without waiting, so the notification is expected to be posted before play returns.
    EXPECT_EQ(bad.count(), 1);
    EXPECT_NE(s->lastError(), AL_NO_ERROR);
    // Restores the context so the release and the fixture's TearDown run against a working
    // context.
    alcMakeContextCurrent(engine->openALContext());
    s->release();
}

// Redefining groups as {2, 30} must not hand out held slot 0: both plays land on slot 1 until the
// source is released.
TEST_F(SoundSourceTest, KeepsItsSlotWhenGroupsAreRedefined) {
    CDSoundSource* s = take(0);
    ASSERT_EQ(s->sourceIndex(), 0);
    engine->defineSourceGroups(std::vector<int>{2, 30});
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(1));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(1));
    s->release();
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), sourceName(0));
}

// Once the engine is gone the source reports a null engine. play and isPlaying give false,
// durationInSeconds gives -1, and setters do nothing.
TEST_F(SoundSourceTest, OutlivingTheEngineIsHarmless) {
    CDSoundSource* s = take(0);
    engine->release();
    engine = nullptr;
    EXPECT_EQ(s->engine(), nullptr);
    EXPECT_FALSE(s->play());
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->durationInSeconds(), -1.0f);
    s->setGain(0.5f);
    s->setSoundId(1);
    s->release();
}

TEST_F(SoundSourceTest, MixesThroughItsOwnGainAndPan) {
    CDSoundSource* s = take(0);
    s->setLooping(true);
    s->play();
    // Full-level RMS of the looping tone, the reference for the gain ratio.
    double full = render().total();
    s->setGain(0.5f);
    // A short render after each change lets any gain ramp pass before the measured render.
    render(1024);
    EXPECT_NEAR(render().total() / full, 0.5, 0.05);
    s->setPan(1.0f);
    render(1024);
    Levels l = render();
    // Panned fully right, the right channel must carry more than four times the left.
    EXPECT_GT(l.right, 4 * l.left);
    s->setMute(true);
    render(1024);
    EXPECT_LT(render().total(), 1e-6);
    s->release();
}

// ---- Interrupt groups ----

namespace {
struct Member : NSObject, CDAudioInterruptProtocol {
    bool mute() const override { return muted; }
    void setMute(bool v) override {
        muted = v;
        ++calls;
    }
    bool enabled() const override { return on; }
    void setEnabled(bool v) override {
        on = v;
        ++calls;
    }
    bool muted = false;
    bool on = true;
    int calls = 0;
};
}  // namespace

TEST(SoundSourceInterruptGroup, PassesMuteAndEnableToItsMembers) {
    auto* group = new CDAudioInterruptTargetGroup();
    group->init();
    auto* a = new Member();
    auto* b = new Member();
    group->addAudioInterruptTarget(a);
    // One reference from new and one taken by the group.
    EXPECT_EQ(a->retainCount(), 2u);

    group->setMute(true);
    EXPECT_TRUE(a->muted);
    // Joining a muted group mutes at once.
    group->addAudioInterruptTarget(b);
    EXPECT_TRUE(b->muted);
    group->setMute(false);
    EXPECT_FALSE(a->muted);
    EXPECT_FALSE(b->muted);

    group->setEnabled(false);
    EXPECT_FALSE(a->on);
    EXPECT_FALSE(b->on);
    int calls = a->calls;
    group->setEnabled(false);  // unchanged: nothing passed on
    EXPECT_EQ(a->calls, calls);

    group->removeAudioInterruptTarget(a);
    // Removal drops the group's reference, leaving only the one from new.
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(group->count(), 1u);
    group->setEnabled(true);
    // a was removed before the group was re-enabled, so it stays off.
    EXPECT_FALSE(a->on);
    EXPECT_TRUE(b->on);

    group->release();
    // Releasing the group drops its hold on every remaining member.
    EXPECT_EQ(b->retainCount(), 1u);
    a->release();
    b->release();
}

// The same group logic applied to a real playing source silences and restores the rendered mix.
TEST_F(SoundSourceTest, InterruptGroupMutesRealSources) {
    auto* group = new CDAudioInterruptTargetGroup();
    group->init();
    CDSoundSource* s = take(0);
    s->setLooping(true);
    s->play();
    group->addAudioInterruptTarget(s);
    group->setMute(true);
    render(1024);
    EXPECT_LT(render().total(), 1e-6);
    group->setMute(false);
    render(1024);
    EXPECT_GT(render().total(), 0.05);
    group->release();
    s->release();
}

// ---- Asynchronous loading ----

namespace {
// Records the progress seen as each file of a batch starts.
class RecordingEngine : public CDSoundEngine {
public:
    // Records the progress before each file loads. The mutex guards the vector because loading
    // runs on another thread.
    bool loadBuffer(int soundId, const std::string& filePath) override {
        {
            std::lock_guard<std::mutex> lock(m);
            progress.push_back(asynchLoadProgress());
        }
        return CDSoundEngine::loadBuffer(soundId, filePath);
    }
    std::mutex m;
    std::vector<float> progress;
};

// Each request comes from new plus init, and the caller owns that reference. The tests release it
// right after handing the batch over, so the engine must keep whatever the load still needs.
std::vector<CDBufferLoadRequest*> requests(const std::vector<std::pair<int, std::string>>& items) {
    std::vector<CDBufferLoadRequest*> result;
    for (const auto& [id, path] : items) {
        auto* r = new CDBufferLoadRequest();
        r->init(id, path);
        result.push_back(r);
    }
    return result;
}

void releaseAll(std::vector<CDBufferLoadRequest*>& rs) {
    for (auto* r : rs) r->release();
    rs.clear();
}
}  // namespace

TEST(SoundSourceAsynchLoad, LoadsABatchAndReportsProgress) {
    TempDir dir;
    // The extension picks the format: Ogg Vorbis for .ogg, 16-bit PCM WAV otherwise. Each file is
    // 2205 frames at 22050 Hz, i.e. 0.1 s.
    for (const char* name : {"a.wav", "b.wav", "d.ogg"}) {
        int format = std::string(name).ends_with(".ogg") ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS)
                                                         : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_TRUE(writeSoundFile(dir.at(name), format, 1, 22050, 2205));
    }
    ClosingLoopback device;
    auto* engine = new RecordingEngine();
    engine->init(device.factory());
    NotificationWaiter complete(kCDN_AsynchLoadComplete);
    // Four requests with ids that are not contiguous, and one file that does not exist.
    auto rs = requests({{0, dir.at("a.wav")}, {70, dir.at("b.wav")}, {2, dir.at("missing.wav")},
                        {3, dir.at("d.ogg")}});
    engine->loadBuffersAsynchronously(rs);
    releaseAll(rs);
    ASSERT_TRUE(complete.wait());

    // Before file k of 4 starts, progress is k/4: 0, 0.25, 0.5 and 0.75. The missing file still
    // counts as a step, and progress ends at 1.
    EXPECT_EQ(engine->progress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_TRUE(engine->validateBufferId(70));
    // The missing file leaves its buffer marked failed.
    EXPECT_EQ(engine->_bufferRecord(2).state, CD_BS_FAILED);
    EXPECT_TRUE(engine->validateBufferId(3));
    EXPECT_EQ(engine->bufferFrequencyInHertz(3), 22050);
    // Playing a failed buffer gives CDSoundRefused, while a loaded one gives a source name, which
    // compares below it.
    EXPECT_EQ(engine->playSound(2, 0, 1, 0, 1, false), CDSoundRefused);
    EXPECT_LT(engine->playSound(70, 0, 1, 0, 1, false), CDSoundRefused);
    engine->release();
    // The device closes only when the engine is finally destroyed, so this confirms the engine
    // went.
    EXPECT_TRUE(device.waitClosed());
}

// A progress of 0.4 set beforehand must be overwritten with 1, and the completion must still be
// posted with no files to load.
TEST(SoundSourceAsynchLoad, EmptyBatchStillCompletes) {
    ClosingLoopback device;
    auto* engine = new CDSoundEngine();
    engine->init(device.factory());
    engine->setAsynchLoadProgress(0.4f);
    NotificationWaiter complete(kCDN_AsynchLoadComplete);
    engine->loadBuffersAsynchronously({});
    ASSERT_TRUE(complete.wait());
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    engine->release();
    EXPECT_TRUE(device.waitClosed());
}

TEST(SoundSourceAsynchLoad, BatchKeepsTheEngineAliveUntilItEnds) {
    TempDir dir;
    ASSERT_TRUE(writeSoundFile(dir.at("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100));
    ClosingLoopback device;
    auto* engine = new CDSoundEngine();
    engine->init(device.factory());
    NotificationWaiter complete(kCDN_AsynchLoadComplete);
    auto rs = requests({{0, dir.at("a.wav")}, {1, dir.at("a.wav")}});
    engine->loadBuffersAsynchronously(rs);
    releaseAll(rs);
    engine->release();
    EXPECT_TRUE(complete.wait());
    // The batch held the last reference; the engine goes on the loading thread.
    EXPECT_TRUE(device.waitClosed());
}
