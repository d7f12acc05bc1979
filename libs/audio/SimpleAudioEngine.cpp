/*
 * Implements the singleton facade over a process-wide audio manager, sound engine and buffer
 * manager, kept in namespace-level pointers. sharedEngine creates the facade under a recursive
 * lock. init builds the buffer manager on the engine and publishes all three objects through
 * replaceObjects; end publishes nulls and then ends the manager. Every forwarding method takes a
 * FacadeHold, which retains the current object under objectsLock, so an object swapped out by end
 * on another thread stays alive until the call finishes. A null hold turns the call into a no-op
 * or a zero/false answer.
 */
#include "SimpleAudioEngine.h"

#include <mutex>
#include <utility>

#include "CDAudioManager.h"
#include "CDBufferManager.h"
#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "foundation/Assert.h"

namespace {
// All effects play in source group 0 of the sound engine.
constexpr int kEffectsSourceGroup = 0;

std::recursive_mutex& facadeLock() {
    // A function-local static, so the lock exists on first use. It is recursive because
    // sharedEngine calls alloc, which takes it again on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

// Guarded by facadeLock, not objectsLock.
SimpleAudioEngine* sharedEngine_ = nullptr;

// The objects behind the facade, each with a reference of the facade's own.
// Every use takes one more for its duration (FacadeHold), so an end() on
// another thread never frees an object in use: the last user lets it go.
std::mutex objectsLock;
CDAudioManager* am = nullptr;
CDSoundEngine* soundEngine_ = nullptr;
CDBufferManager* bufferManager_ = nullptr;

template <class T>
class FacadeHold {
public:
    // Takes the slot by reference so the pointer is read only while objectsLock is held; taking it
    // by value would read it unlocked, racing replaceObjects.
    explicit FacadeHold(T* const& slot) {
        std::lock_guard<std::mutex> lk(objectsLock);
        object_ = ns_retain(slot);
    }
    // Drops the extra reference outside the lock; if end() has already released the facade's
    // reference, this release is the last one.
    ~FacadeHold() { ns_release(object_); }
    FacadeHold(const FacadeHold&) = delete;
    FacadeHold& operator=(const FacadeHold&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// Puts new objects (retained by the caller) behind the facade and lets go of
// the ones there; a buffer manager still held elsewhere stops using its engine.
void replaceObjects(CDAudioManager* manager, CDSoundEngine* engine, CDBufferManager* buffers) {
    CDAudioManager* oldManager;
    CDSoundEngine* oldEngine;
    CDBufferManager* oldBuffers;
    {
        std::lock_guard<std::mutex> lk(objectsLock);
        // Swapped under the lock but released after it, so no destructor runs while objectsLock is
        // held and new holds are not blocked.
        oldManager = std::exchange(am, manager);
        oldEngine = std::exchange(soundEngine_, engine);
        oldBuffers = std::exchange(bufferManager_, buffers);
    }
    // forgetEngine comes first because the buffer manager may outlive this call through an
    // autoreleased reference from bufferManager(), and the engine is released just below.
    if (oldBuffers) oldBuffers->forgetEngine();
    ns_release(oldBuffers);
    ns_release(oldEngine);
    ns_release(oldManager);
}
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lk(facadeLock());
    if (!sharedEngine_) {
        SimpleAudioEngine* engine = alloc();
        if (!engine) return nullptr;
        engine->init();
        sharedEngine_ = engine;
    }
    return sharedEngine_;
}

SimpleAudioEngine* SimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lk(facadeLock());
    NSAssert(sharedEngine_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    // Besides the assertion, a second allocation is refused with nullptr.
    if (sharedEngine_) return nullptr;
    return new SimpleAudioEngine();
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lk(facadeLock());
    // First the facade's objects (waiting for buffer loads on the engine), then
    // the manager and its engine: users still holding one keep it until they let go.
    replaceObjects(nullptr, nullptr, nullptr);
    // Runs after the swap, so the facade no longer hands out the manager being ended.
    CDAudioManager::end();
    if (sharedEngine_) {
        sharedEngine_->release();
        // Cleared after the release; the next sharedEngine() builds a new facade and new objects.
        sharedEngine_ = nullptr;
    }
}

bool SimpleAudioEngine::init() {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // With no manager the engine is null; the buffer manager is still made with it, and each call
    // then finds no engine.
    CDSoundEngine* engine = manager ? manager->soundEngine() : nullptr;
    auto* buffers = new CDBufferManager();
    buffers->initWithEngine(engine);
    // The manager and engine each get one retain owned by the facade; the buffer manager's
    // reference from new serves as its own.
    replaceObjects(ns_retain(manager), ns_retain(engine), buffers);
    mute_ = false;
    enabled_ = true;
    return true;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

CDAudioManager* SimpleAudioEngine::audioManager() {
    std::lock_guard<std::mutex> lk(objectsLock);
    return am;
}

CDSoundEngine* SimpleAudioEngine::soundEngine() {
    std::lock_guard<std::mutex> lk(objectsLock);
    return soundEngine_;
}

CDBufferManager* SimpleAudioEngine::bufferManager() {
    CDBufferManager* buffers;
    {
        std::lock_guard<std::mutex> lk(objectsLock);
        // The retain has to happen under objectsLock; autoreleasing then hands that reference to
        // the caller's pool.
        buffers = ns_retain(bufferManager_);
    }
    return ns_autorelease(buffers);
}

// --- Background music ---

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (FacadeHold<CDAudioManager> manager{am}) manager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (FacadeHold<CDAudioManager> manager{am}) manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (FacadeHold<CDAudioManager> manager{am}) manager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (FacadeHold<CDAudioManager> manager{am}) manager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (FacadeHold<CDAudioManager> manager{am}) manager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (FacadeHold<CDAudioManager> manager{am}) manager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    FacadeHold<CDAudioManager> manager{am};
    return manager && manager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    FacadeHold<CDAudioManager> manager{am};
    return manager && manager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() {
    FacadeHold<CDAudioManager> manager{am};
    return manager ? manager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (FacadeHold<CDAudioManager> manager{am}) manager->backgroundMusic()->setVolume(volume);
}

// --- Effects ---

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (FacadeHold<CDBufferManager> buffers{bufferManager_}) buffers->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (FacadeHold<CDBufferManager> buffers{bufferManager_}) buffers->releaseBufferForFile(filePath);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath) {
    return playEffect(filePath, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, float pitch, float pan, float gain) {
    // Both objects are held before loading, so neither can be freed between the load and the play.
    FacadeHold<CDBufferManager> buffers{bufferManager_};
    FacadeHold<CDSoundEngine> engine{soundEngine_};
    int soundId = buffers ? buffers->bufferForFile(filePath, true) : -1;
    // A missing buffer manager, a file that cannot be loaded (-1) or a missing engine all answer
    // CDSoundRefused.
    if (soundId == -1 || !engine) return CDSoundRefused;
    return engine->playSound(soundId, kEffectsSourceGroup, pitch, pan, gain, false);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
    if (FacadeHold<CDSoundEngine> engine{soundEngine_}) engine->stopSound(soundId);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    FacadeHold<CDBufferManager> buffers{bufferManager_};
    FacadeHold<CDSoundEngine> engine{soundEngine_};
    int soundId = buffers ? buffers->bufferForFile(filePath, true) : -1;
    if (soundId == -1 || !engine) return nullptr;
    // The same lookup as playEffect, but the engine returns a held source instead of playing the
    // sound.
    return engine->soundSourceForSound(soundId, kEffectsSourceGroup);
}

float SimpleAudioEngine::effectsVolume() {
    FacadeHold<CDSoundEngine> engine{soundEngine_};
    return engine ? engine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (FacadeHold<CDSoundEngine> engine{soundEngine_}) engine->setMasterGain(volume);
}

// --- Mute and enable ---

void SimpleAudioEngine::setMute(bool muteValue) {
    // exchange tests and stores in one atomic step, so two threads setting the same value forward
    // it only once; the flag changes even when no manager exists.
    if (mute_.exchange(muteValue) == muteValue) return;
    if (FacadeHold<CDAudioManager> manager{am}) manager->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue) {
    if (enabled_.exchange(enabledValue) == enabledValue) return;
    if (FacadeHold<CDAudioManager> manager{am}) manager->setEnabled(enabledValue);
}
