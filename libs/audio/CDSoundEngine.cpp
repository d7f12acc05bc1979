/*
 * Runs a short-sound engine on OpenAL. It opens a device and context, creates up to
 * CD_SOURCE_LIMIT sources, and keeps a growable table of buffer slots indexed by sound id. Loads
 * fill a slot under _mutexBufferLoad, unloading any earlier contents first. Plays pick a source
 * through the source groups and bind the slot's buffer while holding a shared lock on the table,
 * so a load that grows or replaces the table cannot overlap them. Sources handed out by
 * soundSourceForSound stay locked in the group arrays until released. init must succeed first;
 * until it does, functioning_ stays false and most calls refuse.
 */
#include "CDSoundEngine.h"

#include <AL/alext.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#include "CDAsynchBufferLoader.h"
#include "CDOpenALSupport.h"
#include "CDSoundSource.h"
#include "CDUtilities.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSOperationQueue.h"

namespace {
// Shared by every engine in the process. The flag tells _initOpenAL whether a caller chose a rate
// or whether it should set 44100 itself.
std::atomic<bool> gMixerRateSet{false};
std::atomic<float> gMixerRate{44100.0f};
// Guards the factory that init() without arguments copies.
std::mutex gDeviceFactoryLock;
CDDeviceFactory gDeviceFactory;

// Gives seconds per byte per hertz, so duration is factor * bytes / rate. For example, 88200 bytes
// of STEREO16 at 44100 Hz gives 0.25 * 88200 / 44100 = 0.5 s. Unknown formats give 0, which makes
// their duration 0.
float formatFactor(ALenum format) {
    switch (format) {
        case AL_FORMAT_MONO8: return 1.0f;
        case AL_FORMAT_MONO16: return 0.5f;
        case AL_FORMAT_STEREO8: return 0.5f;
        case AL_FORMAT_STEREO16: return 0.25f;
        default: return 0.0f;
    }
}

// Makes a context current for the calling thread only (ALC_EXT_thread_local_context),
// or for the process where that extension is missing; puts back what was there.
class OwnContextScope {
public:
    // The extension's function pointers are looked up once per process by the static initialiser.
    // With both pointers present, the context changes only for this thread. Otherwise the
    // process-wide current context is switched, and only when it differs from ours.
    explicit OwnContextScope(ALCcontext* context) : context_(context) {
        static const auto procs = [] {
            std::pair<PFNALCSETTHREADCONTEXTPROC, PFNALCGETTHREADCONTEXTPROC> p{nullptr, nullptr};
            if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
                p.first = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
                p.second = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
            }
            return p;
        }();
        // Assigned before the null check; a null context still restores nothing, because the
        // destructor returns at once.
        setThread_ = procs.first;
        if (!context_) return;
        if (procs.first && procs.second) {
            previous_ = procs.second();
            setThread_(context_);
        } else {
            setThread_ = nullptr;
            previous_ = alcGetCurrentContext();
            if (previous_ != context_) alcMakeContextCurrent(context_);
        }
    }
    // Puts back the context that was current when the scope began: per thread if the extension was
    // used, or process-wide if a switch was made.
    ~OwnContextScope() {
        if (!context_) return;
        if (setThread_) {
            setThread_(previous_);
        } else if (previous_ != context_) {
            alcMakeContextCurrent(previous_);
        }
    }
    OwnContextScope(const OwnContextScope&) = delete;
    OwnContextScope& operator=(const OwnContextScope&) = delete;

private:
    ALCcontext* context_;
    ALCcontext* previous_ = nullptr;
    PFNALCSETTHREADCONTEXTPROC setThread_ = nullptr;
};

// Posts kCDN_BadAlContext with no object.
void postBadAlContext() {
    NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_BadAlContext, nullptr);
}
}  // namespace

// ---- Class state ----

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    gMixerRate.store(sampleRate);
    gMixerRateSet.store(true);
}

float CDSoundEngine::mixerSampleRate() { return gMixerRate.load(); }

void CDSoundEngine::setDeviceFactory(CDDeviceFactory factory) {
    std::lock_guard<std::mutex> lock(gDeviceFactoryLock);
    gDeviceFactory = std::move(factory);
}

// ---- Start-up and shut-down ----

bool CDSoundEngine::init() {
    // The factory is copied under the lock so that it runs without the lock held, and a concurrent
    // setDeviceFactory cannot change it mid-call.
    CDDeviceFactory factory;
    {
        std::lock_guard<std::mutex> lock(gDeviceFactoryLock);
        factory = gDeviceFactory;
    }
    return init(factory);
}

bool CDSoundEngine::init(const CDDeviceFactory& deviceFactory) {
    // The table is reset to CD_BUFFERS_START empty records before OpenAL starts, so bufferTotal()
    // and the lookups stay consistent even if the start fails.
    asynchLoadProgress_.store(0.0f);
    {
        std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
        bufferTotal_ = CD_BUFFERS_START;
        _buffers.assign(CD_BUFFERS_START, _bufferInfo{});
    }
    if (_initOpenAL(deviceFactory)) {
        // Builds one source group holding every source, so group 0 always exists after a
        // successful start. For example, with 32 sources it has 32 slots.
        int all = sourceTotal_.load();
        _redefineSourceGroups(&all, 1);
        // functioning_ is set before masterGain(), so the gain is read from the listener instead
        // of the stored value.
        functioning_.store(true);
        _preMuteGain = masterGain();
        mute_ = false;
        enabled_ = true;
        // Probes whether reading a source gain gives back what was written: it sets 0, then 0.7,
        // reads the value, and records the comparison in getGainWorks_.
        if (sourceTotal_.load() > 0) {
            ALuint source = _sources[0].alSource;
            alSourcef(source, AL_GAIN, 0.0f);
            alSourcef(source, AL_GAIN, 0.7f);
            ALfloat gainVal = 0.0f;
            alGetSourcef(source, AL_GAIN, &gainVal);
            getGainWorks_.store(gainVal == 0.7f);
            alGetError();
        }
    }
    // Reports true even when OpenAL failed; callers check functioning().
    return true;
}

bool CDSoundEngine::_initOpenAL(const CDDeviceFactory& deviceFactory) {
    context = nullptr;
    if (!gMixerRateSet.load()) setMixerSampleRate(44100.0f);
    const float rate = gMixerRate.load();
    cdSetMixerOutputRate(rate);

    // The default device may have been opened ahead, while the launch did other work.
    CDPreparedOutput prepared;
    // A device opened ahead of time is used only when no explicit factory was passed and it
    // already has a context.
    if (!deviceFactory && cdTakePreparedOutput(static_cast<int>(rate), &prepared) && prepared.context) {
        device_ = std::move(prepared.device);
        context = prepared.context;
    } else {
        device_ = deviceFactory ? deviceFactory() : cdOpenDefaultDevice(static_cast<int>(rate));
        if (!device_.device) return false;
        std::vector<ALCint> attributes = device_.contextAttributes;
        // alcCreateContext needs a zero-terminated attribute list. For example, {ALC_FREQUENCY,
        // 44100} becomes {ALC_FREQUENCY, 44100, 0}. An empty list passes null.
        if (!attributes.empty() && attributes.back() != 0) attributes.push_back(0);
        context = alcCreateContext(device_.device, attributes.empty() ? nullptr : attributes.data());
    }
    // Reached on either path, so a prepared device without a usable context is also closed here.
    if (!context) {
        cdCloseDevice(device_);
        return false;
    }
    alcMakeContextCurrent(context);
    if (device_.setRendering) device_.setRendering(device_.device, true);
    // Gives slots 0..63 their buffer names; the records were sized by init just before.
    _generateBuffers(0, CD_BUFFERS_START - 1);
    _generateSources();
    // Clears any error left by setup, so later calls read only their own.
    alGetError();
    return true;
}

void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
    if (_buffers.empty()) return;
    alGetError();
    // The range is clamped to the table. For example, a start of -3 and an end of 100 with 64
    // slots visits 0..63.
    for (int i = std::max(startIndex, 0); i <= endIndex && i < bufferTotal_; ++i) {
        ALuint name = 0;
        alGenBuffers(1, &name);
        _bufferInfo& info = _buffers[i];
        info.alBuffer = name;
        info.samples = nullptr;
        // A slot whose name could not be generated is marked failed, so validation and plays
        // reject it.
        info.state = alGetError() != AL_NO_ERROR ? CD_BS_FAILED : CD_BS_EMPTY;
    }
}

void CDSoundEngine::_generateSources() {
    // Always CD_SOURCE_LIMIT records, even when fewer sources are created, so _sourceRecord can
    // index any of 0..31.
    _sources = new _sourceInfo[CD_SOURCE_LIMIT];
    sourceTotal_.store(0);
    alGetError();
    int i = 0;
    for (; i < CD_SOURCE_LIMIT; ++i) {
        ALuint name = 0;
        alGenSources(1, &name);
        // Stops at the first failure, so sourceTotal_ counts a leading run of usable records.
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(name, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &name);
            alGetError();
            break;
        }
        _sources[i].alSource = name;
        _sources[i].available = true;
        sourceTotal_.fetch_add(1);
    }
    // The rest are marked unavailable and are skipped by unload and teardown.
    for (; i < CD_SOURCE_LIMIT; ++i) _sources[i].available = false;
}

CDSoundEngine::~CDSoundEngine() {
    // Done first, so live sound sources stop calling back into an engine that is going away.
    _forgetSoundSources();
    {
        // Clean up in our own context, also when another one is current or none
        // is (during an interruption), without disturbing other threads.
        OwnContextScope own(context);
        if (context) stopAllSounds();
        _freeSourceGroups();
        if (_sources) {
            if (context) {
                for (int i = 0; i < sourceTotal_.load(); ++i) {
                    if (!_sources[i].available) continue;
                    alSourcei(_sources[i].alSource, AL_BUFFER, 0);
                    alDeleteSources(1, &_sources[i].alSource);
                    lastErrorCode_.store(alGetError());
                }
            }
            delete[] _sources;
            _sources = nullptr;
        }
        std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
        if (context) {
            for (_bufferInfo& info : _buffers) {
                if (info.alBuffer) alDeleteBuffers(1, &info.alBuffer);
            }
            alGetError();
        }
        _buffers.clear();
        bufferTotal_ = 0;
    }
    // The scope has ended and the previous context is back, so ours is detached only if it is
    // still current, and then destroyed.
    if (context) {
        if (device_.setRendering) device_.setRendering(device_.device, false);
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    cdCloseDevice(device_);
}

// ---- Buffers ----

int CDSoundEngine::bufferTotal() const {
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    return bufferTotal_;
}

// Returned by value under the shared lock, so the caller keeps a consistent snapshot after the
// lock drops.
_bufferInfo CDSoundEngine::_bufferRecord(int soundId) const {
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    if (soundId < 0 || soundId >= bufferTotal_) return _bufferInfo{};
    return _buffers[soundId];
}

const _sourceInfo* CDSoundEngine::_sourceRecord(int sourceIndex) const {
    if (!_sources || sourceIndex < 0 || sourceIndex >= CD_SOURCE_LIMIT) return nullptr;
    return &_sources[sourceIndex];
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    if (!functioning_.load() || soundId < 0) return false;
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei freq = 0;
    // The sample data is freed right after upload because alBufferData copies it. A null read
    // result reaches loadBufferFromData, which marks the slot failed.
    void* data = cdReadSoundFile(path, &size, &format, &freq);
    bool result = loadBufferFromData(soundId, data, format, size, freq);
    std::free(data);
    return result;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    // Serialises loads and unloads. This keeps total stable between reading it and growing the
    // table, and keeps a slot's buffer name fixed during the upload below.
    std::lock_guard<std::mutex> load(_mutexBufferLoad);
    if (!functioning_.load() || soundId < 0) return false;

    int total = bufferTotal();
    if (soundId >= total) {
        // Grows in whole increments that reach soundId. For example, total 64 and id 70: (6 / 16 +
        // 1) * 16 = 16, so 80 slots; id 100: (36 / 16 + 1) * 16 = 48, so 112 slots.
        long long increase = (static_cast<long long>(soundId - total) / CD_BUFFERS_INCREMENT + 1) * CD_BUFFERS_INCREMENT;
        long long newTotal = total + increase;
        if (newTotal > INT_MAX) return false;
        {
            std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
            try {
                _buffers.resize(static_cast<size_t>(newTotal));
            } catch (const std::bad_alloc&) {
                return false;
            }
            bufferTotal_ = static_cast<int>(newTotal);
        }
        // Called after the exclusive lock is dropped, because _generateBuffers takes the same
        // non-recursive lock itself.
        _generateBuffers(total, static_cast<int>(newTotal) - 1);
    }

    // A missing payload still grows the table and leaves that id marked failed.
    if (!soundData) {
        std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
        _buffers[soundId].state = CD_BS_FAILED;
        return false;
    }
    // Loaded or failed slots are unloaded first, which detaches any source using the old buffer
    // and gives the slot a fresh name.
    if (_bufferRecord(soundId).state != CD_BS_EMPTY) {
        if (!_unloadBufferLocked(soundId)) return false;
    }

    // Only loads (serialised above) change the record, so its name holds here.
    const ALuint buffer = _bufferRecord(soundId).alBuffer;
    // Clears stale errors so the code read next belongs to alBufferData.
    alGetError();
    alBufferData(buffer, format, soundData, size, freq);
    const ALenum error = alGetError();
    lastErrorCode_.store(error);
    std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
    _bufferInfo& info = _buffers[soundId];
    if (error != AL_NO_ERROR) {
        info.state = CD_BS_FAILED;
        return false;
    }
    info.alFormat = format;
    info.byteSize = size;
    info.sampleRate = freq;
    info.state = CD_BS_LOADED;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::mutex> load(_mutexBufferLoad);
    return _unloadBufferLocked(soundId);
}

// Callers must hold _mutexBufferLoad; both unloadBuffer and loadBufferFromData do.
bool CDSoundEngine::_unloadBufferLocked(int soundId) {
    if (!functioning_.load()) return false;
    // Exclusive: no play may attach this buffer while it is replaced.
    std::unique_lock<std::shared_mutex> lock(_bufferTableLock);
    if (soundId < 0 || soundId >= bufferTotal_) return false;
    _bufferInfo& info = _buffers[soundId];
    const ALuint buffer = info.alBuffer;
    alGetError();
    if (buffer != 0) {
        // A source is detached if either the engine's record or OpenAL's own query says it holds
        // this buffer. Its record is cleared only when the detach succeeded.
        for (int i = 0; i < sourceTotal_.load(); ++i) {
            _sourceInfo& source = _sources[i];
            if (!source.available) continue;
            ALint attached = 0;
            alGetSourcei(source.alSource, AL_BUFFER, &attached);
            if (source.boundBuffer.load() != buffer && static_cast<ALuint>(attached) != buffer) continue;
            alSourceStop(source.alSource);
            alSourcei(source.alSource, AL_BUFFER, 0);
            const ALenum error = alGetError();
            lastErrorCode_.store(error);
            if (error == AL_NO_ERROR) source.boundBuffer.store(0);
        }
    }
    alDeleteBuffers(1, &info.alBuffer);
    ALenum error = alGetError();
    lastErrorCode_.store(error);
    // If deletion fails, the slot keeps its old name and is marked failed.
    if (error != AL_NO_ERROR) {
        info.state = CD_BS_FAILED;
        return false;
    }
    // A new name is generated right away, so the slot can be loaded again without a separate
    // generate step.
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    error = alGetError();
    lastErrorCode_.store(error);
    info.alBuffer = fresh;
    info.alFormat = 0;
    info.byteSize = 0;
    info.sampleRate = 0;
    if (error != AL_NO_ERROR) {
        info.state = CD_BS_FAILED;
        return false;
    }
    info.state = CD_BS_EMPTY;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) {
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    return soundId >= 0 && soundId < bufferTotal_ && _buffers[soundId].state == CD_BS_LOADED;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    if (soundId < 0 || soundId >= bufferTotal_ || _buffers[soundId].state != CD_BS_LOADED) return -1.0f;
    const _bufferInfo& info = _buffers[soundId];
    // Guards the division; a loaded record with rate 0 reports 0 seconds.
    if (info.sampleRate == 0) return 0.0f;
    return formatFactor(info.alFormat) * static_cast<float>(info.byteSize) / static_cast<float>(info.sampleRate);
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) {
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    if (soundId < 0 || soundId >= bufferTotal_ || _buffers[soundId].state != CD_BS_LOADED) return -1;
    return _buffers[soundId].byteSize;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    if (soundId < 0 || soundId >= bufferTotal_ || _buffers[soundId].state != CD_BS_LOADED) return -1;
    return _buffers[soundId].sampleRate;
}

void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests) {
    std::lock_guard<std::mutex> lock(_engineLock);
    setAsynchLoadProgress(0.0f);
    // The queue keeps its own reference to the loader, so the local reference is dropped right
    // after it is added.
    auto* loader = new CDAsynchBufferLoader();
    loader->init(loadRequests, this);
    auto* queue = new NSOperationQueue();
    queue->addOperation(loader);
    loader->release();
    // The queue finishes what it holds after its last release.
    queue->release();
}

// ---- Playing ----

ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    // Refusals happen before any source is taken, so a refused play changes no group's rotation.
    if (!enabled_ || !functioning_.load()) return CDSoundRefused;
    {
        // Held until the play is done, so a background reload cannot swap the buffer meanwhile.
        std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
        if (soundId < 0 || soundId >= bufferTotal_ || _buffers[soundId].state != CD_BS_LOADED) return CDSoundRefused;
        // enabledFlag set means the group is switched off.
        if (sourceGroupId >= 0 && static_cast<unsigned>(sourceGroupId) < _sourceGroupTotal &&
            _sourceGroups[sourceGroupId].enabledFlag) {
            return CDSoundRefused;
        }
        const ALuint buffer = _buffers[soundId].alBuffer;
        // May return a source that is still playing, unless the group is non-interruptible; a
        // playing source is stopped before its buffer is rebound.
        const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
        if (sourceIndex == static_cast<int>(CDSoundNoSource)) return CDSoundNoSource;

        _sourceInfo& slot = _sources[sourceIndex];
        const ALuint source = slot.alSource;
        alGetError();
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) alSourceStop(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcef(source, AL_PITCH, pitch);
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, gain);
        // Pan is applied as the x position of the source, with y and z at 0.
        alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
        // Clears errors from the setup calls, so only alSourcePlay decides success.
        alGetError();
        alSourcePlay(source);
        const ALenum error = alGetError();
        lastErrorCode_.store(error);
        if (error == AL_NO_ERROR) {
            // The bound buffer is recorded so that an unload of this buffer finds and detaches the
            // source.
            slot.boundBuffer.store(buffer);
            return source;
        }
    }
    // A failed play with no current context is reported through the notification.
    if (!alcGetCurrentContext()) postBadAlContext();
    return CDSoundNoSource;
}

// Accepts any source name, including ones returned by playSound, and does not check it against the
// engine's sources.
void CDSoundEngine::stopSound(ALuint sourceId) {
    if (!functioning_.load()) return;
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_.load() || sourceGroupId < 0 || static_cast<unsigned>(sourceGroupId) >= _sourceGroupTotal) return;
    const _sourceGroup& group = _sourceGroups[sourceGroupId];
    // Slot entries carry the lock bit in bit 0, so shifting right by one gives the source index.
    for (int i = 0; i < group.slotCount; ++i) alSourceStop(_sources[group.slots[i] >> 1].alSource);
    alGetError();
}

void CDSoundEngine::stopAllSounds() {
    if (!functioning_.load() || !_sources) return;
    for (int i = 0; i < sourceTotal_.load(); ++i) alSourceStop(_sources[i].alSource);
    alGetError();
}

// ---- Sound sources ----

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_.load()) return nullptr;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(CDSoundNoSource)) return nullptr;
    auto* result = new CDSoundSource();
    result->init(_sources[sourceIndex].alSource, sourceIndex, this);
    // Locking the slot makes group selection skip this source until the object is released.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(result, soundId)) {
        result->release();  // unlocks the slot again
        return nullptr;
    }
    // Sets neutral defaults, since the source may still carry settings from an earlier play.
    result->setPitch(1.0f);
    result->setPan(0.0f);
    result->setGain(1.0f);
    result->setLooping(false);
    return ns_autorelease(result);
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    if (!soundSource || !functioning_.load()) return false;
    const int sourceIndex = soundSource->sourceIndex();
    if (sourceIndex < 0 || sourceIndex >= CD_SOURCE_LIMIT) return false;
    std::shared_lock<std::shared_mutex> lock(_bufferTableLock);
    if (soundId < 0 || soundId >= bufferTotal_) return false;
    // Binds the slot's current buffer name whatever its load state.
    const ALuint buffer = _buffers[soundId].alBuffer;
    const ALuint source = soundSource->sourceId();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source);
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_.store(error);
        return false;
    }
    _sources[sourceIndex].boundBuffer.store(buffer);
    soundSource->_setSoundIdFromEngine(soundId);
    return true;
}

void CDSoundEngine::_registerSoundSource(CDSoundSource* soundSource) {
    std::lock_guard<std::mutex> lock(_soundSourcesLock);
    _soundSources.push_back(soundSource);
}

// Unregisters the source, then unlocks its slot so the group can hand it out again.
void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    {
        std::lock_guard<std::mutex> lock(_soundSourcesLock);
        _soundSources.erase(std::remove(_soundSources.begin(), _soundSources.end(), soundSource), _soundSources.end());
    }
    _lockSource(soundSource->sourceIndex(), false);
}

// Each registered source is told the engine is gone and is then dropped from the list.
void CDSoundEngine::_forgetSoundSources() {
    std::lock_guard<std::mutex> lock(_soundSourcesLock);
    for (CDSoundSource* s : _soundSources) s->_engineGone();
    _soundSources.clear();
}

// ---- Source groups ----

void CDSoundEngine::defineSourceGroups(const std::vector<int>& sourceGroupDefinitions) {
    _redefineSourceGroups(sourceGroupDefinitions.data(), static_cast<unsigned>(sourceGroupDefinitions.size()));
}

void CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, unsigned total) {
    _redefineSourceGroups(sourceGroupDefinitions, total);
}

// Sounds are stopped before the old arrays are freed, since the new arrangement may give sources
// to other groups.
bool CDSoundEngine::_redefineSourceGroups(const int* definitions, unsigned total) {
    if (_sourceGroups) {
        stopAllSounds();
        _freeSourceGroups();
    }
    if (!_setUpSourceGroups(definitions, total)) return false;
    // Sound sources still hold their slots in the new arrangement.
    std::lock_guard<std::mutex> lock(_soundSourcesLock);
    // Re-locks the slots held by live sound sources, because the new arrays start with every slot
    // unlocked.
    for (CDSoundSource* s : _soundSources) _lockSource(s->sourceIndex(), true);
    return true;
}

bool CDSoundEngine::_setUpSourceGroups(const int* definitions, unsigned total) {
    if (total > 0 && !definitions) return false;
    // Allocates at least one group record, so zero definitions still yield a non-null array.
    _sourceGroups = new (std::nothrow) _sourceGroup[total == 0 ? 1 : total];
    if (!_sourceGroups) return false;
    _sourceGroupTotal = total;
    // A group gets only sources that exist, so its slots never name a missing one.
    const int available = sourceTotal_.load();
    int next = 0;
    for (unsigned i = 0; i < total; ++i) {
        _sourceGroup& group = _sourceGroups[i];
        // Sources are dealt out in order, and negative counts count as 0. For example, {4, 40}
        // with 32 sources: group 0 gets sources 0..3 and group 1 gets min(40, 28) = 28, which are
        // sources 4..31.
        const int wanted = std::max(definitions[i], 0);
        const int count = std::min(wanted, std::max(available - next, 0));
        group.nextIndex = 0;
        group.scanIndex = 0;
        group.enabledFlag = false;
        group.nonInterruptible = false;
        group.slotCount = count;
        group.slots = count > 0 ? new int32_t[count] : nullptr;
        // Stores index << 1 with the lock bit clear. For example, source 5 is stored as 10.
        for (int j = 0; j < count; ++j) group.slots[j] = (next + j) << 1;
        next += count;
    }
    return true;
}

void CDSoundEngine::_freeSourceGroups() {
    if (!_sourceGroups) return;
    for (unsigned i = 0; i < _sourceGroupTotal; ++i) delete[] _sourceGroups[i].slots;
    delete[] _sourceGroups;
    _sourceGroups = nullptr;
    _sourceGroupTotal = 0;
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId < 0 || static_cast<unsigned>(sourceGroupId) >= _sourceGroupTotal) return;
    _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || static_cast<unsigned>(sourceGroupId) >= _sourceGroupTotal) return;
    _sourceGroups[sourceGroupId].enabledFlag = enabled;
    // Turning the flag on also stops whatever the group is playing; turning it off resumes
    // nothing.
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || static_cast<unsigned>(sourceGroupId) >= _sourceGroupTotal) return false;
    return _sourceGroups[sourceGroupId].enabledFlag;
}

// Sets or clears the lock bit of the first slot naming this source. Sources are dealt out without
// overlap, so a source appears in at most one group.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (unsigned g = 0; g < _sourceGroupTotal; ++g) {
        _sourceGroup& group = _sourceGroups[g];
        for (int i = 0; i < group.slotCount; ++i) {
            if ((group.slots[i] >> 1) != sourceIndex) continue;
            if (lock) {
                group.slots[i] |= CD_SOURCE_LOCKED;
            } else {
                group.slots[i] &= ~CD_SOURCE_LOCKED;
            }
            return;
        }
    }
}

// Round-robin: the scan starts at nextIndex, skips locked slots, and in non-interruptible groups
// also skips playing sources. After a take, nextIndex moves just past the taken slot. For example,
// with 3 slots and nextIndex 2, the scan order is 2, 0, 1; taking slot 0 sets nextIndex to 1. A
// full cycle with nothing taken answers no source.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || static_cast<unsigned>(sourceGroupId) >= _sourceGroupTotal) {
        return static_cast<int>(CDSoundNoSource);
    }
    _sourceGroup& group = _sourceGroups[sourceGroupId];
    if (group.slotCount <= 0) return static_cast<int>(CDSoundNoSource);
    group.scanIndex = group.nextIndex;
    do {
        const int32_t entry = group.slots[group.scanIndex];
        if (!(entry & CD_SOURCE_LOCKED)) {
            const int sourceIndex = entry >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(_sources[sourceIndex].alSource, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                group.nextIndex = group.scanIndex + 1 < group.slotCount ? group.scanIndex + 1 : 0;
                return sourceIndex;
            }
        }
        group.scanIndex = group.scanIndex + 1 < group.slotCount ? group.scanIndex + 1 : 0;
    } while (group.scanIndex != group.nextIndex);
    return static_cast<int>(CDSoundNoSource);
}

// ---- Gain, mute and enable ----

float CDSoundEngine::masterGain() {
    // While muted or not functioning, the stored gain is reported, since the listener may hold 0
    // or be absent.
    if (mute_ || !functioning_.load()) return _preMuteGain;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float newGainValue) {
    // While muted, the new gain is only stored; unmuting applies it.
    if (mute_ || !functioning_.load()) {
        _preMuteGain = newGainValue;
        return;
    }
    alListenerf(AL_GAIN, newGainValue);
}

void CDSoundEngine::setMute(bool newMuteValue) {
    if (newMuteValue == mute_) return;
    // The current gain is saved before the listener is set to 0, so unmuting can restore it.
    if (newMuteValue) {
        _preMuteGain = masterGain();
        if (functioning_.load()) alListenerf(AL_GAIN, 0.0f);
        mute_ = true;
    } else {
        // mute_ is cleared first; otherwise setMasterGain would only store the gain again.
        mute_ = false;
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    // Disabling stops every source; enabling resumes nothing.
    if (!enabled_) stopAllSounds();
}
