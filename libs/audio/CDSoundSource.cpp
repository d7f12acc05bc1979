/*
 * Wraps one OpenAL source id. Each setter and getter forwards to the matching al* source call on
 * that id, and most of them store the resulting AL error in lastError_. Once _engine is null,
 * every call does nothing and answers zero, false or -1. init must run first: it registers the
 * source with the engine and reads the source's current gain. Mute is done by setting the gain to
 * 0 and keeping the caller's gain in _preMuteGain, so while muted gain() and setGain() read and
 * write that stored value instead of the source. Disabling stops the source and makes play refuse.
 */
#include "CDSoundSource.h"

#include <AL/alc.h>

#include "CDSoundEngine.h"
#include "foundation/NSNotificationCenter.h"

bool CDSoundSource::init(ALuint theSourceId, int index, CDSoundEngine* engine) {
    _sourceId = theSourceId;
    _sourceIndex = static_cast<unsigned>(index);
    _engine = engine;
    enabled_ = true;
    mute_ = false;
    _soundId = -1;
    if (_engine) {
        _engine->_registerSoundSource(this);
        ALfloat value = 1.0f;
        alGetSourcef(_sourceId, AL_GAIN, &value);
        // The gain query's error is discarded rather than recorded, so init leaves lastError() as
        // it was.
        alGetError();
        _preMuteGain = value;
    }
    return true;
}

CDSoundSource::~CDSoundSource() {
    // Lets the engine drop this source before it is destroyed; skipped once _engineGone has
    // cleared the pointer.
    if (_engine) _engine->_soundSourcePreRelease(this);
}

ALenum CDSoundSource::recordError() {
    ALenum error = alGetError();
    lastError_.store(error);
    return error;
}

void CDSoundSource::setPitch(float pitchValue) {
    if (!_engine) return;
    alSourcef(_sourceId, AL_PITCH, pitchValue);
    recordError();
}

float CDSoundSource::pitch() {
    if (!_engine) return 0.0f;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    recordError();
    return value;
}

void CDSoundSource::setPan(float panValue) {
    if (!_engine) return;
    // Pan is the x of the source position with y and z at zero, and pan() reads back only x.
    alSource3f(_sourceId, AL_POSITION, panValue, 0.0f, 0.0f);
    recordError();
}

float CDSoundSource::pan() {
    if (!_engine) return 0.0f;
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    return x;
}

void CDSoundSource::setGain(float gainValue) {
    if (mute_) {
        // While muted the source stays at gain 0; the new value is only stored and is applied on
        // unmute.
        _preMuteGain = gainValue;
    } else if (_engine) {
        alSourcef(_sourceId, AL_GAIN, gainValue);
    }
    if (_engine) recordError();
}

float CDSoundSource::gain() {
    if (mute_) return _preMuteGain;
    if (!_engine) return 0.0f;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    recordError();
    return value;
}

void CDSoundSource::setLooping(bool looping) {
    if (!_engine) return;
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool CDSoundSource::looping() {
    if (!_engine) return false;
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    recordError();
    return value != AL_FALSE;
}

bool CDSoundSource::isPlaying() {
    if (!_engine) return false;
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    // Unlike the other getters, this query's error is not read here, so the next recordError picks
    // it up.
    return state == AL_PLAYING;
}

bool CDSoundSource::play() {
    if (!enabled_ || !_engine) return false;
    alSourcePlay(_sourceId);
    if (recordError() == AL_NO_ERROR) return true;
    // A failed play with no current ALC context is posted as kCDN_BadAlContext; any other error
    // only returns false.
    if (!alcGetCurrentContext()) NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_BadAlContext, nullptr);
    return false;
}

bool CDSoundSource::stop() {
    if (!_engine) return false;
    alSourceStop(_sourceId);
    return recordError() == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
    if (!_engine) return false;
    alSourcePause(_sourceId);
    return recordError() == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    if (!_engine) return false;
    alSourceRewind(_sourceId);
    return recordError() == AL_NO_ERROR;
}

void CDSoundSource::setSoundId(int soundId) {
    // The engine does the attaching; _soundId changes only through _setSoundIdFromEngine, and
    // stays as it was without an engine.
    if (_engine) _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() {
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    if (muteValue) {
        // Order matters: the gain is saved while still unmuted, because gain() answers
        // _preMuteGain once mute_ is set, and setGain(0) must run before mute_ is set or it would
        // only overwrite the saved value.
        _preMuteGain = gain();
        setGain(0.0f);
        mute_ = true;
    } else {
        // Cleared first so setGain writes to the source instead of to _preMuteGain.
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    // Disabling stops playback; enabling again does not restart it.
    if (!enabled_) stop();
}
