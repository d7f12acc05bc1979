#pragma once
// The window's root view controller: its view is the GL view. It decides the
// allowed orientations: phones never rotate; tablets turn between the two
// portrait orientations, never to landscape.
#include "ui/UIViewController.h"

class RootViewController : public UIViewController {
public:
    RootViewController() = default;

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override {}
    void didReceiveMemoryWarning() override { UIViewController::didReceiveMemoryWarning(); }
    void viewDidUnload() override { UIViewController::viewDidUnload(); }

protected:
    ~RootViewController() override = default;
};
