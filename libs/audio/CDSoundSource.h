#pragma once
// One OpenAL source of the engine held for as long as this object lives, so a
// caller can control a sound while it plays; the engine's rotation skips it.
#include <AL/al.h>

#include <atomic>

#include "CDAudioInterruptProtocol.h"
#include "foundation/NSObject.h"

class CDSoundEngine;

class CDSoundSource : public NSObject, public CDAudioTransportProtocol, public CDAudioInterruptProtocol {
public:
    CDSoundSource() = default;
    bool init(ALuint theSourceId, int index, CDSoundEngine* engine);

    void setPitch(float pitchValue);
    float pitch();
    void setPan(float panValue);
    float pan();
    void setGain(float gainValue);
    float gain();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds();

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    ALenum lastError() const { return lastError_.load(); }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return static_cast<int>(_sourceIndex); }
    // Null once the engine has gone; the object then does nothing.
    CDSoundEngine* engine() const { return _engine; }

protected:
    ~CDSoundSource() override;

private:
    friend class CDSoundEngine;
    void _setSoundIdFromEngine(int soundId) { _soundId = soundId; }
    void _engineGone() { _engine = nullptr; }
    ALenum recordError();

    std::atomic<ALenum> lastError_{0};
    ALuint _sourceId = 0;
    unsigned _sourceIndex = 0;
    CDSoundEngine* _engine = nullptr;  // not owned
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};
