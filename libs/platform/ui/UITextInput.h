#pragma once
// What the text-editing views (UITextField, UITextView) share. UIView's
// first-responder calls are not virtual, so editing begins and ends through
// these members, which ask and tell the delegates and switch SDL's text input
// (only when SDL video is up: headless runs have none).
class UIView;

class UITextInput {
public:
    // Begins editing (ending another text view's editing first).
    virtual bool becomeFirstResponder() = 0;
    // Ends editing; false when the delegate keeps it going.
    virtual bool resignFirstResponder() = 0;
    virtual bool isEditing() const = 0;

    // Ends the current first responder's editing: through the text view when it
    // is one, plainly otherwise. True when nothing is first responder afterwards.
    static bool resignCurrentFirstResponder();
    // SDL_StartTextInput / SDL_StopTextInput when SDL video is initialised.
    static void setKeyboardShown(bool shown);

protected:
    virtual ~UITextInput() = default;
};
