/*
 * Holds a batch of load requests and an engine, both retained by init and released by the
 * destructor, and loads the requests on the queue's thread when main runs.
 */
#include "CDAsynchBufferLoader.h"

#include "CDSoundEngine.h"
#include "foundation/NSNotificationCenter.h"

bool CDBufferLoadRequest::init(int soundId, const std::string& filePath) {
    soundId_ = soundId;
    filePath_ = filePath;
    return true;
}

bool CDAsynchBufferLoader::init(const std::vector<CDBufferLoadRequest*>& loadRequests, CDSoundEngine* soundEngine) {
    for (CDBufferLoadRequest* request : loadRequests) {
        // Null entries are skipped, so the destructor can release every stored pointer unchecked.
        if (request) _loadRequests.push_back(ns_retain(request));
    }
    ns_assign(_soundEngine, soundEngine);
    return true;
}

CDAsynchBufferLoader::~CDAsynchBufferLoader() {
    for (CDBufferLoadRequest* request : _loadRequests) request->release();
    CC_SAFE_RELEASE(_soundEngine);
}

void CDAsynchBufferLoader::main() {
    NSOperation::main();
    // Without an engine nothing happens: no progress and no notification.
    if (!_soundEngine) return;
    _soundEngine->setAsynchLoadProgress(0.0f);
    if (!_loadRequests.empty()) {
        // With 4 requests each file adds 0.25; the final set to 1.0 makes the end exact whatever
        // the float rounding.
        const float increment = 1.0f / static_cast<float>(_loadRequests.size());
        for (CDBufferLoadRequest* request : _loadRequests) {
            _soundEngine->loadBuffer(request->soundId(), request->filePath());
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + increment);
        }
    }
    _soundEngine->setAsynchLoadProgress(1.0f);
    NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_AsynchLoadComplete, nullptr);
}
