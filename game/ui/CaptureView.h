#pragma once
// A view that shows a picture taken of another view: the chooser cells turn
// their name labels into pictures with it.
#include "foundation/CGGeometry.h"
#include "ui/UIView.h"

class UIImage;

class CaptureView : public UIView {
public:
    // Autoreleased.
    static CaptureView* viewWithFrame(const CGRect& frame);
    // Autoreleased; the view's frame and a picture of it. nullptr for no view.
    static CaptureView* viewWithView(UIView* view);

    CaptureView() = default;
    bool initWithFrame(const CGRect& frame);
    // The given view's frame, then settingImageFromView().
    bool initWithView(UIView* view);

    // Renders the view (its bounds, at scale 1) into a new picture kept as imageCapture.
    void settingImageFromView(UIView* view);
    // Draws imageCapture at (0, 0).
    void drawRect(const CGRect& rect) override;

    UIImage* imageCapture() const { return imageCapture_; }
    void setImageCapture(UIImage* image);

protected:
    ~CaptureView() override;

private:
    UIImage* imageCapture_ = nullptr;  // retained
};
