#pragma once
// Short sounds through OpenAL: a table of buffers addressed by sound id, up to
// 32 sources, and source groups that decide which source a new sound takes.
//
// The engine logs nothing; failures come back as return values and the last
// OpenAL error is kept in lastErrorCode(). Callers are normally on the main
// thread; buffer loading may also run on a background queue.
#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "CDAudioDevice.h"
#include "CDAudioInterruptProtocol.h"
#include "foundation/NSObject.h"

class CDSoundSource;
class CDBufferLoadRequest;

constexpr int CD_SOURCE_LIMIT = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
// Slot entries of a source group: (source index << 1) | locked.
constexpr int CD_SOURCE_LOCKED = 1;

enum CDBufferState : int32_t {
    CD_BS_EMPTY = 0,
    CD_BS_LOADED = 1,
    CD_BS_FAILED = 2,
};

struct _bufferInfo {
    ALuint alBuffer = 0;
    int32_t state = CD_BS_EMPTY;
    void* samples = nullptr;  // never kept: OpenAL holds its own copy
    ALenum alFormat = 0;
    int32_t byteSize = 0;
    int32_t sampleRate = 0;
};

struct _sourceInfo {
    bool available = false;
    ALuint alSource = 0;
    // Written by plays and by (possibly background) unloads.
    std::atomic<ALuint> boundBuffer{0};
};

struct _sourceGroup {
    int32_t nextIndex = 0;
    int32_t scanIndex = 0;
    int32_t slotCount = 0;
    bool enabledFlag = false;  // set: the group refuses to play
    bool nonInterruptible = false;
    int32_t* slots = nullptr;
};

class CDSoundEngine : public NSObject, public CDAudioInterruptProtocol {
public:
    // Recorded for the next engine. The platform's OpenAL has no mixer-rate
    // control, so it only sets the pace of the fallback device.
    static void setMixerSampleRate(float sampleRate);
    static float mixerSampleRate();

    // The factory that engines made with init() open their device with; an
    // empty one restores the default (cdOpenDefaultDevice at the mixer rate).
    static void setDeviceFactory(CDDeviceFactory factory);

    CDSoundEngine() = default;
    // Always true: when OpenAL cannot start the engine exists but is not
    // functioning, and everything that needs OpenAL refuses.
    bool init();
    bool init(const CDDeviceFactory& deviceFactory);

    // Buffers. Sound ids are non-negative; the table grows in steps of 16.
    // Relative paths are looked up in the bundle (CDUtilities).
    virtual bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);
    // Loads on a background queue; progress in asynchLoadProgress(), then
    // "kCDN_AsynchLoadComplete" on the loading thread.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests);

    // Playing: answers the OpenAL source name, CDSoundRefused or CDSoundNoSource.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void stopSourceGroup(int sourceGroupId);
    void stopAllSounds();

    // A source of the group held for the caller until the object is released
    // (autoreleased; nil when nothing can be had).
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // Source groups; counts beyond the sources that exist are cut short.
    void defineSourceGroups(const std::vector<int>& sourceGroupDefinitions);
    void defineSourceGroups(const int* sourceGroupDefinitions, unsigned total);
    unsigned sourceGroupTotal() const { return _sourceGroupTotal; }
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // YES stops the group and makes it refuse; NO lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    // Gain, mute and enable.
    float masterGain();
    void setMasterGain(float newGainValue);
    bool mute() const override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    ALCcontext* openALContext() const { return context; }
    ALCdevice* openALDevice() const { return device_.device; }
    ALenum lastErrorCode() const { return lastErrorCode_.load(); }
    bool functioning() const { return functioning_.load(); }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    bool getGainWorks() const { return getGainWorks_.load(); }
    int sourceTotal() const { return sourceTotal_.load(); }
    int bufferTotal() const;
    void _dumpSourceGroupsInfo() {}

    // For CDSoundSource and the source-group machinery.
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _lockSource(int sourceIndex, bool lock);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    // A copy of a buffer record (an empty record for an id outside the table).
    _bufferInfo _bufferRecord(int soundId) const;
    // The record of a source slot (null outside 0..31 or before OpenAL started).
    const _sourceInfo* _sourceRecord(int sourceIndex) const;

protected:
    ~CDSoundEngine() override;

    bool _redefineSourceGroups(const int* definitions, unsigned total);
    bool _setUpSourceGroups(const int* definitions, unsigned total);
    void _freeSourceGroups();

private:
    friend class CDSoundSource;
    void _registerSoundSource(CDSoundSource* soundSource);
    bool _initOpenAL(const CDDeviceFactory& deviceFactory);
    void _generateBuffers(int startIndex, int endIndex);
    void _generateSources();
    bool _unloadBufferLocked(int soundId);
    void _forgetSoundSources();

    std::vector<_bufferInfo> _buffers;  // guarded by _bufferTableLock
    _sourceInfo* _sources = nullptr;
    _sourceGroup* _sourceGroups = nullptr;
    ALCcontext* context = nullptr;
    unsigned _sourceGroupTotal = 0;
    float _preMuteGain = 1.0f;
    // Serialises buffer loading, also against background batches.
    std::mutex _mutexBufferLoad;
    bool mute_ = false;
    bool enabled_ = false;
    std::atomic<ALenum> lastErrorCode_{0};
    std::atomic<bool> functioning_{false};
    std::atomic<float> asynchLoadProgress_{0.0f};
    std::atomic<bool> getGainWorks_{false};
    std::atomic<int> sourceTotal_{0};
    int bufferTotal_ = 0;  // guarded by _bufferTableLock

    // Plays read the table while a load may grow it.
    mutable std::shared_mutex _bufferTableLock;
    CDAudioDevice device_;
    std::mutex _engineLock;
    // Sound sources handed out and still alive; they are told when the engine goes.
    std::mutex _soundSourcesLock;
    std::vector<CDSoundSource*> _soundSources;
};
