#pragma once
// The video-advertising client: a player the ad manager creates for one ad,
// which reports back through its delegate on the main thread.
#include <functional>
#include <string>

#include "foundation/NSObject.h"

class UIView;

// Reports of the ad client. Those without an effect of their own in the
// manager come through adClientReported with their name.
class VideoAdClientDelegate {
public:
    virtual ~VideoAdClientDelegate() = default;
    virtual void adPreloaded() {}
    virtual void adPlayerShutdown() {}
    virtual void adServerDidNotRespond() {}
    virtual void adNotAvailable() {}
    virtual void adWillPresentLandingPage(int index) { (void)index; }
    virtual void adDidDismissLandingPage(int index) { (void)index; }
    virtual void adVideoStarted(int index) { (void)index; }
    virtual void adVideoFinished(int index) { (void)index; }
    // "cannotPlayMovie", "contentStarted", "contentEnded", "playbackStartedForIndexPath", ...
    virtual void adClientReported(const std::string& event) { (void)event; }
};

class VideoAdClient : public NSObject {
public:
    // Not owned; cleared by the manager before it lets the client go.
    void setDelegate(VideoAdClientDelegate* delegate) { delegate_ = delegate; }
    VideoAdClientDelegate* delegate() const { return delegate_; }

    // The player's view, put on screen by the manager once the ad is preloaded.
    virtual UIView* playerView() = 0;
    // Loads and plays an ad; the outcome comes through the delegate.
    virtual void startPlaying() = 0;

protected:
    VideoAdClientDelegate* delegate_ = nullptr;
};

// Makes a client for the application id and test mode; returns it autoreleased.
using VideoAdClientFactory = std::function<VideoAdClient*(const std::string& appId, bool testMode)>;
