#include "SimpleAudioEngine.h"

#include <mutex>

#include "CDAudioManager.h"
#include "CDBufferManager.h"
#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "foundation/Assert.h"

namespace {
constexpr int kEffectsSourceGroup = 0;

std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

SimpleAudioEngine* sharedEngine_ = nullptr;
std::atomic<CDAudioManager*> am{nullptr};
std::atomic<CDSoundEngine*> soundEngine_{nullptr};
std::atomic<CDBufferManager*> bufferManager_{nullptr};
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lk(classLock());
    if (!sharedEngine_) {
        SimpleAudioEngine* engine = alloc();
        if (!engine) return nullptr;
        engine->init();
        sharedEngine_ = engine;
    }
    return sharedEngine_;
}

SimpleAudioEngine* SimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lk(classLock());
    NSAssert(sharedEngine_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    if (sharedEngine_) return nullptr;
    return new SimpleAudioEngine();
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lk(classLock());
    am.store(nullptr);
    CDAudioManager::end();
    if (CDBufferManager* buffers = bufferManager_.exchange(nullptr)) buffers->release();
    if (sharedEngine_) {
        sharedEngine_->release();
        sharedEngine_ = nullptr;
    }
}

bool SimpleAudioEngine::init() {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    am.store(manager);
    CDSoundEngine* engine = manager ? manager->soundEngine() : nullptr;
    soundEngine_.store(engine);
    auto* buffers = new CDBufferManager();
    buffers->initWithEngine(engine);
    if (CDBufferManager* old = bufferManager_.exchange(buffers)) old->release();
    mute_ = false;
    enabled_ = true;
    return true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    am.store(nullptr);
    soundEngine_.store(nullptr);
    bufferManager_.store(nullptr);  // released by end()
}

CDAudioManager* SimpleAudioEngine::audioManager() { return am.load(); }
CDSoundEngine* SimpleAudioEngine::soundEngine() { return soundEngine_.load(); }
CDBufferManager* SimpleAudioEngine::bufferManager() { return bufferManager_.load(); }

// --- Background music ---

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (CDAudioManager* manager = am.load()) manager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (CDAudioManager* manager = am.load()) manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (CDAudioManager* manager = am.load()) manager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (CDAudioManager* manager = am.load()) manager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (CDAudioManager* manager = am.load()) manager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (CDAudioManager* manager = am.load()) manager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    CDAudioManager* manager = am.load();
    return manager && manager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    CDAudioManager* manager = am.load();
    return manager && manager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() {
    CDAudioManager* manager = am.load();
    return manager ? manager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (CDAudioManager* manager = am.load()) manager->backgroundMusic()->setVolume(volume);
}

// --- Effects ---

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (CDBufferManager* buffers = bufferManager_.load()) buffers->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (CDBufferManager* buffers = bufferManager_.load()) buffers->releaseBufferForFile(filePath);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath) {
    return playEffect(filePath, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, float pitch, float pan, float gain) {
    CDBufferManager* buffers = bufferManager_.load();
    CDSoundEngine* engine = soundEngine_.load();
    int soundId = buffers ? buffers->bufferForFile(filePath, true) : -1;
    if (soundId == -1 || !engine) return CDSoundRefused;
    return engine->playSound(soundId, kEffectsSourceGroup, pitch, pan, gain, false);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
    if (CDSoundEngine* engine = soundEngine_.load()) engine->stopSound(soundId);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    CDBufferManager* buffers = bufferManager_.load();
    CDSoundEngine* engine = soundEngine_.load();
    int soundId = buffers ? buffers->bufferForFile(filePath, true) : -1;
    if (soundId == -1 || !engine) return nullptr;
    return engine->soundSourceForSound(soundId, kEffectsSourceGroup);
}

float SimpleAudioEngine::effectsVolume() {
    CDSoundEngine* engine = soundEngine_.load();
    return engine ? engine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (CDSoundEngine* engine = soundEngine_.load()) engine->setMasterGain(volume);
}

// --- Mute and enable ---

void SimpleAudioEngine::setMute(bool muteValue) {
    if (mute_.exchange(muteValue) == muteValue) return;
    if (CDAudioManager* manager = am.load()) manager->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue) {
    if (enabled_.exchange(enabledValue) == enabledValue) return;
    if (CDAudioManager* manager = am.load()) manager->setEnabled(enabledValue);
}
