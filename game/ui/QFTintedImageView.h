#pragma once
// A view that draws a picture tinted with a colour: the picture's shape filled
// with the tint, with the picture's own shading laid over it (overlay blend).
#include "ui/UIView.h"

class UIColor;
class UIImage;

class QFTintedImageView : public UIView {
public:
    QFTintedImageView() = default;
    // Autoreleased; frame (0, 0, picture size), not opaque.
    static QFTintedImageView* viewWithImage(UIImage* image);
    bool initWithImage(UIImage* image);

    UIImage* image() const { return image_; }
    // Stores only; the next redraw shows it.
    void setImage(UIImage* image);
    UIColor* tintColor() const { return tintColor_; }
    // Stores and asks for a redraw.
    void setTintColor(UIColor* color);

    // Without a picture nothing is drawn; without a tint the picture is drawn as it is.
    void drawRect(const CGRect& rect) override;

protected:
    ~QFTintedImageView() override;

private:
    UIImage* image_ = nullptr;      // retained
    UIColor* tintColor_ = nullptr;  // retained
};
