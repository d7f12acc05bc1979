#pragma once
// An engine node that carries a UIKit view. While the node has a parent the
// view is a subview of the director's GL view, and it follows the node:
// position, anchor, rotation and scale (as the view's transform, composed over
// the node and all its ancestors), visibility, opacity and content size (the
// view's frame and bounds). The view is updated only by this node's own
// setters listed below; a change that reaches the node another way (setScale,
// an ancestor moving) shows once one of them runs again. Without a view every
// update is ignored. Main thread only.
#include "CCSprite.h"

class UIView;

class CCUIViewWrapper : public CCSprite {
public:
    // Autoreleased.
    static CCUIViewWrapper* wrapperForUIView(UIView* view);

    CCUIViewWrapper() = default;
    // A sprite without texture carrying the view.
    bool initForUIView(UIView* view);

    UIView* uiItem() const { return uiItem_; }
    // Retained.
    void setUiItem(UIView* view);

    // Recomputes the view's transform from this node and its ancestors.
    void updateUIViewTransform();

    // --- overrides
    // A parent puts the view on the GL view; no parent takes it off.
    void setParent(CCNode* parent) override;
    void setPosition(CGPoint p) override;
    void setAnchorPoint(CGPoint p) override;
    void setRotation(float degrees) override;
    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void setVisible(bool visible) override;
    void setOpacity(GLubyte opacity) override;
    // Also the view's frame and bounds: (0, 0, width, height).
    void setContentSize(CGSize size) override;

protected:
    ~CCUIViewWrapper() override;

private:
    UIView* uiItem_ = nullptr;  // retained
};
