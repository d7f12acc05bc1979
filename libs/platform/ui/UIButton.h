#pragma once
// A button: a title, a picture and a background picture per control state,
// drawn as background (scaled to fill), picture (centred) and title (centred,
// in titleLabel). A value missing for the current state falls back to the
// normal state's. The rounded-rect type draws a white rounded box under them.
#include <map>
#include <string>

#include "ui/UIControl.h"

class UIImage;
class UILabel;

enum UIButtonType : int {
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
};

class UIButton : public UIControl {
public:
    // Autoreleased; an unknown type gives a custom button.
    static UIButton* buttonWithType(int type);
    UIButton() : UIButton(CGRectZero) {}
    explicit UIButton(const CGRect& frame, int type = UIButtonTypeCustom);

    int buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    std::string currentTitle() const;
    // Retained.
    void setTitleColor(UIColor* color, unsigned state);
    UIColor* titleColorForState(unsigned state) const;
    UIColor* currentTitleColor() const;
    void setImage(UIImage* image, unsigned state);
    UIImage* imageForState(unsigned state) const;
    UIImage* currentImage() const;
    void setBackgroundImage(UIImage* image, unsigned state);
    UIImage* backgroundImageForState(unsigned state) const;
    UIImage* currentBackgroundImage() const;

    // The label that shows the current title (made with the button; a subview).
    UILabel* titleLabel() const { return titleLabel_; }

    // Pictures without a picture of their own for the state are darkened while
    // highlighted and faded while disabled.
    bool adjustsImageWhenHighlighted() const { return adjustsHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on) { adjustsHighlighted_ = on; }
    bool adjustsImageWhenDisabled() const { return adjustsDisabled_; }
    void setAdjustsImageWhenDisabled(bool on) { adjustsDisabled_ = on; }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool on) { showsTouch_ = on; }

    void setEnabled(bool on) override;
    void setSelected(bool on) override;
    void setHighlighted(bool on) override;
    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    // The button takes the touches of its whole area, its title included.
    UIView* hitTest(CGPoint point, UIEvent* event = nullptr) override;

protected:
    ~UIButton() override;

private:
    template <class T> static T lookup(const std::map<unsigned, T>& values, unsigned state, T none);
    template <class T> T current(const std::map<unsigned, T>& values, T none) const;
    void syncTitle();

    int type_ = UIButtonTypeCustom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, UIColor*> titleColors_;      // retained
    std::map<unsigned, UIImage*> images_;           // retained
    std::map<unsigned, UIImage*> backgroundImages_;  // retained
    UILabel* titleLabel_ = nullptr;                  // retained
    bool adjustsHighlighted_ = true;
    bool adjustsDisabled_ = true;
    bool showsTouch_ = false;
};
