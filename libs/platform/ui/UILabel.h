#pragma once
// A view that shows a text in one font and colour, drawn with Pango: aligned
// in the width, centred in the height, wrapped or cut as the line-break mode
// says, at most numberOfLines lines (0 = as many as fit). Takes no touches.
#include <string>

#include "text/TextRenderer.h"
#include "ui/UIView.h"

class UIFont;

class UILabel : public UIView {
public:
    UILabel();
    explicit UILabel(const CGRect& frame);
    // Autoreleased.
    static UILabel* labelWithFrame(const CGRect& frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Default "Helvetica" 17. Retained; nullptr restores the default.
    UIFont* font() const { return font_; }
    void setFont(UIFont* font);
    // Default black.
    UIColor* textColor() const { return textColor_; }
    void setTextColor(UIColor* color);
    UIColor* highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(UIColor* color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // UITextAlignment: 0 left, 1 centre, 2 right.
    int textAlignment() const { return alignment_; }
    void setTextAlignment(int alignment);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    // UILineBreakMode; default tail truncation.
    int lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(int mode);
    // One-line labels shrink the font, down to minimumFontSize, until the text fits the width.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    float minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(float size);
    // A copy of the text drawn first at the offset (points), when a colour is set.
    UIColor* shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColor* color);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);

    // The font size used for the current bounds (after shrinking to fit).
    float fontSizeForDrawing() const;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

protected:
    ~UILabel() override;

private:
    void setup();

    std::string text_;
    UIFont* font_ = nullptr;                  // retained
    UIColor* textColor_ = nullptr;            // retained
    UIColor* highlightedTextColor_ = nullptr;  // retained
    UIColor* shadowColor_ = nullptr;          // retained
    CGSize shadowOffset_{0, -1};
    bool highlighted_ = false;
    bool enabled_ = true;
    int alignment_ = UITextAlignmentLeft;
    int lines_ = 1;
    int lineBreakMode_ = UILineBreakModeTailTruncation;
    bool adjustsFontSize_ = false;
    float minimumFontSize_ = 0.0f;
};
