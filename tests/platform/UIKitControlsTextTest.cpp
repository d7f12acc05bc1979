// Text fields and text views: editing through the keyboard path, UTF-8
// backspace, the return key, who ends editing, and secure drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UIKitControlsSupport.h"
#include "text/UIFont.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"

using namespace controls_test;

namespace {

// Records each callback as a short string in calls, so the tests can check both which callbacks
// ran and their order; allowBegin and resignOnReturn let a test steer the answers.
struct FieldDelegate : UITextFieldDelegate {
    bool textFieldShouldBeginEditing(UITextField*) override { return allowBegin; }
    void textFieldDidBeginEditing(UITextField* f) override { calls.push_back("begin " + name(f)); }
    void textFieldDidEndEditing(UITextField* f) override { calls.push_back("end " + name(f)); }
    // Logs the byte offset and byte length of the edit. Any replacement except exactly "!" is
    // allowed, which gives the tests an edit that is vetoed.
    bool textFieldShouldChangeCharactersInRange(UITextField*, size_t loc, size_t len, const std::string& s) override {
        calls.push_back("change " + std::to_string(loc) + "," + std::to_string(len) + " '" + s + "'");
        return s != "!";
    }
    // When resignOnReturn is set, this resigns the field from inside the callback, so the "end"
    // entry is logged right after "return".
    bool textFieldShouldReturn(UITextField* f) override {
        calls.push_back("return " + name(f));
        if (resignOnReturn) f->resignFirstResponder();
        return true;
    }
    // The tag set by the fixture is the only name a field has in the log, so fields 1 and 2 show
    // up as "1" and "2".
    static std::string name(UITextField* f) { return std::to_string(f->tag()); }
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool resignOnReturn = false;
};

// name becomes the test name suffix; before and after are raw UTF-8 byte strings.
struct BackspaceCase {
    const char* name;
    std::string before;
    std::string after;
};

class UIKitControlsBackspace : public ControlsTest, public ::testing::WithParamInterface<BackspaceCase> {};

// The field is created standalone and never added to a view, so deleteBackward is driven directly
// without the keyboard path or a delegate.
TEST_P(UIKitControlsBackspace, RemovesOneCodePoint) {
    auto* f = new UITextField(CGRectMake(0, 0, 100, 30));
    f->setText(GetParam().before);
    f->deleteBackward();
    EXPECT_EQ(f->text(), GetParam().after);
    f->release();
}

// A well-formed sequence of one to four bytes goes in a single step. A truncated sequence loses
// one byte per backspace: three bytes "ab\xE6\x97" become "ab\xE6". A lone invalid byte goes by
// itself, and an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(Texts, UIKitControlsBackspace,
                         ::testing::Values(BackspaceCase{"Ascii", "abc", "ab"},
                                           BackspaceCase{"TwoByte", "caf\xC3\xA9", "caf"},
                                           BackspaceCase{"ThreeByte", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},
                                           BackspaceCase{"FourByte", "a\xF0\x9F\x98\x80", "a"},
                                           BackspaceCase{"Empty", "", ""},
                                           BackspaceCase{"BrokenTailGoesByteByByte", "ab\xE6\x97", "ab\xE6"},
                                           BackspaceCase{"StrayByte", "a\xFF", "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

using UIKitControlsTextFieldDrawing = ControlsTest;

// Two fields and a plain view on a screen.
class UIKitControlsTextField : public ControlsTest {
protected:
    void SetUp() override {
        a = add(CGRectMake(10, 10, 200, 30), 1);
        b = add(CGRectMake(10, 60, 200, 30), 2);
    }
    // The superview keeps the field after release, so the returned pointer stays valid while the
    // field is in the tree. Tests that remove it must retain it first.
    UITextField* add(CGRect frame, int tag) {
        auto* f = new UITextField(frame);
        f->setTag(tag);
        f->setDelegate(&delegate);
        screen.root->addSubview(f);
        f->release();
        return f;
    }
    Screen screen;
    FieldDelegate delegate;
    UITextField* a = nullptr;
    UITextField* b = nullptr;
};

// The tap at (50, 20) lands inside field a (10..210 by 10..40). Events sent while editing report
// true when the field consumes them, even when the delegate vetoes the edit.
TEST_F(UIKitControlsTextField, TextFieldTapEditsAndTypingGoesToIt) {
    EXPECT_TRUE(a->canBecomeFirstResponder());
    screen.tap({50, 20});
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_TRUE(a->isEditing());
    EXPECT_TRUE(screen.send(textInput("h\xC3\xA9")));
    EXPECT_TRUE(screen.send(textInput("!")));  // vetoed by the delegate
    EXPECT_TRUE(screen.send(key(SDLK_BACKSPACE)));
    EXPECT_FALSE(screen.send(key(SDLK_a)));  // other keys are not ours
    EXPECT_EQ(a->text(), "h");
    // The first insert is three bytes at 0, so the vetoed "!" is offered at offset 3. Backspace
    // then removes the two-byte sequence at offset 1, leaving "h".
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin 1", "change 0,0 'h\xC3\xA9'", "change 3,0 '!'",
                                                        "change 1,2 ''"}));
}

// Return goes to textFieldShouldReturn and is not inserted. Here the delegate resigns, which
// produces "end 1" and clears the first responder.
TEST_F(UIKitControlsTextField, TextFieldReturnAsksTheDelegateAndInsertsNothing) {
    delegate.resignOnReturn = true;
    a->setText("x");
    ASSERT_TRUE(a->becomeFirstResponder());
    screen.send(key(SDLK_RETURN));
    EXPECT_EQ(a->text(), "x");
    EXPECT_FALSE(a->isEditing());
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin 1", "return 1", "end 1"}));
    EXPECT_FALSE(screen.send(textInput("y")));  // nobody is editing: not used
}

// The delegate does not resign in this test. Inserting "\n" fires the EditingDidEndOnExit action
// once, and editing ends without any resign from the delegate.
TEST_F(UIKitControlsTextField, TextFieldEndOnExitTargetEndsEditingOnReturn) {
    int exits = 0;
    a->addAction([&](UIControl*) { ++exits; }, UIControlEventEditingDidEndOnExit);
    a->becomeFirstResponder();
    a->insertText("\n");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(a->isEditing());
}

// A tap on the second field (10..210 by 60..90) moves editing there: a ends before b begins. A tap
// on the bare root at (200, 300) ends editing with no new responder.
TEST_F(UIKitControlsTextField, TextFieldTapElsewhereEndsEditingButAnotherFieldTakesIt) {
    screen.tap({50, 20});
    screen.tap({50, 70});  // the second field: editing moves there
    EXPECT_TRUE(b->isEditing());
    EXPECT_FALSE(a->isEditing());
    screen.tap({200, 300});  // the plain root: editing ends
    EXPECT_FALSE(b->isEditing());
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2"}));
}

// A refused begin and a disabled field both leave calls empty, so no begin or end is reported for
// either.
TEST_F(UIKitControlsTextField, TextFieldDelegateMayRefuseAndDisabledFieldsDoNotEdit) {
    delegate.allowBegin = false;
    screen.tap({50, 20});
    EXPECT_FALSE(a->isEditing());
    delegate.allowBegin = true;
    b->setEnabled(false);
    screen.tap({50, 70});
    EXPECT_FALSE(b->isEditing());
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(UIKitControlsTextField, TextFieldRemovedWhileEditingStopsEditing) {
    // The retain keeps the field alive once removeFromSuperview drops the superview's reference;
    // the release at the end balances it.
    a->retain();
    a->becomeFirstResponder();
    a->removeFromSuperview();
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_FALSE(a->isEditing());
    EXPECT_EQ(delegate.calls.back(), "end 1");
    a->release();
}

TEST_F(UIKitControlsTextFieldDrawing, TextFieldSecureEntryDrawsNoPlainText) {
    auto* f = new UITextField(CGRectMake(0, 0, 160, 30));
    f->setBackgroundColor(UIColor::whiteColor());
    f->setFont(UIFont::fontWithName("Helvetica", 18));
    f->setSecureTextEntry(true);
    // These are seven bytes but six code points, and displayText has one bullet per code point,
    // not per byte.
    f->setText("s\xC3\xA9" "cret");
    EXPECT_EQ(f->displayText(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    ViewPicture secret(f);
    // Six ASCII code points give the same six bullets. An identical picture shows that the glyphs
    // of the real text are never drawn.
    f->setText("WMWMWM");  // as many code points, very different glyphs
    ViewPicture other(f);
    EXPECT_TRUE(secret.sameAs(other));
    // The threshold 60 counts pixels near black, which confirms the bullets are inked and the
    // picture is not blank.
    EXPECT_GT(secret.countNear(0, 0, 160, 30, {0, 0, 0}, 60), 10);  // the bullets are there
    // With secure entry off, the real glyphs are drawn, so the picture must differ from the
    // bullets.
    f->setSecureTextEntry(false);
    ViewPicture plain(f);
    EXPECT_FALSE(plain.sameAs(other));
    f->release();
}

TEST_F(UIKitControlsTextFieldDrawing, TextFieldShowsThePlaceholderOnlyWhenEmpty) {
    auto* f = new UITextField(CGRectMake(0, 0, 160, 30));
    f->setBackgroundColor(UIColor::whiteColor());
    f->setFont(UIFont::fontWithName("Helvetica", 18));
    ViewPicture empty(f);
    f->setPlaceholder("Email");
    ViewPicture hint(f);
    EXPECT_FALSE(hint.sameAs(empty));
    // The placeholder changes the picture but has no near-black pixel, while one typed letter has
    // some.
    EXPECT_EQ(hint.countNear(0, 0, 160, 30, {0, 0, 0}, 60), 0);  // grey, not black
    f->setText("a");
    ViewPicture typed(f);
    EXPECT_GT(typed.countNear(0, 0, 160, 30, {0, 0, 0}, 60), 0);
    f->release();
}

// --- text view

using UIKitControlsTextView = ControlsTest;

// action is a selector-style string ending in ':'; editable and text set the view state before the
// query.
struct ActionCase {
    const char* action;
    bool editable;
    std::string text;
    bool expected;
};

class UIKitControlsTextViewActions : public ControlsTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(UIKitControlsTextViewActions, CanPerformAction) {
    const ActionCase& c = GetParam();
    auto* v = new UITextView(CGRectMake(0, 0, 200, 100));
    v->setEditable(c.editable);
    v->setText(c.text);
    EXPECT_EQ(v->canPerformAction(c.action, nullptr), c.expected);
    v->release();
}

// Taken together, the cases show paste needs editable, copy needs text, and cut needs both.
// selectAll works read-only with text, and an unknown action is refused.
INSTANTIATE_TEST_SUITE_P(Actions, UIKitControlsTextViewActions,
                         ::testing::Values(ActionCase{"paste:", true, "", true}, ActionCase{"paste:", false, "x", false},
                                           ActionCase{"copy:", false, "x", true}, ActionCase{"copy:", true, "", false},
                                           ActionCase{"cut:", true, "x", true}, ActionCase{"cut:", false, "x", false},
                                           ActionCase{"selectAll:", false, "x", true},
                                           ActionCase{"launch:", true, "x", false}),
                         [](const auto& info) {
                             const ActionCase& c = info.param;
                             // Drops the trailing ':' (the action must not be empty). "paste:",
                             // editable and empty gives "pasteEditableEmpty". Test names must be
                             // unique, so a new case cannot repeat an existing action, editability
                             // and emptiness.
                             std::string name(c.action, std::strlen(c.action) - 1);
                             return name + (c.editable ? "Editable" : "ReadOnly") + (c.text.empty() ? "Empty" : "WithText");
                         });

// A text view that never takes the keyboard nor pastes, as the game's own does.
class ReadOnlyTextView : public UITextView {
public:
    using UITextView::UITextView;
    // Refuses only "paste:"; every other action is decided by the base class.
    bool canPerformAction(const std::string& action, NSObject* sender) const override {
        return action == "paste:" ? false : UITextView::canPerformAction(action, sender);
    }
    // With this false, a tap cannot make the view first responder, so it never edits.
    bool canBecomeFirstResponder() const override { return false; }
};

// The tap makes the view edit. Unlike a text field, return inserts a newline here. Backspace
// removes the whole two-byte sequence, giving "one\ntw".
TEST_F(UIKitControlsTextView, TextViewEditsAtTheEndAndScrollsLongText) {
    Screen screen;
    auto* v = new UITextView(CGRectMake(0, 0, 200, 60));
    screen.root->addSubview(v);
    v->release();
    screen.tap({100, 30});
    ASSERT_TRUE(v->isEditing());
    screen.send(textInput("one"));
    screen.send(key(SDLK_RETURN));
    screen.send(textInput("tw\xC3\xB6"));
    screen.send(key(SDLK_BACKSPACE));
    EXPECT_EQ(v->text(), "one\ntw");
    float h = v->contentSize().height;
    // Six more lines push the content past the 60-point frame, so the content grows and the offset
    // moves down.
    for (int i = 0; i < 6; ++i) v->insertText("\nline");
    EXPECT_GT(v->contentSize().height, h);
    // The end stays in sight.
    EXPECT_EQ(v->contentOffset().y, v->maximumContentOffset().y);
    // A positive offset shows the view really scrolled, not just that the maximum is zero.
    EXPECT_GT(v->contentOffset().y, 0);
}

TEST_F(UIKitControlsTextView, TextViewSubclassRefusesTheKeyboard) {
    Screen screen;
    auto* v = new ReadOnlyTextView(CGRectMake(0, 0, 200, 60));
    v->setText("fixed");
    screen.root->addSubview(v);
    v->release();
    EXPECT_FALSE(v->canPerformAction("paste:", nullptr));
    EXPECT_TRUE(v->canPerformAction("copy:", nullptr));
    screen.tap({100, 30});
    EXPECT_FALSE(v->isEditing());
    EXPECT_EQ(UIView::firstResponder(), nullptr);
}

// A view that is not editable ignores both insertText and deleteBackward, even when called
// directly.
TEST_F(UIKitControlsTextView, TextViewNotEditableIgnoresTyping) {
    auto* v = new UITextView(CGRectMake(0, 0, 200, 60));
    v->setText("a");
    v->setEditable(false);
    v->insertText("b");
    v->deleteBackward();
    EXPECT_EQ(v->text(), "a");
    v->release();
}

}  // namespace
