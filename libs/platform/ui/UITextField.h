#pragma once
// A one-line text field. A tap makes it the first responder (editing begins);
// typed text comes through insertText, the backspace key through
// deleteBackward (one code point of the UTF-8 text), and the return key ("\n")
// asks the delegate's textFieldShouldReturn instead of inserting anything.
// Editing happens at the end of the text.
#include <string>

#include "text/TextRenderer.h"
#include "ui/UIControl.h"
#include "ui/UITextInput.h"

class UIFont;
class UITextField;

enum UITextBorderStyle : int {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

enum UIKeyboardType : int {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypeNumberPad = 4,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeNamePhonePad = 6,
    UIKeyboardTypeEmailAddress = 7,
};

enum UIReturnKeyType : int {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeyGoogle = 2,
    UIReturnKeyJoin = 3,
    UIReturnKeyNext = 4,
    UIReturnKeyRoute = 5,
    UIReturnKeySearch = 6,
    UIReturnKeySend = 7,
    UIReturnKeyYahoo = 8,
    UIReturnKeyDone = 9,
    UIReturnKeyEmergencyCall = 10,
};

enum UITextAutocapitalizationType : int {
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
    UITextAutocapitalizationTypeAllCharacters = 3,
};

enum UITextAutocorrectionType : int {
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UITextAutocorrectionTypeYes = 2,
};

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField* textField) { return true; }
    virtual void textFieldDidBeginEditing(UITextField* textField) {}
    virtual bool textFieldShouldEndEditing(UITextField* textField) { return true; }
    virtual void textFieldDidEndEditing(UITextField* textField) {}
    // The range is in bytes of the UTF-8 text; the replacement is empty for a deletion.
    virtual bool textFieldShouldChangeCharactersInRange(UITextField* textField, size_t location, size_t length,
                                                        const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField* textField) { return true; }
    virtual bool textFieldShouldReturn(UITextField* textField) { return true; }
};

class UITextField : public UIControl, public UITextInput {
public:
    static constexpr float kDefaultFontSize = 12.0f;

    UITextField() : UITextField(CGRectZero) {}
    explicit UITextField(const CGRect& frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    // Retained; never nullptr after construction (Helvetica 12 by default).
    UIFont* font() const { return font_; }
    void setFont(UIFont* font);
    // Retained; nullptr draws black.
    UIColor* textColor() const { return textColor_; }
    void setTextColor(UIColor* color);
    UITextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(UITextAlignment a);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool on) { clearsOnBegin_ = on; }
    // Stored for the keyboard the platform would show.
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocap_; }
    void setAutocapitalizationType(UITextAutocapitalizationType t) { autocap_ = t; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrect_; }
    void setAutocorrectionType(UITextAutocorrectionType t) { autocorrect_ = t; }

    // Not owned.
    UITextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(UITextFieldDelegate* d) { delegate_ = d; }

    // The text as drawn: bullets, one per code point, for secure entry.
    std::string displayText() const;

    // --- editing
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const override { return editing_; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void didMoveToSuperview() override;
    void drawRect(const CGRect& rect) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

protected:
    ~UITextField() override;

private:
    void replace(size_t location, size_t length, const std::string& text);

    std::string text_;
    std::string placeholder_;
    UIFont* font_ = nullptr;
    UIColor* textColor_ = nullptr;
    UITextAlignment alignment_ = UITextAlignmentLeft;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    bool secure_ = false;
    bool clearsOnBegin_ = false;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
    UITextAutocapitalizationType autocap_ = UITextAutocapitalizationTypeNone;
    UITextAutocorrectionType autocorrect_ = UITextAutocorrectionTypeDefault;
    UITextFieldDelegate* delegate_ = nullptr;
    bool editing_ = false;
};

// Byte length of the last code point of UTF-8 text (0 for empty text); a
// broken sequence counts byte by byte.
size_t UTF8LastCodePointLength(const std::string& text);
// Number of code points, counted as deleteBackward would remove them.
size_t UTF8CodePointCount(const std::string& text);
