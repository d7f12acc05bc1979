#pragma once
// A view that shows a picture, placed by its content mode. Like the platform's,
// it takes no touches unless told to.
#include "ui/UIView.h"

class UIImage;

class UIImageView : public UIView {
public:
    UIImageView();
    explicit UIImageView(const CGRect& frame);
    // The frame becomes the picture's size at the origin.
    explicit UIImageView(UIImage* image);
    // Autoreleased.
    static UIImageView* imageViewWithImage(UIImage* image);
    static UIImageView* imageViewWithFrame(const CGRect& frame);

    UIImage* image() const { return image_; }
    // Retained; nullptr shows nothing.
    virtual void setImage(UIImage* image);

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

    // Where the picture lands in the bounds for the content mode (exposed for tests and subclasses).
    CGRect imageRectForBounds(const CGRect& bounds) const;

protected:
    ~UIImageView() override;

private:
    UIImage* image_ = nullptr;             // retained
    cairo_surface_t* surface_ = nullptr;  // the picture's pixels, made on first draw
};
