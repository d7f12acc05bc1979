#pragma once
// A long sound (music) on a player of its own, with volume, mute, enable and
// loop count kept here so that they survive loading another file. Any thread
// may call it; the player's callbacks arrive on the main thread.
#include <mutex>
#include <string>

#include "AVAudioPlayer.h"
#include "CDAudioInterruptProtocol.h"
#include "foundation/NSObject.h"

class CDLongAudioSource;

// Both optional.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) {}
};

enum CDLongAudioSourceState : int {
    kLAS_Init = 0,    // nothing loaded yet
    kLAS_Loaded = 1,  // load: was called, even if no player could be made
};

class CDLongAudioSource : public NSObject, public AVAudioPlayerDelegate, public CDAudioInterruptProtocol {
public:
    CDLongAudioSource() = default;
    bool init();

    // Loads a file (relative paths are looked up in the bundle). Loading the
    // file already loaded only pauses and rewinds it. A file that cannot be
    // opened leaves the source loaded but silent.
    void load(const std::string& filePath);

    // Play, stop, pause and rewind like a transport; a disabled source ignores
    // play and resume.
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const;
    void setVolume(float newVolume);
    int numberOfLoops() const;
    void setNumberOfLoops(int loopCount);

    bool mute() const override;
    void setMute(bool muteValue) override;
    bool enabled() const override;
    void setEnabled(bool enabledValue) override;

    AVAudioPlayer* audioSourcePlayer() const;
    std::string audioSourceFilePath() const;
    int state() const;
    // Not owned.
    CDLongAudioSourceDelegate* delegate() const;
    void setDelegate(CDLongAudioSourceDelegate* delegate);
    bool backgroundMusic() const;
    void setBackgroundMusic(bool backgroundMusic);

    // Kept by the audio manager while the application is resigned active.
    bool systemPaused() const;
    void setSystemPaused(bool paused);
    double systemPauseLocation() const;
    void setSystemPauseLocation(double seconds);

    // AVAudioPlayerDelegate
    void audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(AVAudioPlayer* player) override;
    void audioPlayerEndInterruption(AVAudioPlayer* player) override;

    std::string description() const override;

protected:
    ~CDLongAudioSource() override;

private:
    // The volume the player should have: none while muted.
    float audibleVolume() const { return mute_ ? 0.0f : volume_; }

    mutable std::recursive_mutex lock_;
    AVAudioPlayer* audioSourcePlayer_ = nullptr;  // owned
    std::string audioSourceFilePath_;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    CDLongAudioSourceDelegate* delegate_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool systemPaused_ = false;
    double systemPauseLocation_ = 0;
    int state_ = kLAS_Init;
};
