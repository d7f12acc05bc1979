#pragma once
// The ad client on Linux: no ad network is offered, so every request reports
// "no ad available" and then the player's shutdown, one run-loop pass later.
#include "services/VideoAdClient.h"

class UIView;

class NoVideoAdClient : public VideoAdClient {
public:
    static NoVideoAdClient* create();

    NoVideoAdClient() = default;
    UIView* playerView() override;
    void startPlaying() override;

protected:
    ~NoVideoAdClient() override;

private:
    void report();
    UIView* view_ = nullptr;  // retained
};
