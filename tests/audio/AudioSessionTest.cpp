/*
 * Tests drive the shared audio session through the AudioStateTest fixture's session() accessor,
 * checking its launch state, category checks, scripted activation refusals, interruption
 * bookkeeping and reset. A recording delegate logs each interruption callback in order, so a test
 * can compare the exact sequence. Its end handler also re-activates the session, which shows that
 * activation is allowed again by the time that callback runs. The last test shows that reset()
 * returns every setting, including the delegate, to its launch value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AVAudioSession.h"
#include "MusicPlayerTestSupport.h"

using namespace musictest;

namespace {
// Appends one tag per callback to calls; the expected lists below show that a single interruption
// end produces both an "endWithFlags" entry and an "end" entry.
class RecordingSessionDelegate : public AVAudioSessionDelegate {
public:
    void beginInterruption() override { calls.push_back("begin"); }
    void endInterruptionWithFlags(unsigned flags) override {
        calls.push_back("endWithFlags " + std::to_string(flags));
        AVAudioSessionDelegate::endInterruptionWithFlags(flags);
    }
    void endInterruption() override {
        calls.push_back("end");
        // The session counts as over by now: it can be activated again.
        activatedAtEnd = AVAudioSession::sharedInstance()->setActive(true);
    }
    std::vector<std::string> calls;
    // Stays false unless endInterruption ran and its re-activation succeeded, so a missing end
    // callback also fails the check.
    bool activatedAtEnd = false;
};

using AudioSessionTest = AudioStateTest;
}  // namespace

TEST_F(AudioSessionTest, StartsAsAtLaunch) {
    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(session()->isActive());
    EXPECT_FALSE(session()->otherAudioIsPlaying());
    EXPECT_EQ(session()->audioRoute(), "Speaker");
    EXPECT_FALSE(session()->isInterrupted());
    EXPECT_EQ(session()->delegate(), nullptr);
}

// Each of the six known categories is set in turn. The rejected "Loud" must then leave the last
// accepted one, AudioProcessing, in place, and its error text must name the rejected value.
TEST_F(AudioSessionTest, TakesOnlyKnownCategories) {
    for (const std::string& c : {AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient,
                                 AVAudioSessionCategoryPlayback, AVAudioSessionCategoryRecord,
                                 AVAudioSessionCategoryPlayAndRecord, AVAudioSessionCategoryAudioProcessing}) {
        std::string error;
        EXPECT_TRUE(session()->setCategory(c, &error)) << c;
        EXPECT_EQ(session()->category(), c);
        EXPECT_TRUE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(session()->setCategory("Loud", &error));
    EXPECT_NE(error.find("Loud"), std::string::npos);
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryAudioProcessing);
}

// setActivationFailures(2) makes the next two activations fail and the third succeed;
// activationAttempts counts all three, failed ones included. Only the first call passes an error
// string, so only that one can be checked for a message.
TEST_F(AudioSessionTest, ActivationCanBeRefusedAFewTimes) {
    session()->setActivationFailures(2);
    std::string error;
    EXPECT_FALSE(session()->setActive(true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(session()->setActive(true));
    EXPECT_TRUE(session()->setActive(true));
    EXPECT_TRUE(session()->isActive());
    EXPECT_EQ(session()->activationAttempts(), 3);
    // Deactivation is never refused.
    session()->setActivationFailures(5);
    EXPECT_TRUE(session()->setActive(false));
    EXPECT_FALSE(session()->isActive());
}

// Two begins yield a single "begin" callback, and setActive(true) is refused while interrupted.
// The end with ShouldResume reaches the delegate with flags 1, and the stray end afterwards adds
// no entries.
TEST_F(AudioSessionTest, InterruptionDeactivatesAndBlocksActivationUntilItEnds) {
    RecordingSessionDelegate d;
    session()->setDelegate(&d);
    ASSERT_TRUE(session()->setActive(true));

    session()->interruptionDidBegin();
    session()->interruptionDidBegin();  // a second begin is not news
    EXPECT_TRUE(session()->isInterrupted());
    EXPECT_FALSE(session()->isActive());
    EXPECT_FALSE(session()->setActive(true));

    session()->interruptionDidEnd(AVAudioSessionInterruptionFlags_ShouldResume);
    session()->interruptionDidEnd();  // nor is an end without a begin
    EXPECT_FALSE(session()->isInterrupted());
    EXPECT_EQ(d.calls, (std::vector<std::string>{"begin", "endWithFlags 1", "end"}));
    EXPECT_TRUE(d.activatedAtEnd);
}

// Zero flags are passed through as given rather than skipped: the list still holds "endWithFlags
// 0" followed by "end".
TEST_F(AudioSessionTest, EndFlagsReachTheDelegateAsGiven) {
    RecordingSessionDelegate d;
    session()->setDelegate(&d);
    session()->interruptionDidBegin();
    session()->interruptionDidEnd(0);
    EXPECT_EQ(d.calls, (std::vector<std::string>{"begin", "endWithFlags 0", "end"}));
}

// Each setting made here, including three pending activation failures and an open interruption,
// must be gone after reset. Activation then succeeds at once, and the attempt count restarts at 1.
TEST_F(AudioSessionTest, ResetForgetsEverythingThePlatformSaid) {
    RecordingSessionDelegate d;
    session()->setDelegate(&d);
    session()->setCategory(AVAudioSessionCategoryPlayback);
    session()->setOtherAudioIsPlaying(true);
    session()->setAudioRoute("");
    session()->setActivationFailures(3);
    session()->interruptionDidBegin();
    session()->reset();

    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(session()->otherAudioIsPlaying());
    EXPECT_EQ(session()->audioRoute(), "Speaker");
    EXPECT_FALSE(session()->isInterrupted());
    EXPECT_EQ(session()->delegate(), nullptr);
    EXPECT_TRUE(session()->setActive(true));
    EXPECT_EQ(session()->activationAttempts(), 1);
}
