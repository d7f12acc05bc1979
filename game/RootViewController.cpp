/*
 * Tablets may rotate to any orientation except the two landscape ones; phones refuse every
 * rotation.
 */
#include "RootViewController.h"

#include "device/UIDevice.h"

bool RootViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad) return false;
    return orientation != UIInterfaceOrientationLandscapeRight && orientation != UIInterfaceOrientationLandscapeLeft;
}
