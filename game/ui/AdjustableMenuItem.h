#pragma once
// An image menu item whose touch rectangle can be set apart from its picture,
// so a small button can take touches over a larger area.
#include <string>

#include "CCMenuItem.h"
#include "foundation/CGGeometry.h"

class AdjustableMenuItem : public CCMenuItemImage {
public:
    static AdjustableMenuItem* itemFromNormalImage(const std::string& normal, const std::string& selected);
    static AdjustableMenuItem* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                   NSObject* target, CCMenuSelector selector);
    static AdjustableMenuItem* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                   const std::string& disabled, NSObject* target,
                                                   CCMenuSelector selector);
    static AdjustableMenuItem* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                   CCMenuBlock block);
    // Over nodes already made (sprites, or any node with a content size).
    static AdjustableMenuItem* itemFromNormalSprite(CCNode* normal, CCNode* selected, NSObject* target,
                                                    CCMenuSelector selector);

    AdjustableMenuItem() = default;

    // The touch rectangle: the one set, or for the null rectangle the standard
    // one (position - anchor in points, content size). Starts as the zero rectangle.
    CGRect rect() override;

    // A touch rectangle of the size placed around the item's anchor point.
    void SetSize(CGSize size);

    CGRect resizeRect() const { return resizeRect_; }
    void setResizeRect(const CGRect& rect) { resizeRect_ = rect; }

protected:
    ~AdjustableMenuItem() override = default;

private:
    CGRect resizeRect_ = CGRectZero;
};
