// The read-only text view: no paste among its actions, and neither a tap nor
// a direct request makes it the first responder, so typing cannot reach it.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include <cstring>
#include <string>

#include "foundation/NSObject.h"
#include "ui/TouchInput.h"
#include "ui/UITextInput.h"
#include "ui/UITextView.h"
#include "ui/VarnelTextView.h"

namespace {

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // The event is zero-initialised, so fields other than type, position and button stay zero.
    e.button.x = x;
    e.button.y = y;
    e.button.button = SDL_BUTTON_LEFT;
    return e;
}

SDL_Event typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most size - 1 bytes into the zeroed buffer, so the last byte stays a terminator.
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

}  // namespace

class UIHelpersTextView : public ::testing::Test {
protected:
    // Resigning in TearDown keeps a first responder from one test from leaking into the next.
    void TearDown() override { UITextInput::resignCurrentFirstResponder(); }
    NSAutoreleasePool pool;
};

TEST_F(UIHelpersTextView, OffersEveryActionButPaste) {
    VarnelTextView* view = VarnelTextView::textViewWithFrame(CGRectMake(0, 0, 200, 100));
    UITextView* plain = ns_autorelease(new UITextView(CGRectMake(0, 0, 200, 100)));
    for (UITextView* v : {static_cast<UITextView*>(view), plain}) {
        v->setText("Terms of use");
        v->setEditable(true);
    }
    // The read-only view differs from a plain editable text view only in refusing paste; every
    // other action, including an unknown one, gets the same answer.
    EXPECT_FALSE(view->canPerformAction("paste:", nullptr));
    EXPECT_TRUE(plain->canPerformAction("paste:", nullptr)) << "the text view itself would paste";
    for (const char* action : {"copy:", "cut:", "select:", "selectAll:", "unknown:"})
        EXPECT_EQ(view->canPerformAction(action, nullptr), plain->canPerformAction(action, nullptr)) << action;
}

TEST_F(UIHelpersTextView, NeverBecomesFirstResponderSoTypingCannotReachIt) {
    UIView* root = new UIView(CGRectMake(0, 0, 320, 480));
    TouchInput input(root);
    input.setWindowSize(320, 480);
    // Each event gets a later timestamp; typing comes a full second after the tap.
    double now = 10;

    struct Case {
        UITextView* view;
        bool takesInput;
    } cases[] = {
        {VarnelTextView::textViewWithFrame(CGRectMake(10, 10, 200, 100)), false},
        {ns_autorelease(new UITextView(CGRectMake(10, 10, 200, 100))), true},
    };
    for (const Case& c : cases) {
        c.view->setText("read me");
        c.view->setEditable(true);
        root->addSubview(c.view);
        EXPECT_EQ(c.view->canBecomeFirstResponder(), c.takesInput);

        // The point (50, 50) falls inside the view's frame (10, 10, 200, 100), so the press and
        // release form a tap on it.
        input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 50, 50), now += 0.01);
        input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 50, 50), now += 0.01);
        input.handleEvent(typed("!"), now += 1);
        EXPECT_EQ(c.view->isFirstResponder(), c.takesInput);
        // Only a view that took the focus from the tap receives the typed "!".
        EXPECT_EQ(c.view->text(), c.takesInput ? "read me!" : "read me");

        UITextInput::resignCurrentFirstResponder();
        // A direct request answers the same as canBecomeFirstResponder, and the global first
        // responder follows it.
        EXPECT_EQ(c.view->becomeFirstResponder(), c.takesInput);
        EXPECT_EQ(UIView::firstResponder() == c.view, c.takesInput);
        UITextInput::resignCurrentFirstResponder();
        // The view is removed, so the next case's tap reaches only the next view.
        c.view->removeFromSuperview();
    }
    root->release();
}
