#pragma once
// The process-wide owner of audio: it picks the audio-session category, owns
// the sound engine and two long-audio channels (channel 0 is the background
// music), and carries the audio through session interruptions.
//
// The end of an interruption may block the thread that reports it for up to
// 5 s while the session refuses to become active again.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AVAudioSession.h"
#include "CDAudioInterruptProtocol.h"
#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "foundation/NSObject.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/Selector.h"

inline constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

// How the manager shares the audio hardware with other applications.
enum CDAudioManagerMode : int {
    kCDModeEffectsOnly = 0,             // ambient, no music
    kCDModeEffectsAndMusic = 1,         // solo ambient
    kCDModeMusicIfNoOtherAudio = 2,     // solo ambient, or ambient without music when other audio plays
    kCDModeMediaPlayback = 3,           // playback
    kCDModePlayAndRecord = 4,           // play and record
};

enum CDAudioManagerState : int {
    kCDManagerNotCreated = 0,
    kCDManagerCreating = 1,  // initAsynchronously is at work
    kCDManagerCreated = 2,
};

// What happens to the channels when the application resigns active.
enum CDResignBehavior : int {
    kCDResignDoNothing = 0,
    kCDResignPauseAndResume = 1,
    kCDResignStop = 2,
};

enum CDAudioChannel : int {
    kCDChannelMusic = 0,
    kCDChannelSecond = 1,
};

class CDAudioManager : public NSObject,
                       public CDLongAudioSourceDelegate,
                       public CDAudioInterruptProtocol,
                       public AVAudioSessionDelegate {
public:
    // Creates the manager on the calling thread when none exists (in the
    // configured mode, else mode 2) and posts "kCDN_AudioManagerInitialised".
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    // Creates the shared manager on an operation queue of its own; does
    // nothing unless the state is "not created".
    static void initAsynchronously(int mode);
    // The only way to make a manager; a precondition failure while the shared one exists.
    static CDAudioManager* alloc();
    // The mode the shared manager will be created in.
    static void configure(int mode);
    // Releases the shared manager; the state stays as it was.
    static void end();
    // Forgets the state and the configured mode as well, as at launch.
    static void resetSharedState();

    // How the end of an interruption waits between activation attempts; empty
    // restores the real sleep.
    static void setSleepFunction(std::function<void(double seconds)> sleep);

    bool init(int mode);

    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying() const;
    void setMode(int mode);
    int mode() const;
    std::string audioSessionCategory() const;
    bool audioSessionActive() const { return _audioSessionActive.load(); }
    bool isDeviceMuted() const;

    // Channels 0 and 1; nullptr for any other index.
    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    void preloadBackgroundMusic(const std::string& filePath);
    // Loads, then plays only when music may play and the manager is not muted.
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Told (the selector, no argument) when the background music finishes. Not retained.
    void setBackgroundMusicCompletionListener(NSObject* listener, SEL_CallFunc selector);

    bool mute() const override { return _mute.load(); }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_.load(); }
    void setEnabled(bool enabledValue) override;

    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const;
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillResignActive(NSObject* notification) { applicationWillResignActive(); }
    void applicationDidBecomeActive(NSObject* notification) { applicationDidBecomeActive(); }
    void applicationWillTerminate(NSObject* notification);

    // AVAudioSessionDelegate
    void beginInterruption() override;
    void endInterruption() override;
    // Resumes only when the flags say exactly "should resume" (1).
    void endInterruptionWithFlags(unsigned flags) override;
    bool interrupted() const { return _interrupted.load(); }

    // Restores the context when a play failed for want of one during an interruption.
    void badAlContextHandler();

    CDSoundEngine* soundEngine() const { return soundEngine_.load(); }
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_.load(); }

    // CDLongAudioSourceDelegate
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;
    void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) override {}

protected:
    CDAudioManager() = default;
    ~CDAudioManager() override;

private:
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextNotification(NSObject* notification) { badAlContextHandler(); }

    // Guards the mode, the listener and the application-event state; calls
    // may come from a worker as well as the main thread.
    mutable std::recursive_mutex lock_;
    std::atomic<CDSoundEngine*> soundEngine_{nullptr};  // owned
    CDLongAudioSource* backgroundMusic_ = nullptr;      // held by the channel array
    std::vector<CDLongAudioSource*> audioSourceChannels_;  // owned
    std::string _audioSessionCategory;
    int _mode = kCDModeMusicIfNoOtherAudio;
    SEL_CallFunc backgroundMusicCompletionSelector = nullptr;
    NSObject* backgroundMusicCompletionListener = nullptr;  // not owned
    std::atomic<bool> willPlayBackgroundMusic_{false};
    std::atomic<bool> _mute{false};
    std::atomic<bool> enabled_{true};
    bool _resigned = false;
    std::atomic<bool> _interrupted{false};
    std::atomic<bool> _audioSessionActive{false};
    bool _isObservingAppEvents = false;
    int _resignBehavior = kCDResignDoNothing;
};

// Creates the shared manager on an operation queue's thread.
class CDAsynchInitialiser : public NSOperation {
public:
    void main() override;
};
