// The "Downloading" alert's bar and spinner lie inside the alert's box, below
// the message's text, clear of its button and of each other, on a phone and a
// tablet window, with and without the Cancel button.
#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "ui/UIApplication.h"

using namespace downloadfx;

namespace {

bool insideAlert(const CGRect& inner, const CGRect& outer) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

TEST(DownloadAlertLayout, BarAndSpinnerStandInsideTheBoxAboveTheButton) {
    struct Case {
        const char* name;
        CGSize window;
        bool canCancel;
    };
    const Case cases[] = {{"phone", {320, 480}, true},
                          {"tablet", {768, 1024}, true},
                          {"phone without Cancel", {320, 480}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadEnvironment env;
        auto* window = new UIWindow(CGRectMake(0, 0, c.window.width, c.window.height));
        UIApplication::sharedApplication()->setKeyWindow(window);
        auto* manager = new vnDownloadManager;
        manager->initWithPlistData(PlistValue::Dict{});
        manager->setCanCancel(c.canCancel);
        manager->showUI();

        UIAlertView* alert = manager->alert();
        ASSERT_NE(alert, nullptr);
        const CGRect box = alert->boxFrame();
        EXPECT_TRUE(insideAlert(box, window->bounds()));
        const std::vector<UIView*> parts = alert->subviews();
        ASSERT_EQ(parts.size(), 2u) << "the bar and the spinner";
        for (UIView* part : parts) {
            const CGRect frame = part->convertRectToView(part->bounds(), nullptr);
            EXPECT_GT(frame.size.width, 0);
            EXPECT_TRUE(insideAlert(frame, box)) << frame.origin.x << "," << frame.origin.y;
            // The room under the message's text, so the spinner keeps clear of its last line.
            EXPECT_TRUE(insideAlert(frame, alert->accessoryFrame())) << frame.origin.x << "," << frame.origin.y;
            if (c.canCancel) { EXPECT_FALSE(CGRectIntersectsRect(frame, alert->buttonFrameAtIndex(0))); }
        }
        EXPECT_FALSE(CGRectIntersectsRect(parts[0]->frame(), parts[1]->frame()));

        manager->hideUI();
        manager->release();
        UIApplication::sharedApplication()->setKeyWindow(nullptr);
        window->release();
    }
}

}  // namespace
