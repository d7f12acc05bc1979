/*
 * Hands out integer sound ids for file paths and has the sound engine load and unload the files,
 * reusing freed ids, most recently freed first, before counting up nextBufferId_. One mutex guards
 * every member, but loads and unloads run with it released. While they run, busyPaths_ marks their
 * path and engineUsers_ counts them. busyChanged_ is notified as each one finishes, so a request
 * for a busy path waits, other paths go ahead, and forgetEngine returns only after the engine's
 * last call ends.
 */
#include "CDBufferManager.h"

#include "CDSoundEngine.h"

namespace {
constexpr size_t kInitialCapacity = 64;
}

bool CDBufferManager::initWithEngine(CDSoundEngine* theSoundEngine) {
    std::lock_guard<std::mutex> lk(lock_);
    soundEngine_ = theSoundEngine;
    loadedBuffers.reserve(kInitialCapacity);
    nextBufferId_ = 0;
    return true;
}

void CDBufferManager::forgetEngine() {
    std::unique_lock<std::mutex> lk(lock_);
    soundEngine_ = nullptr;
    // Nulling soundEngine_ first stops new calls from starting on the engine; the wait lets the
    // running ones end.
    busyChanged_.wait(lk, [&] { return engineUsers_ == 0; });
    // The ids named buffers of that engine.
    loadedBuffers.clear();
    freedBuffers.clear();
}

CDSoundEngine* CDBufferManager::soundEngine() const {
    std::lock_guard<std::mutex> lk(lock_);
    return soundEngine_;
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
    CDSoundEngine* engine = soundEngine_;
    if (engine) ++engineUsers_;
    lk.unlock();
    bool loaded = engine && engine->loadBuffer(soundId, filePath);
    lk.lock();
    if (engine) --engineUsers_;
    busyPaths_.erase(filePath);
    busyChanged_.notify_all();
    // After a forget, the id is neither recorded nor put back on the free stack, which
    // forgetEngine has cleared.
    if (engine != soundEngine_) return -1;  // forgotten meanwhile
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
    CDSoundEngine* engine = soundEngine_;
    if (engine) ++engineUsers_;
    lk.unlock();
    if (engine) engine->unloadBuffer(soundId);
    lk.lock();
    if (engine) --engineUsers_;
    busyPaths_.erase(filePath);
    busyChanged_.notify_all();
    // An id of a forgotten engine is dropped rather than mixed into the new free stack.
    if (engine == soundEngine_) freedBuffers.push_back(soundId);
}
