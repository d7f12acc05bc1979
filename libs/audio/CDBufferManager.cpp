#include "CDBufferManager.h"

#include "CDSoundEngine.h"

namespace {
constexpr size_t kInitialCapacity = 64;
}

bool CDBufferManager::initWithEngine(CDSoundEngine* theSoundEngine) {
    soundEngine_ = theSoundEngine;
    loadedBuffers.reserve(kInitialCapacity);
    nextBufferId_ = 0;
    return true;
}

int CDBufferManager::nextBufferId() const {
    std::lock_guard<std::mutex> lk(lock_);
    return nextBufferId_;
}

void CDBufferManager::waitForPath(std::unique_lock<std::mutex>& lk, const std::string& filePath) {
    busyChanged_.wait(lk, [&] { return busyPaths_.count(filePath) == 0; });
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    std::unique_lock<std::mutex> lk(lock_);
    waitForPath(lk, filePath);
    auto it = loadedBuffers.find(filePath);
    if (it != loadedBuffers.end()) return it->second;
    if (!create) return -1;

    int soundId;
    if (!freedBuffers.empty()) {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        soundId = nextBufferId_++;
    }
    // Decoding takes a while: let other paths through meanwhile.
    busyPaths_.insert(filePath);
    lk.unlock();
    bool loaded = soundEngine_ && soundEngine_->loadBuffer(soundId, filePath);
    lk.lock();
    busyPaths_.erase(filePath);
    busyChanged_.notify_all();
    if (!loaded) {
        freedBuffers.push_back(soundId);
        return -1;
    }
    loadedBuffers[filePath] = soundId;
    return soundId;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    std::unique_lock<std::mutex> lk(lock_);
    waitForPath(lk, filePath);
    auto it = loadedBuffers.find(filePath);
    if (it == loadedBuffers.end()) return;
    int soundId = it->second;
    loadedBuffers.erase(it);
    busyPaths_.insert(filePath);
    lk.unlock();
    if (soundEngine_) soundEngine_->unloadBuffer(soundId);
    lk.lock();
    busyPaths_.erase(filePath);
    busyChanged_.notify_all();
    freedBuffers.push_back(soundId);
}
