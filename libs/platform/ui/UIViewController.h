#pragma once
// A controller that owns a view, made on first use by loadView (a plain view
// of the main screen's bounds unless overridden), then viewDidLoad. A memory
// warning releases the view when it is in no window (viewDidUnload follows);
// the next use loads it again.
#include "foundation/NSObject.h"
#include "ui/UIView.h"

enum UIInterfaceOrientation : int {
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

inline bool UIInterfaceOrientationIsPortrait(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientationPortrait || o == UIInterfaceOrientationPortraitUpsideDown;
}
inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}

class UIViewController : public NSObject {
public:
    UIViewController() = default;
    virtual bool init() { return true; }
    // There are no nibs: the names are ignored.
    virtual bool initWithNibName(const char* nibName, const char* bundle) { return init(); }

    // Loads the view when there is none yet.
    UIView* view();
    void setView(UIView* view);
    bool isViewLoaded() const { return view_ != nullptr; }
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    // Hooks for subclasses; presentModalViewController calls them for both controllers.
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }

    // Portrait only unless overridden.
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
        return orientation == UIInterfaceOrientationPortrait;
    }
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) {}
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {}
    UIInterfaceOrientation interfaceOrientation() const { return orientation_; }
    void setInterfaceOrientation(UIInterfaceOrientation o) { orientation_ = o; }

    // Releases the view when it is in no window, then viewDidUnload.
    virtual void didReceiveMemoryWarning();

    // Shows the controller's view over this one's window, filling the screen (retained until dismissed).
    void presentModalViewController(UIViewController* controller, bool animated);
    // Removes the controller this one presents (or, on the presented one, itself).
    void dismissModalViewControllerAnimated(bool animated);
    UIViewController* modalViewController() const { return modal_; }
    UIViewController* parentViewController() const { return parent_; }

protected:
    ~UIViewController() override;

private:
    UIView* view_ = nullptr;              // retained
    UIViewController* modal_ = nullptr;   // retained
    UIViewController* parent_ = nullptr;  // not owned: the presenting controller
    bool wantsFullScreenLayout_ = false;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientationPortrait;
};
