#pragma once
// An image view clipped to rounded corners, with a border line along its
// edge (what the platform's layers give a view with a corner radius and a border).
#include "ui/UIImageView.h"

class BorderedImageView : public UIImageView {
public:
    explicit BorderedImageView(const CGRect& frame) : UIImageView(frame) {}
    // Autoreleased.
    static BorderedImageView* viewWithFrame(const CGRect& frame);

    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float radius);
    float borderWidth() const { return borderWidth_; }
    void setBorderWidth(float width);
    UIColor* borderColor() const { return borderColor_; }
    // Retained.
    void setBorderColor(UIColor* color);

    void drawRect(const CGRect& rect) override;

protected:
    ~BorderedImageView() override;

private:
    float cornerRadius_ = 0;
    float borderWidth_ = 0;
    UIColor* borderColor_ = nullptr;
};
