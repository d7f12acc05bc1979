#pragma once
// The video advertisements: a view controller whose view the launch lays over
// the GL view.
// Stand-in: its view is a transparent full-screen view that takes no touches;
// init is recorded in the ServiceCallLog and nothing else happens.
#include "ui/UIViewController.h"

class VideoAdvertisementManager : public UIViewController {
public:
    VideoAdvertisementManager() = default;
    bool init() override;
    void loadView() override;

protected:
    ~VideoAdvertisementManager() override = default;
};
