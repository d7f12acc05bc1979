#pragma once
// Plays the game's sounds by name. The bundle's sound table "SoundData" maps a
// sound name to {"key": file name, "type": 2 for background music, else an
// effect}; requests go to the audio facade. The enable flag and the two
// volumes are kept in the user defaults.
#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

// What the sound manager asks of the audio facade; the default forwards to
// SimpleAudioEngine. Tests give a recording one.
class SoundFacade {
public:
    virtual ~SoundFacade() = default;
    virtual void preloadBackgroundMusic(const std::string& file) = 0;
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
    virtual void playEffect(const std::string& file) = 0;
    virtual void playEffect(const std::string& file, float pitch, float pan, float gain) = 0;
    virtual void setEffectsVolume(float volume) = 0;

    // The shared facade over SimpleAudioEngine::sharedEngine().
    static std::shared_ptr<SoundFacade> simpleAudioEngine();
};

class SoundManager : public NSObject {
public:
    static constexpr const char* kEnabledKey = "soundIsEnabled";
    static constexpr const char* kSfxVolumeKey = "soundSfxVolume";
    static constexpr const char* kBgmVolumeKey = "soundBgmVolume";
    static constexpr int kBackgroundMusicType = 2;

    SoundManager() = default;
    // Reads the table and the stored settings; preloads when asked. A null
    // facade means the SimpleAudioEngine one.
    bool initWithPreload(bool preload, std::shared_ptr<SoundFacade> facade = nullptr);

    // Every table entry: music preloaded as music, the rest as effects.
    void preload();
    // Every table entry: music stopped, effects unloaded.
    void unload();
    // Ends the manager's use of the audio engine, before the engine itself
    // ends: a preload under way on another thread stops after the sound it is
    // loading (this waits for that one), and every later request, the
    // unloading at release included, does nothing. Calling the engine after
    // its end would start it again.
    void stop();

    // Nothing for a name the table lacks.
    void playSFX(const std::string& name);
    void playSFX(const std::string& name, float pan, float gain, float pitch);
    // Plays the music when the table has it, then sets the effect volume to 1.0.
    void playBGM(const std::string& name, bool loop);
    // Stops the music and sets the effect volume to 0.0.
    void stopBGM();

    bool isEnabled() const { return isEnabled_.load(); }
    // Stored; the facade gets the stored volumes when enabled, 0.0 when not.
    void setIsEnabled(bool enabled);
    float sfxVolume() const { return sfxVolume_.load(); }
    // Ignored entirely while disabled; otherwise kept, stored and applied.
    void setSfxVolume(float volume);
    float bgmVolume() const { return bgmVolume_.load(); }
    void setBgmVolume(float volume);

    const PlistValue& data() const { return data_; }

protected:
    // Unloads the sounds.
    ~SoundManager() override;

private:
    // The table entry for a name, or null.
    const PlistValue& entryFor(const std::string& name) const;
    // The facade given at init, else the SimpleAudioEngine one.
    SoundFacade* facade();
    // Calls `request` with the facade unless stopped; stop() waits for calls under way.
    template <class Request>
    void toFacade(Request&& request);

    PlistValue data_;
    std::atomic<float> sfxVolume_{0.0f};
    std::atomic<float> bgmVolume_{0.0f};
    std::atomic<bool> isEnabled_{false};
    // Set while initialising: the settings are written once at its end.
    bool deferSynchronize_ = false;
    std::shared_ptr<SoundFacade> facade_;
    std::shared_mutex stopLock_;
    bool stopped_ = false;  // under stopLock_
};
