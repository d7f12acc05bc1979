/*
 * Answers every playback request with no ad. startPlaying schedules report for a later run-loop
 * pass, and report tells the delegate that no ad is available and then that the player shut down.
 */
#include "services/NoVideoAdClient.h"

#include "foundation/NSRunLoop.h"
#include "ui/UIView.h"

NoVideoAdClient* NoVideoAdClient::create() {
    auto* client = new NoVideoAdClient();
    client->autorelease();
    return client;
}

NoVideoAdClient::~NoVideoAdClient() {
    // A pending report would otherwise run on a freed client.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    CC_SAFE_RELEASE(view_);
}

UIView* NoVideoAdClient::playerView() {
    // An empty, zero-size view is made once and kept until destruction.
    if (!view_) view_ = new UIView(CGRectZero);
    return view_;
}

void NoVideoAdClient::startPlaying() {
    // Reported later, as a network client would, so the caller has finished starting first.
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(NoVideoAdClient::report), 0.0);
}

void NoVideoAdClient::report() {
    retain();
    if (delegate_) delegate_->adNotAvailable();
    // The delegate is checked again because the first callback may clear it. The retain keeps the
    // client alive through both calls.
    if (delegate_) delegate_->adPlayerShutdown();
    release();
}
