#pragma once
// Maps effect file paths to sound ids of the sound engine, handing out the ids
// of unloaded files again first (most recently freed first).
//
// Safe from several threads: a file being loaded on one thread is waited for
// by another that asks for the same path, and other paths are not held up.
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/NSObject.h"

class CDSoundEngine;

class CDBufferManager : public NSObject {
public:
    CDBufferManager() = default;
    // The engine is not retained: it must outlive the manager, or be forgotten
    // (forgetEngine) before it goes.
    bool initWithEngine(CDSoundEngine* theSoundEngine);
    // Lets go of the engine once the loads and unloads running on it have
    // ended; its sounds are forgotten and later requests answer -1.
    void forgetEngine();

    // The sound id of a path (the string exactly as given), or -1. With
    // create, a path not yet loaded is loaded into a new id; a failed load
    // gives -1 and its id goes back to the free ids.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the path's sound (which stops the sources playing it) and frees
    // its id; nothing for a path that is not loaded.
    void releaseBufferForFile(const std::string& filePath);

    CDSoundEngine* soundEngine() const;
    int nextBufferId() const;

private:
    // Under lock_: waits while another thread loads or unloads the path.
    void waitForPath(std::unique_lock<std::mutex>& lk, const std::string& filePath);

    std::unordered_map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;  // a stack
    CDSoundEngine* soundEngine_ = nullptr;
    int engineUsers_ = 0;  // loads and unloads running on the engine outside the lock
    int nextBufferId_ = 0;

    mutable std::mutex lock_;
    std::condition_variable busyChanged_;
    std::unordered_set<std::string> busyPaths_;
};
