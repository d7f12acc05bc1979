/*
 * Tests the float interpolator and the property modifiers built on it. CDFloatInterpolator maps a
 * progress value t to a figure between a start and an end value, according to a curve type. Each
 * modifier holds a retained target, and modify(t) writes the interpolated figure into one property
 * of that target, stopping it at the end when stopTargetWhenComplete is set. The loopback fixture
 * plays a looping tone through one sound source, so changes to gain, pan, pitch and master gain
 * can be seen on the object and in the rendered mix. The last test uses streamed music instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CDLongAudioSource.h"
#include "CDPropertyModifier.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"
#include "SoundEngineTestSupport.h"

using namespace sndtest;

namespace {
// Returns a new, initialised interpolator that the caller must release.
CDFloatInterpolator* interpolator(int type, float s, float e) {
    auto* i = new CDFloatInterpolator();
    i->init(type, s, e);
    return i;
}

// Does the same for any modifier class. The target is taken as NSObject, so a test can give a
// target of the wrong kind on purpose.
template <class Modifier>
Modifier* modifier(NSObject* target, int type, float s, float e) {
    auto* m = new Modifier();
    m->init(target, type, s, e);
    return m;
}
}  // namespace

// A table of figures per curve type: linear from 1 to 0 at t 0.25 gives 0.75, and linear is not
// clamped for t below 0. The s-curve gives the midpoint at t 0.5, and exponential stays flat when
// start equals end. Types outside the known ones, 7 and -1 here, give 0 before the end.
TEST(FaderCurve, GivesTheFiguresOfEachType) {
    struct Case {
        int type;
        float start, end, t, expected;
    };
    const Case cases[] = {
        {kIT_Linear, 1.0f, 0.0f, 0.25f, 0.75f},
        {kIT_Linear, 0.0f, 1.0f, -0.5f, -0.5f},  // not clamped below 0
        {kIT_SCurve, 0.0f, 1.0f, 0.25f, 0.15625f},
        {kIT_SCurve, 0.0f, 1.0f, 0.5f, 0.5f},
        {kIT_SCurve, 2.0f, 0.0f, 0.75f, 0.3125f},
        {kIT_Exponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kIT_Exponential, 0.0f, 1.0f, 0.5f, 0.03025f},
        {kIT_Exponential, 0.0f, 1.0f, 0.999f, 0.9920925f},  // still short of the end
        {kIT_Exponential, 1.0f, 0.0f, 0.1f, 0.5f},
        {kIT_Exponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {kIT_Exponential, 0.5f, 0.5f, 0.3f, 0.5f},
        {7, 0.2f, 0.9f, 0.5f, 0.0f},
        {-1, 0.2f, 0.9f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CDFloatInterpolator* i = interpolator(c.type, c.start, c.end);
        EXPECT_NEAR(i->interpolate(c.t), c.expected, 1e-5) << "type " << c.type << " t " << c.t;
        i->release();
    }
}

// For types 0, 1, 2 and 7, any t of 1 or more, and NaN, must return exactly the end value, so a
// finished fade is never a rounding step away from it.
TEST(FaderCurve, EndsExactlyOnTheEndValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int type : {0, 1, 2, 7}) {
        // One pair goes up and one goes down; the second ends at 0.1 rather than 0, so a result of
        // 0 cannot pass by chance.
        for (auto [s, e] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.1f}}) {
            CDFloatInterpolator* i = interpolator(type, s, e);
            for (float t : {1.0f, 1.5f, nan}) EXPECT_EQ(i->interpolate(t), e) << type << " t " << t;
            i->release();
        }
    }
}

namespace {
// Loads tone 0 and starts one looping sound source. The source is retained while the local pool is
// open so it is kept once the pool ends, and TearDown releases that retain.
class FaderTest : public LoopbackEngineTest {
protected:
    void SetUp() override {
        LoopbackEngineTest::SetUp();
        ASSERT_TRUE(loadTone(0));
        NSAutoreleasePool pool;
        source = ns_retain(engine->soundSourceForSound(0, 0));
        ASSERT_NE(source, nullptr);
        source->setLooping(true);
        source->play();
    }
    void TearDown() override {
        CC_SAFE_RELEASE(source);
        LoopbackEngineTest::TearDown();
    }
    CDSoundSource* source = nullptr;
};
}  // namespace

// Each modifier class must report its allowed target type. At t 0.25 and 1.0 it must write the
// linear figure to its own property and report the same figure through _getTargetProperty; without
// stop-on-complete, the source keeps playing.
TEST_F(FaderTest, SoundSourceModifiersMoveTheirProperty) {
    CDSoundSource* s = source;
    struct Case {
        CDPropertyModifier* m;
        std::function<float()> get;
    };
    Case cases[] = {
        {modifier<CDSoundSourceFader>(s, kIT_Linear, 1.0f, 0.0f), [s] { return s->gain(); }},
        {modifier<CDSoundSourcePanner>(s, kIT_Linear, -1.0f, 1.0f), [s] { return s->pan(); }},
        {modifier<CDSoundSourcePitchBender>(s, kIT_Linear, 1.0f, 2.0f), [s] { return s->pitch(); }},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.m->_allowableType(), typeid(CDSoundSource));
        c.m->modify(0.25f);
        // For example, the pitch bender from 1 to 2 gives 1 + 1 × 0.25 = 1.25, and the panner from
        // -1 to 1 gives -0.5.
        const float quarter = c.m->startValue() + (c.m->endValue() - c.m->startValue()) * 0.25f;
        EXPECT_FLOAT_EQ(c.get(), quarter);
        EXPECT_FLOAT_EQ(c.m->_getTargetProperty(), quarter);
        c.m->modify(1.0f);
        EXPECT_FLOAT_EQ(c.get(), c.m->endValue());
        EXPECT_TRUE(source->isPlaying()) << "not asked to stop";
        c.m->release();
    }
}

// With stop-on-complete set, the source still plays at t 0.9 and stops at 1.0 with its gain at the
// end value. Driven past the end again, the fader reapplies both, so stopping happens on every
// call that reaches the end.
TEST_F(FaderTest, StopsTheTargetAtTheEndWhenAsked) {
    CDSoundSourceFader* fader = modifier<CDSoundSourceFader>(source, kIT_Exponential, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.9f);
    EXPECT_TRUE(source->isPlaying());
    fader->modify(1.0f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    // Driven past the end again: end value again, stopped again.
    source->setGain(0.7f);
    source->play();
    fader->modify(1.2f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    fader->release();
}

// modify(0) sets full gain for the reference total. After each change, one 1024-frame render is
// made and its total ignored, so the measured block is mixed wholly at the new gain. Half gain
// must give about half the total, within 0.05.
TEST_F(FaderTest, FadesTheMixOut) {
    CDSoundSourceFader* fader = modifier<CDSoundSourceFader>(source, kIT_Linear, 1.0f, 0.0f);
    fader->modify(0.0f);
    double full = render().total();
    fader->modify(0.5f);
    render(1024);
    EXPECT_NEAR(render().total() / full, 0.5, 0.05);
    fader->modify(1.0f);
    render(1024);
    EXPECT_LT(render().total(), 1e-6);
    fader->release();
}

// The engine fader acts on master gain, where the s-curve gives 0.5 at the midpoint. At the end
// with stop set, it stops both a source started through playSound and the fixture's CDSoundSource.
TEST_F(FaderTest, EngineFaderMovesTheMasterGain) {
    CDSoundEngineFader* fader = modifier<CDSoundEngineFader>(engine, kIT_SCurve, 1.0f, 0.0f);
    EXPECT_EQ(fader->_allowableType(), typeid(CDSoundEngine));
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    fader->setStopTargetWhenComplete(true);
    ALuint plain = engine->playSound(0, 0, 1, 0, 1, true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    EXPECT_EQ(sourceState(plain), AL_STOPPED);
    EXPECT_FALSE(source->isPlaying());
    fader->release();
}

// The modifier retains its target once, and the setters change the start value, end value and
// curve. Re-running init clears stopTargetWhenComplete without adding a second retain, and release
// gives that one retain back.
TEST_F(FaderTest, ValuesAndTypeCanBeChangedAfterwards) {
    uint32_t before = source->retainCount();
    CDSoundSourcePitchBender* bender = modifier<CDSoundSourcePitchBender>(source, kIT_Linear, 1.0f, 2.0f);
    EXPECT_EQ(source->retainCount(), before + 1);
    EXPECT_FALSE(bender->stopTargetWhenComplete());

    bender->setStartValue(0.5f);
    bender->setEndValue(1.5f);
    EXPECT_FLOAT_EQ(bender->startValue(), 0.5f);
    EXPECT_FLOAT_EQ(bender->endValue(), 1.5f);
    bender->modify(0.5f);
    // Linear from 0.5 to 1.5 at t 0.5 gives 1.0.
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);

    bender->setInterpolationType(kIT_Exponential);
    EXPECT_EQ(bender->interpolationType(), kIT_Exponential);
    bender->modify(0.5f);
    // The exponential figure 0.03025 at t 0.5 from the curve table, scaled by the span of 1.0 and
    // added to the start value of 0.5.
    EXPECT_NEAR(source->pitch(), 0.5f + 1.0f * 0.03025f, 1e-5);

    // Re-aiming with init starts afresh.
    bender->setStopTargetWhenComplete(true);
    bender->init(source, kIT_Linear, 2.0f, 1.0f);
    EXPECT_FALSE(bender->stopTargetWhenComplete());
    EXPECT_EQ(source->retainCount(), before + 1);
    bender->modify(0.5f);
    // Linear from 2.0 to 1.0 at t 0.5 gives 1.5.
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);

    bender->release();
    EXPECT_EQ(source->retainCount(), before);
}

// An engine fader aimed at a sound source fails its type check: modify reports 0, leaves master
// gain at 1 and does not stop the source. The base class allows only NSObject itself, so it also
// reports 0 for a sound source.
TEST_F(FaderTest, ATargetOfAnotherKindIsLeftAlone) {
    CDSoundEngineFader* wrong = modifier<CDSoundEngineFader>(source, kIT_Linear, 1.0f, 0.0f);
    wrong->setStopTargetWhenComplete(true);
    wrong->modify(1.0f);
    EXPECT_FLOAT_EQ(wrong->_getTargetProperty(), 0.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    wrong->release();

    CDPropertyModifier* base = modifier<CDPropertyModifier>(source, kIT_Linear, 0.0f, 1.0f);
    EXPECT_EQ(base->_allowableType(), typeid(NSObject));
    base->modify(0.5f);
    EXPECT_FLOAT_EQ(base->_getTargetProperty(), 0.0f);
    base->release();
}

// Fading streamed music makes the volume follow the curve, and stopping at the end pauses the
// music. After a seek to 1.5 s, the position is kept between 1.5 and 3 s, and resume carries on
// from there.
TEST(FaderLongAudio, PausesTheMusicSoItCanResume) {
    TempDir dir;
    // 44100 × 4 stereo frames at 44100 Hz make four seconds, enough room for the seek to 1.5 s and
    // the 3 s bound.
    ASSERT_TRUE(writeSoundFile(dir.at("music.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 4));
    auto* music = new CDLongAudioSource();
    music->init();
    music->load(dir.at("music.wav"));
    ASSERT_NE(music->audioSourcePlayer(), nullptr);
    music->play();
    ASSERT_TRUE(music->isPlaying());

    CDLongAudioSourceFader* fader = modifier<CDLongAudioSourceFader>(music, kIT_Linear, 1.0f, 0.0f);
    EXPECT_EQ(fader->_allowableType(), typeid(CDLongAudioSource));
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
    fader->setStopTargetWhenComplete(true);
    music->audioSourcePlayer()->setCurrentTime(1.5);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(music->volume(), 0.0f);
    EXPECT_FALSE(music->isPlaying());
    const double position = music->audioSourcePlayer()->currentTime();
    EXPECT_GE(position, 1.5);
    EXPECT_LT(position, 3.0);

    music->resume();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GE(music->audioSourcePlayer()->currentTime(), position);
    music->stop();
    fader->release();
    music->release();
}
