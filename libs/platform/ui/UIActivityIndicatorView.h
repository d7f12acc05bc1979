#pragma once
// The spinner: a ring of twelve bars fading behind a bright one that steps
// round once a second of clock time. While it animates and shows in a window
// the overlay is drawn again at every step.
#include "ui/UIView.h"

enum UIActivityIndicatorViewStyle : int {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
public:
    // White style in the frame.
    UIActivityIndicatorView();
    explicit UIActivityIndicatorView(const CGRect& frame);
    // The style's own size (37 points for the large one, 20 otherwise) at the origin.
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);
    // Autoreleased.
    static UIActivityIndicatorView* activityIndicatorWithStyle(UIActivityIndicatorViewStyle style);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Default YES: hidden while stopped.
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);

    // The bar drawn brightest now (0 at the top, clockwise).
    int currentStep() const;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

protected:
    ~UIActivityIndicatorView() override;

private:
    void setup(UIActivityIndicatorViewStyle style);
    void tick(double now);

    UIActivityIndicatorViewStyle style_ = UIActivityIndicatorViewStyleWhite;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    double start_ = 0;
    int lastStep_ = -1;
    int hook_ = 0;
};
