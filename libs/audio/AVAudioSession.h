#pragma once
// The process's audio session: the category that says how our sound mixes with
// other applications', activation, and interruptions (a call, an alarm).
//
// There is no system audio policy on this platform, so the session keeps the
// state itself. What the system would report (other audio playing, the output
// route, interruptions, a refused activation) is set through the "platform
// side" members, which the application shell and tests use.
//
// Interruptions: the session delegate hears of them on the thread that reports
// them. Players that were playing are paused at once and hear of it through
// their own delegates on the main run loop (see AVAudioPlayer.h).
#include <atomic>
#include <mutex>
#include <string>

inline const std::string AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const std::string AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const std::string AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline const std::string AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline const std::string AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline const std::string AVAudioSessionCategoryAudioProcessing = "AVAudioSessionCategoryAudioProcessing";

// Flags of the end of an interruption: the session may become active again.
constexpr unsigned AVAudioSessionInterruptionFlags_ShouldResume = 1;

// All optional. An end with flags goes to endInterruptionWithFlags, whose
// default forwards to endInterruption.
class AVAudioSessionDelegate {
public:
    virtual ~AVAudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruptionWithFlags(unsigned flags) { endInterruption(); }
    virtual void endInterruption() {}
    virtual void inputIsAvailableChanged(bool isInputAvailable) {}
};

class AVAudioSession {
public:
    // Never freed.
    static AVAudioSession* sharedInstance();

    // Not owned. The delegate must clear itself before it goes away.
    AVAudioSessionDelegate* delegate() const { return delegate_.load(); }
    void setDelegate(AVAudioSessionDelegate* delegate) { delegate_.store(delegate); }

    // Fails (false, with a message in *error) for a name that is not a category.
    bool setCategory(const std::string& category, std::string* error = nullptr);
    std::string category() const;

    // Activation fails while an interruption lasts and for each refusal set up
    // with setActivationFailures. Deactivation always succeeds.
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const;

    // The two properties the audio engine asks about.
    bool otherAudioIsPlaying() const;
    // The current output route ("Speaker", "Headphone", ...); empty when the
    // ringer switch silences us.
    std::string audioRoute() const;

    bool isInterrupted() const { return interrupted_.load(); }

    // --- Platform side ---
    void setOtherAudioIsPlaying(bool playing);
    void setAudioRoute(const std::string& route);
    // The next `count` activations are refused, as when another application
    // still holds the hardware.
    void setActivationFailures(int count);
    // Activation attempts so far, refused ones included.
    int activationAttempts() const;
    // An interruption begins: the session goes inactive, playing players are
    // paused, then the delegate hears beginInterruption. A second begin while
    // one lasts is ignored.
    void interruptionDidBegin();
    // The interruption ends: the delegate hears endInterruptionWithFlags, then
    // the players paused by it hear audioPlayerEndInterruption on the main run
    // loop. Ignored when no interruption lasts.
    void interruptionDidEnd(unsigned flags = AVAudioSessionInterruptionFlags_ShouldResume);
    // Back to the state at launch: solo ambient, inactive, nothing else
    // playing, route "Speaker", no interruption, no refusals, no delegate.
    void reset();

private:
    AVAudioSession() = default;

    mutable std::mutex m_;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    bool otherAudioPlaying_ = false;
    std::string route_ = "Speaker";
    int activationFailures_ = 0;
    int activationAttempts_ = 0;
    std::atomic<bool> interrupted_{false};
    std::atomic<AVAudioSessionDelegate*> delegate_{nullptr};
};
