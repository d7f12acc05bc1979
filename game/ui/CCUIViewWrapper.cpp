/*
 * Wraps a UIView in a sprite without texture so the view moves with the engine's scene graph. Each
 * overridden setter first updates the sprite, then mirrors the change onto the retained view.
 * Position, anchor, rotation and scale all lead to updateUIViewTransform, which rebuilds the whole
 * transform from the node chain. setParent is where the view is attached to or detached from the
 * director's GL view.
 */
#include "ui/CCUIViewWrapper.h"

#include <cmath>

#include "CCDirector.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccMacros.h"
#include "device/UIScreen.h"
#include "ui/UIView.h"

CCUIViewWrapper* CCUIViewWrapper::wrapperForUIView(UIView* view) {
    auto* w = new CCUIViewWrapper();
    if (!w->initForUIView(view)) {
        w->release();
        return nullptr;
    }
    return ns_autorelease(w);
}

bool CCUIViewWrapper::initForUIView(UIView* view) {
    if (!CCSprite::init()) return false;
    setUiItem(view);
    return true;
}

CCUIViewWrapper::~CCUIViewWrapper() { setUiItem(nullptr); }

void CCUIViewWrapper::setUiItem(UIView* view) { ns_assign(uiItem_, view); }

void CCUIViewWrapper::setParent(CCNode* parent) {
    if (!parent) {
        if (uiItem_) uiItem_->removeFromSuperview();
    } else if (uiItem_) {
        // With no GL view the view is simply not attached, while the node still gets its parent.
        if (EAGLView* glView = CCDirector::sharedDirector()->openGLView()) glView->addSubview(uiItem_);
    }
    CCSprite::setParent(parent);
}

void CCUIViewWrapper::updateUIViewTransform() {
    if (!uiItem_) return;
    // UIKit's y axis points down from the top of the screen, the engine's up from the bottom.
    const float screenHeight = UIScreen::mainScreen().bounds().size.height;
    // The start is a pure shift by the screen height, and each node's y is negated below. For a
    // root node at (10, 20) with no anchor, rotation or scale on a 480-point screen, the view
    // lands at (10, 460).
    CGAffineTransform t = CGAffineTransformMake(1, 0, 0, 1, 0, screenHeight);
    for (CCNode* n = this; n; n = n->parent()) {
        const float r = CC_DEGREES_TO_RADIANS(n->rotation());
        const CGPoint anchor = n->anchorPointInPoints();
        if (!n->isRelativeAnchorPoint()) t = CGAffineTransformTranslate(t, anchor.x, anchor.y);
        const CGPoint p = n->position();
        if (CCNode* parent = n->parent()) {
            // The position turned by the parent's rotation.
            const float a = CC_DEGREES_TO_RADIANS(parent->rotation());
            const float c = std::cos(a), s = std::sin(a);
            // With a parent rotation of 0, c = 1 and s = 0, giving (p.x, -p.y), the same as the
            // root case below.
            t = CGAffineTransformTranslate(t, p.x * c + p.y * s, p.x * s - p.y * c);
        } else {
            t = CGAffineTransformTranslate(t, p.x, -p.y);
        }
        t = CGAffineTransformRotate(t, r);
        t = CGAffineTransformScale(t, n->scaleX(), n->scaleY());
        t = CGAffineTransformTranslate(t, -anchor.x, -anchor.y);
    }
    uiItem_->setTransform(t);
}

void CCUIViewWrapper::setPosition(CGPoint p) {
    CCSprite::setPosition(p);
    updateUIViewTransform();
}

void CCUIViewWrapper::setAnchorPoint(CGPoint p) {
    CCSprite::setAnchorPoint(p);
    updateUIViewTransform();
}

void CCUIViewWrapper::setRotation(float degrees) {
    CCSprite::setRotation(degrees);
    updateUIViewTransform();
}

void CCUIViewWrapper::setScaleX(float s) {
    CCSprite::setScaleX(s);
    updateUIViewTransform();
}

void CCUIViewWrapper::setScaleY(float s) {
    CCSprite::setScaleY(s);
    updateUIViewTransform();
}

void CCUIViewWrapper::setVisible(bool visible) {
    CCSprite::setVisible(visible);
    if (uiItem_) uiItem_->setHidden(!visible);
}

void CCUIViewWrapper::setOpacity(GLubyte opacity) {
    // Maps 0..255 to 0..1: 255 gives 1.0, 128 about 0.5.
    if (uiItem_) uiItem_->setAlpha(float(opacity) / 255.0f);
    CCSprite::setOpacity(opacity);
}

void CCUIViewWrapper::setContentSize(CGSize size) {
    CCSprite::setContentSize(size);
    if (!uiItem_) return;
    // The frame stays at the origin because placement comes only from the transform.
    const CGRect rect = CGRectMake(0, 0, size.width, size.height);
    uiItem_->setFrame(rect);
    uiItem_->setBounds(rect);
}
