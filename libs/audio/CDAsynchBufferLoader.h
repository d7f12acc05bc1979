#pragma once
// Loading a batch of sound files into given sound ids on a background queue.
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/NSOperationQueue.h"

class CDSoundEngine;

class CDBufferLoadRequest : public NSObject {
public:
    CDBufferLoadRequest() = default;
    bool init(int soundId, const std::string& filePath);
    const std::string& filePath() const { return filePath_; }
    int soundId() const { return soundId_; }

private:
    std::string filePath_;
    int soundId_ = -1;
};

// Loads each request in order with the engine's loadBuffer, advancing the
// engine's asynchLoadProgress by 1/n per file; then sets it to 1.0 and posts
// "kCDN_AsynchLoadComplete" on the loading thread. Failed files stay failed
// and the batch carries on.
class CDAsynchBufferLoader : public NSOperation {
public:
    CDAsynchBufferLoader() = default;
    bool init(const std::vector<CDBufferLoadRequest*>& loadRequests, CDSoundEngine* soundEngine);
    void main() override;

protected:
    ~CDAsynchBufferLoader() override;

private:
    std::vector<CDBufferLoadRequest*> _loadRequests;  // retained
    CDSoundEngine* _soundEngine = nullptr;             // retained
};
