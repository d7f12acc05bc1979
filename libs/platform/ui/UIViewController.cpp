/*
 * Manages a controller's lazily built view and one level of modal presentation. view() loads the
 * view on first use, and a memory warning drops a view that is in no window and has no superview.
 * Presenting retains the child in modal_ and points its parent_ back here; dismissing undoes both
 * and fires each side's appearance hooks in pairs.
 */
#include "ui/UIViewController.h"

#include "device/UIScreen.h"
#include "ui/UIApplication.h"

UIViewController::~UIViewController() {
    // The child's back link is cleared before the release, so a child that outlives this
    // controller does not point at it.
    if (modal_) {
        modal_->parent_ = nullptr;
        modal_->release();
    }
    CC_SAFE_RELEASE(view_);
}

UIView* UIViewController::view() {
    if (!view_) {
        loadView();
        // A loadView override that sets no view still gets a plain screen-sized one before
        // viewDidLoad runs.
        if (!view_) setView(UIView::viewWithFrame(UIScreen::mainScreen().bounds()));
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(UIView* view) { ns_assign(view_, view); }

void UIViewController::loadView() { setView(UIView::viewWithFrame(UIScreen::mainScreen().bounds())); }

void UIViewController::didReceiveMemoryWarning() {
    if (!view_ || view_->window() || view_->superview()) return;
    CC_SAFE_RELEASE_NULL(view_);
    viewDidUnload();
}

void UIViewController::presentModalViewController(UIViewController* controller, bool animated) {
    // Only one modal child is kept at a time, so a second present while one is shown is ignored.
    if (!controller || controller == this || modal_) return;
    UIView* host = view_ && view_->window() ? static_cast<UIView*>(view_->window())
                                            : static_cast<UIView*>(UIApplication::sharedApplication()->keyWindow());
    controller->retain();
    modal_ = controller;
    controller->parent_ = this;
    UIView* shown = controller->view();
    viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    shown->setFrame(UIScreen::mainScreen().bounds());
    if (host) host->addSubview(shown);
    controller->viewDidAppear(animated);
    viewDidDisappear(animated);
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
    if (!modal_) {
        // When called on a presented controller, this is forwarded to its presenter, which removes
        // it.
        if (parent_) parent_->dismissModalViewControllerAnimated(animated);
        return;
    }
    UIViewController* shown = modal_;
    // Both links are cleared before any hook runs, so a hook that calls dismiss again finds
    // nothing to remove.
    modal_ = nullptr;
    shown->parent_ = nullptr;
    shown->viewWillDisappear(animated);
    viewWillAppear(animated);
    if (shown->view_) shown->view_->removeFromSuperview();
    shown->viewDidDisappear(animated);
    viewDidAppear(animated);
    shown->release();
}
