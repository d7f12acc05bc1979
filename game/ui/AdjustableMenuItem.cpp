/*
 * An image menu item whose touch rectangle may be set apart from its picture. The factories build
 * through cc_make with the matching CCMenuItemImage initialiser, and rect() answers the stored
 * rectangle unless it is the null one.
 */
#include "ui/AdjustableMenuItem.h"

#include <cmath>
#include <limits>
#include <utility>

#include "actions/CCAction.h"

AdjustableMenuItem* AdjustableMenuItem::itemFromNormalImage(const std::string& normal, const std::string& selected) {
    // No disabled image and no target, so a tap calls nothing.
    return itemFromNormalImage(normal, selected, std::string(), nullptr, nullptr);
}

AdjustableMenuItem* AdjustableMenuItem::itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                            NSObject* target, CCMenuSelector selector) {
    return itemFromNormalImage(normal, selected, std::string(), target, selector);
}

AdjustableMenuItem* AdjustableMenuItem::itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                            const std::string& disabled, NSObject* target,
                                                            CCMenuSelector selector) {
    return cc_make<AdjustableMenuItem>([&](AdjustableMenuItem* i) {
        return i->initFromNormalImage(normal, selected, disabled, target, selector);
    });
}

AdjustableMenuItem* AdjustableMenuItem::itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                            CCMenuBlock block) {
    return cc_make<AdjustableMenuItem>([&](AdjustableMenuItem* i) {
        return i->initFromNormalImage(normal, selected, std::string(), std::move(block));
    });
}

AdjustableMenuItem* AdjustableMenuItem::itemFromNormalSprite(CCNode* normal, CCNode* selected, NSObject* target,
                                                             CCMenuSelector selector) {
    return cc_make<AdjustableMenuItem>([&](AdjustableMenuItem* i) {
        // No disabled node is given.
        return i->initFromNormalSprite(normal, selected, nullptr, target, selector);
    });
}

CGRect AdjustableMenuItem::rect() {
    // Only the null rectangle falls back to the standard one; a zero-sized one is answered as it
    // is.
    if (!CGRectIsNull(resizeRect_)) return resizeRect_;
    return CCMenuItemImage::rect();
}

void AdjustableMenuItem::SetSize(CGSize size) {
    const CGPoint p = position();
    const CGPoint anchor = anchorPoint();
    // The rectangle is fixed from the position at the time of the call: position (100, 50), anchor
    // (0.5, 0.5) and size (80, 40) give origin (60, 30). Moving the item afterwards does not move
    // it, so size it after placing.
    setResizeRect(CGRectMake(p.x - size.width * anchor.x, p.y - size.height * anchor.y, size.width, size.height));
}
