/*
 * Keeps one shared busy overlay, built lazily by defaultAgent and owned through g_agent. makeBusy
 * counts requests: each YES adds one and shows the overlay in the current key window, and any NO
 * resets the count to zero and removes it. show attaches the view only when it is needed, so an
 * agent built before any window existed still covers the window present at that moment.
 */
#include "ui/BusyAgent.h"

#include "device/UIDevice.h"
#include "foundation/NSBundle.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIApplication.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace {
BusyAgent* g_agent = nullptr;  // owned

UIWindow* busyAgentWindow() { return UIApplication::sharedApplication()->keyWindow(); }
}  // namespace

BusyAgent* BusyAgent::defaultAgent() {
    if (!g_agent) {
        auto* agent = new BusyAgent();
        agent->myinit();
        g_agent = agent;
    }
    return g_agent;
}

void BusyAgent::purgeDefaultAgent() {
    if (!g_agent) return;
    g_agent->forceRemoveBusyState();
    // The pointer is cleared before the release, so g_agent never refers to an agent being torn
    // down.
    BusyAgent* agent = g_agent;
    g_agent = nullptr;
    agent->release();
}

bool BusyAgent::myinit() {
    busyCount_ = 0;
    UIWindow* window = busyAgentWindow();

    // Without a key window the overlay starts at the zero rectangle, which show later replaces
    // with the window's bounds.
    view_ = new UIView(window ? window->frame() : CGRectZero);
    view_->setBackgroundColor(UIColor::blackColor());
    view_->setAlpha(0.85f);

    wait_ = new UIActivityIndicatorView(UIActivityIndicatorViewStyleWhite);
    wait_->setHidesWhenStopped(false);
    wait_->setCenter(view_->center());

    const bool tablet = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    busyLabel_ = new UILabel(tablet ? CGRectMake(220, 450, 320, 21) : CGRectMake(0, 170, 320, 21));
    busyLabel_->setTextColor(UIColor::whiteColor());
    busyLabel_->setBackgroundColor(UIColor::clearColor());
    busyLabel_->setShadowColor(UIColor::blackColor());
    busyLabel_->setShadowOffset(CGSizeMake(0, -1));
    busyLabel_->setTextAlignment(UITextAlignmentCenter);
    // The key itself when the table has no entry for it.
    busyLabel_->setText(NSBundle::mainBundle().localizedStringForKey(kBusyTextKey));

    view_->addSubview(wait_);
    view_->addSubview(busyLabel_);
    // The spinner keeps turning; the overlay is shown and hidden as a whole.
    wait_->startAnimating();
    return true;
}

BusyAgent::~BusyAgent() {
    if (view_) view_->removeFromSuperview();
    ns_release(view_);
    ns_release(wait_);
    ns_release(busyLabel_);
}

void BusyAgent::makeBusy(bool busy) {
    // Requests are not balanced: after three YES calls a single NO takes the count from 3 to 0 and
    // hides the overlay.
    if (busy)
        ++busyCount_;
    else
        busyCount_ = 0;

    if (busyCount_ == 0) {
        if (view_) view_->removeFromSuperview();
        return;
    }
    show();
}

void BusyAgent::show() {
    UIWindow* window = busyAgentWindow();
    if (!window || !view_) return;  // shown nowhere; the count still holds
    // Re-adding is skipped when the view already sits in this window; bringing it to the front
    // still runs, so views added since then stay under it.
    if (view_->superview() != window) {
        // Built before there was a window: cover the one it is shown in now.
        if (view_->frame() == CGRectZero) {
            view_->setFrame(window->bounds());
            wait_->setCenter(CGPointMake(CGRectGetMidX(view_->bounds()), CGRectGetMidY(view_->bounds())));
        }
        window->addSubview(view_);
    }
    window->bringSubviewToFront(view_);
}

void BusyAgent::forceRemoveBusyState() {
    busyCount_ = 0;
    if (view_) view_->removeFromSuperview();
}
