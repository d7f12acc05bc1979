#pragma once
// The one entry point through which the game uses sound: effects named by file
// path on the sound engine, background music on the audio manager's music
// channel.
//
// Any thread may call it; the loading scene preloads from a worker. Creating
// the facade creates the audio manager and the sound engine on the calling
// thread when they do not exist yet.
#include <AL/al.h>

#include <atomic>
#include <string>

#include "CDAudioInterruptProtocol.h"
#include "foundation/NSObject.h"

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

class SimpleAudioEngine : public NSObject, public CDAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    // The only way to make a facade; a precondition failure while the shared one exists.
    static SimpleAudioEngine* alloc();
    // Ends the audio manager too and forgets everything.
    static void end();

    bool init();

    // Background music.
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);  // loops
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);

    // Effects. A path not preloaded is loaded on first play. Playing answers
    // the OpenAL source, CDSoundRefused (also for a file that cannot be
    // loaded) or CDSoundNoSource.
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    ALuint playEffect(const std::string& filePath);
    ALuint playEffect(const std::string& filePath, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    // A source held for the caller with the file attached (autoreleased), or nullptr.
    CDSoundSource* soundSourceForFile(const std::string& filePath);
    // The engine's master gain.
    float effectsVolume();
    void setEffectsVolume(float volume);

    bool mute() const override { return mute_.load(); }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_.load(); }
    void setEnabled(bool enabledValue) override;

    // The objects behind the facade (nullptr once ended). The manager and the
    // engine are valid until end(); the buffer manager is autoreleased, so a
    // thread may keep using it across an end() on another thread until its
    // pool drains (it then answers -1: the engine is gone).
    static CDAudioManager* audioManager();
    static CDSoundEngine* soundEngine();
    static CDBufferManager* bufferManager();

protected:
    SimpleAudioEngine() = default;
    ~SimpleAudioEngine() override;

private:
    std::atomic<bool> mute_{false};
    std::atomic<bool> enabled_{true};
};
