#pragma once
// A sprite showing a text in a system font: every setString renders the text
// into a new texture at the screen's pixel resolution. Also the protocol all
// three label kinds share, and the texture's text initialisers (the string
// drawn by the platform text layer into an LA88 texture).
#include <cstdint>
#include <string>

#include "CCSprite.h"
#include "text/TextRenderer.h"

class CCTexture2D;
class UIFont;

// Horizontal alignment of text in its box (the platform's values).
enum CCTextAlignment : int32_t {
    kCCTextAlignmentLeft = UITextAlignmentLeft,
    kCCTextAlignmentCenter = UITextAlignmentCenter,
    kCCTextAlignmentRight = UITextAlignmentRight,
};

// How text that does not fit the box's width is broken (the platform's values).
enum CCLineBreakMode : int32_t {
    kCCLineBreakModeWordWrap = UILineBreakModeWordWrap,
    kCCLineBreakModeCharacterWrap = UILineBreakModeCharacterWrap,
    kCCLineBreakModeClip = UILineBreakModeClip,
    kCCLineBreakModeHeadTruncation = UILineBreakModeHeadTruncation,
    kCCLineBreakModeTailTruncation = UILineBreakModeTailTruncation,
    kCCLineBreakModeMiddleTruncation = UILineBreakModeMiddleTruncation,
};

// The protocol of the system-font, bitmap-font and character-map labels.
class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() = default;
    virtual void setString(const std::string& string) = 0;
    virtual const std::string& string() const = 0;
    // Optional: only labels that answer respondsToSetCString() take it.
    virtual bool respondsToSetCString() const { return false; }
    virtual void setCString(const char* string) {}
};

// The texture's text initialisers. Each answers false on failure, and the
// caller then releases the texture. Dimensions and sizes are in pixels.
struct CCTextTexture {
    // The text drawn from the top of the box. A null font is a precondition
    // failure ("Invalid font").
    static bool initWithString(CCTexture2D* texture, const std::string& string, CGSize dimensions,
                               int32_t alignment, int32_t lineBreakMode, const UIFont* font);
    // False for a font name the platform does not have.
    static bool initWithString(CCTexture2D* texture, const std::string& string, CGSize dimensions,
                               int32_t alignment, int32_t lineBreakMode, const std::string& fontName,
                               float fontSize);
    // Words wrapped.
    static bool initWithString(CCTexture2D* texture, const std::string& string, CGSize dimensions,
                               int32_t alignment, const std::string& fontName, float fontSize);
    // A box of the text's own size, the text centred and wrapped at words.
    static bool initWithString(CCTexture2D* texture, const std::string& string, const std::string& fontName,
                               float fontSize);
};

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCLabelTTF* labelWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                                       int32_t lineBreakMode, const std::string& fontName, float fontSize);
    static CCLabelTTF* labelWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                                       const std::string& fontName, float fontSize);
    static CCLabelTTF* labelWithString(const std::string& string, const std::string& fontName, float fontSize);

    CCLabelTTF() = default;
    // Refused: a precondition failure ("CCLabelTTF: Init not supported. Use initWithString"), false.
    bool init() override;
    // Box in points; (0, 0) makes the box as large as the text.
    bool initWithString(const std::string& string, CGSize dimensions, int32_t alignment, int32_t lineBreakMode,
                        const std::string& fontName, float fontSize);
    bool initWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                        const std::string& fontName, float fontSize);
    bool initWithString(const std::string& string, const std::string& fontName, float fontSize);

    // Renders a new texture, even for the same text. A font the platform does
    // not have leaves the label empty and zero-sized (logged once per label).
    void setString(const std::string& string) override;
    const std::string& string() const override { return string_; }

    CGSize dimensions() const { return dimensions_; }
    int32_t alignment() const { return alignment_; }
    const std::string& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }
    int32_t lineBreakMode() const { return lineBreakMode_; }

    // "<CCLabelTTF = ADDRESS | FontSize = %.1f>"
    std::string description() const override;

protected:
    ~CCLabelTTF() override = default;

private:
    CGSize dimensions_{};
    int32_t alignment_ = 0;
    std::string fontName_;
    float fontSize_ = 0.0f;
    int32_t lineBreakMode_ = 0;
    std::string string_;
    bool reportedMissingFont_ = false;
};
