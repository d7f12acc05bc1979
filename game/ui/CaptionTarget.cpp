/*
 * Builds an invisible menu item that spans a picture item and its caption item, so both answer as
 * one button. join adds it to the picture's menu and sizes it once. After that, visit calls follow
 * before every draw to recompute the union of both items' world boxes in the menu's space and to
 * copy their visibility. Enabling and highlighting are forwarded to the items, and activation goes
 * only to the caption.
 */
#include "ui/CaptionTarget.h"

#include <algorithm>
#include <cmath>

#include "actions/CCAction.h"
#include "foundation/Log.h"

namespace {

// The node's box in world points.
CGRect worldBox(CCNode* node) {
    // Two opposite corners are converted through the parent and re-sorted with min and abs, so a
    // flipped parent still gives a positive-sized box.
    const CGRect box = node->boundingBox();
    CCNode* parent = node->parent();
    if (!parent) return box;
    const CGPoint a = parent->convertToWorldSpace(box.origin);
    const CGPoint b = parent->convertToWorldSpace(
        CGPointMake(box.origin.x + box.size.width, box.origin.y + box.size.height));
    return CGRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

}  // namespace

CaptionTarget* CaptionTarget::join(CCMenuItem* picture, CCMenuItem* caption) {
    if (!picture || !caption || !picture->parent()) {
        NSLog("CaptionTarget: a picture in a menu and a caption are needed");
        return nullptr;
    }
    CaptionTarget* target =
        cc_make<CaptionTarget>([&](CaptionTarget* t) { return t->initWithItems(picture, caption); });
    if (!target) return nullptr;
    // Ahead of the picture, which may have no action of its own.
    picture->parent()->addChild(target, -1);
    // Sized once here so the target covers the items before its first draw.
    target->follow();
    return target;
}

bool CaptionTarget::initWithItems(CCMenuItem* picture, CCMenuItem* caption) {
    if (!initWithTarget(nullptr, CCMenuSelector{})) return false;
    picture_ = ns_retain(picture);
    caption_ = ns_retain(caption);
    // Anchor (0, 0) so the position set in follow is the box's lower-left corner.
    setAnchorPoint(CGPointMake(0, 0));
    return true;
}

CaptionTarget::~CaptionTarget() {
    CC_SAFE_RELEASE_NULL(picture_);
    CC_SAFE_RELEASE_NULL(caption_);
}

void CaptionTarget::follow() {
    if (!picture_ || !caption_ || !parent()) return;
    setVisible(picture_->visible() && caption_->visible() && picture_->parent() && caption_->parent());
    const CGRect a = worldBox(picture_), b = worldBox(caption_);
    const float left = std::min(a.origin.x, b.origin.x), bottom = std::min(a.origin.y, b.origin.y);
    const float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float top = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    const CGPoint origin = parent()->convertToNodeSpace(CGPointMake(left, bottom));
    const CGPoint corner = parent()->convertToNodeSpace(CGPointMake(right, top));
    setPosition(origin);
    setContentSize(CGSizeMake(corner.x - origin.x, corner.y - origin.y));
}

// Enabled only when both this item and the caption are, so disabling the caption elsewhere also
// disables the target.
bool CaptionTarget::isEnabled() const { return CCMenuItem::isEnabled() && caption_ && caption_->isEnabled(); }

void CaptionTarget::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    if (caption_) caption_->setIsEnabled(enabled);
}

void CaptionTarget::selected() {
    CCMenuItem::selected();
    if (picture_) picture_->selected();
    if (caption_) caption_->selected();
}

void CaptionTarget::unselected() {
    CCMenuItem::unselected();
    if (picture_) picture_->unselected();
    if (caption_) caption_->unselected();
}

void CaptionTarget::activate() {
    if (!isEnabled() || !caption_) return;
    // The caption's action may tear the menus down.
    retain();
    caption_->activate();
    release();
}

void CaptionTarget::visit() {
    follow();
    CCMenuItem::visit();
}
