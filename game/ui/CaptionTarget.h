#pragma once
// One touch target for a picture and its caption. The scenes build a button's
// picture and its words as two items of two menus (the words' menu colours
// them, a registry enables them); a player taps the picture as readily as the
// words. A CaptionTarget is an invisible item in the picture's menu that
// covers both items and the gap between them, highlights both while touched
// and, on release, activates the caption, so it answers exactly when the
// caption would: enabled, disabled and hidden with it.
//
//   CaptionTarget::join(backPicture, backText);   // after both are placed
//
// It follows its items every frame, so a scene may still move them.
#include "CCMenuItem.h"

class CaptionTarget : public CCMenuItem {
public:
    // Adds the target to the picture's menu, in front of its items. Null when
    // either item is missing or the picture is in no menu yet.
    static CaptionTarget* join(CCMenuItem* picture, CCMenuItem* caption);

    CaptionTarget() = default;
    bool initWithItems(CCMenuItem* picture, CCMenuItem* caption);

    CCMenuItem* picture() const { return picture_; }
    CCMenuItem* caption() const { return caption_; }

    // Takes the union of both items' boxes and their visibility.
    void follow();

    bool isEnabled() const override;
    void setIsEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;
    void activate() override;
    void visit() override;

protected:
    ~CaptionTarget() override;

private:
    CCMenuItem* picture_ = nullptr;  // retained
    CCMenuItem* caption_ = nullptr;  // retained
};
