// The adjustable menu item's touch rectangle: the zero rectangle at first, the
// standard one for the null rectangle, and one set around the anchor point.
#include <gtest/gtest.h>

#include "CCNode.h"
#include "foundation/NSObject.h"
#include "ui/AdjustableMenuItem.h"

namespace {

// An item over a plain node of the given size: the rectangle depends only on
// geometry, so no picture is needed.
AdjustableMenuItem* itemOfSize(float w, float h) {
    // A plain node of the given content size stands in as the normal sprite, with nil for every
    // other argument.
    CCNode* picture = CCNode::node();
    picture->setContentSize(CGSizeMake(w, h));
    return AdjustableMenuItem::itemFromNormalSprite(picture, nullptr, nullptr, nullptr);
}

}  // namespace

class UIHelpersMenuItem : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
};

TEST_F(UIHelpersMenuItem, FreshItemReportsTheZeroRectangleUntilOneIsSet) {
    AdjustableMenuItem* item = itemOfSize(30, 20);
    ASSERT_NE(item, nullptr);
    item->setPosition(CGPointMake(50, 60));
    EXPECT_EQ(item->contentSize(), CGSizeMake(30, 20));
    // Before SetSize or setResizeRect is called, both rect() and resizeRect() report the zero
    // rectangle, not one derived from position and size.
    EXPECT_EQ(item->rect(), CGRectZero);
    EXPECT_EQ(item->resizeRect(), CGRectZero);
}

TEST_F(UIHelpersMenuItem, SetSizePlacesTheRectangleAroundTheAnchor) {
    // The origin is position minus anchor times size: (50 - 0.5 * 100, 60 - 0.5 * 40) = (0, 40);
    // an anchor of (1, 1) gives (-50, 20); a zero size leaves the origin at the position.
    struct Case {
        CGPoint position, anchor;
        CGSize size;
        CGRect expected;
    } cases[] = {
        {{50, 60}, {0.5f, 0.5f}, {100, 40}, {{0, 40}, {100, 40}}},
        {{50, 60}, {0, 0}, {100, 40}, {{50, 60}, {100, 40}}},
        {{50, 60}, {1, 1}, {100, 40}, {{-50, 20}, {100, 40}}},
        {{10, 10}, {0.5f, 0.5f}, {0, 0}, {{10, 10}, {0, 0}}},
    };
    for (const Case& c : cases) {
        AdjustableMenuItem* item = itemOfSize(30, 20);
        item->setPosition(c.position);
        item->setAnchorPoint(c.anchor);
        item->SetSize(c.size);
        EXPECT_EQ(item->rect(), c.expected) << "anchor " << c.anchor.x << ", " << c.anchor.y;
        EXPECT_EQ(item->resizeRect(), c.expected);
    }
}

TEST_F(UIHelpersMenuItem, SetSizeUsesThePositionAtTheTimeOfTheCall) {
    AdjustableMenuItem* item = itemOfSize(30, 20);
    item->setPosition(CGPointMake(50, 60));
    item->SetSize(CGSizeMake(100, 40));
    item->setPosition(CGPointMake(500, 600));
    // The rectangle is fixed when SetSize is called, so moving the item afterwards leaves it at
    // (0, 40).
    EXPECT_EQ(item->rect(), CGRectMake(0, 40, 100, 40)) << "the rectangle does not follow the item";
}

TEST_F(UIHelpersMenuItem, NullRectangleRestoresTheStandardRectangle) {
    AdjustableMenuItem* item = itemOfSize(30, 20);
    item->setPosition(CGPointMake(50, 60));
    item->setResizeRect(CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(item->rect(), CGRectMake(1, 2, 3, 4));

    item->setResizeRect(CGRectNull);
    EXPECT_TRUE(CGRectIsNull(item->resizeRect()));
    // The null rectangle falls back to the content size: (50 - 0.5 * 30, 60 - 0.5 * 20) = (35,
    // 50); with anchor (0, 1) it becomes (50, 60 - 20) = (50, 40), recomputed from the current
    // anchor.
    EXPECT_EQ(item->rect(), CGRectMake(35, 50, 30, 20)) << "position - anchor x content size, content size";
    item->setAnchorPoint(CGPointMake(0, 1));
    EXPECT_EQ(item->rect(), CGRectMake(50, 40, 30, 20));

    // Only CGRectNull counts as null; neither the zero rectangle nor a zero-size rectangle far
    // from the origin does.
    EXPECT_FALSE(CGRectIsNull(CGRectZero));
    EXPECT_FALSE(CGRectIsNull(CGRectMake(-1e30f, 1e30f, 0, 0)));
}
