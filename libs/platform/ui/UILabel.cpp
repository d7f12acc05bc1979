/*
 * Measures and draws a UILabel's text with Pango through Cairo. Every layout comes from
 * text_detail::makeLayout while text_detail::textLock is held, and shape then fits it to the
 * width, line count and line-break mode. sizeThatFits and fontSizeForDrawing measure on a
 * throwaway 1×1 surface. drawRect lays the text out on the current context at the size
 * fontSizeForDrawing picks, centres it vertically, and draws an optional shadow before the text.
 * Each setter marks the view for redisplay.
 */
#include "ui/UILabel.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "text/FontMap.h"
#include "text/UIFont.h"
#include "ui/UIGraphics.h"

namespace {
constexpr float kDefaultFontSize = 17.0f;

// A 1×1 context for measuring.
struct MeasureContext {
    // Measuring needs a Cairo context but no pixels, so a single alpha-only pixel is enough; the
    // destructor frees both objects in reverse order.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~MeasureContext() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

CGSize logicalSize(PangoLayout* layout) {
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    // Pango extents are in Pango units, so dividing by PANGO_SCALE turns them into points.
    return CGSizeMake(float(logical.width) / PANGO_SCALE, float(logical.height) / PANGO_SCALE);
}

bool isTruncating(int mode) {
    return mode == UILineBreakModeHeadTruncation || mode == UILineBreakModeTailTruncation ||
           mode == UILineBreakModeMiddleTruncation;
}

// Shapes the layout for a box `width` wide showing at most `maxLines` lines.
void shape(PangoLayout* layout, float width, int maxLines, int mode) {
    // Here no width is set, so the layout's width stays negative and the text stays one unwrapped
    // line. drawRect checks for that negative width and aligns the line by hand.
    if (mode == UILineBreakModeClip && maxLines == 1) return;  // one long line, cut by the box
    if (width > 0) pango_layout_set_width(layout, int(width * PANGO_SCALE));
    if (isTruncating(mode)) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout, mode == UILineBreakModeHeadTruncation     ? PANGO_ELLIPSIZE_START
                                           : mode == UILineBreakModeMiddleTruncation ? PANGO_ELLIPSIZE_MIDDLE
                                                                                     : PANGO_ELLIPSIZE_END);
        // A negative height gives Pango a line limit, and it ellipsizes at that limit. std::max
        // turns a maxLines of 0, which sizeThatFits passes for numberOfLines 0, into a limit of 1.
        pango_layout_set_height(layout, -std::max(1, maxLines));
        return;
    }
    pango_layout_set_wrap(layout, mode == UILineBreakModeCharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    // Keep the first lines only.
    if (maxLines > 0 && pango_layout_get_line_count(layout) > maxLines) {
        PangoLayoutLine* last = pango_layout_get_line_readonly(layout, maxLines - 1);
        // Byte offset into the UTF-8 text just past the last kept line. Example: if line index 1
        // starts at 20 and is 18 bytes long, the first 38 bytes are kept for maxLines 2.
        int end = last->start_index + last->length;
        std::string kept(pango_layout_get_text(layout), size_t(end));
        while (!kept.empty() && (kept.back() == '\n' || kept.back() == ' ')) kept.pop_back();
        pango_layout_set_text(layout, kept.data(), int(kept.size()));
    }
}

// The first line's logical height; drawRect uses it to work out how many lines fit in the bounds.
float lineHeight(PangoLayout* layout) {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    PangoRectangle r{};
    pango_layout_iter_get_line_extents(it, nullptr, &r);
    pango_layout_iter_free(it);
    return float(r.height) / PANGO_SCALE;
}
}  // namespace

UILabel::UILabel() { setup(); }

UILabel::UILabel(const CGRect& frame) : UIView(frame) { setup(); }

UILabel* UILabel::labelWithFrame(const CGRect& frame) { return ns_autorelease(new UILabel(frame)); }

void UILabel::setup() {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Passing nullptr installs the default Helvetica 17.
    setFont(nullptr);
    ns_assign(textColor_, UIColor::blackColor());
}

UILabel::~UILabel() {
    CC_SAFE_RELEASE(font_);
    CC_SAFE_RELEASE(textColor_);
    CC_SAFE_RELEASE(highlightedTextColor_);
    CC_SAFE_RELEASE(shadowColor_);
}

void UILabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

void UILabel::setFont(UIFont* font) {
    if (!font) font = UIFont::fontWithName("Helvetica", kDefaultFontSize);
    if (font == font_) return;
    ns_assign(font_, font);
    setNeedsDisplay();
}

void UILabel::setTextColor(UIColor* color) {
    if (!color) color = UIColor::blackColor();
    ns_assign(textColor_, color);
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(UIColor* color) {
    ns_assign(highlightedTextColor_, color);
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool on) {
    if (on == highlighted_) return;
    highlighted_ = on;
    setNeedsDisplay();
}

void UILabel::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(int alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // Negative counts clamp to 0, which drawRect treats as as many lines as fit.
    lines_ = std::max(0, lines);
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(int mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool on) {
    adjustsFontSize_ = on;
    setNeedsDisplay();
}

void UILabel::setMinimumFontSize(float size) {
    minimumFontSize_ = std::max(0.0f, size);
    setNeedsDisplay();
}

void UILabel::setShadowColor(UIColor* color) {
    ns_assign(shadowColor_, color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

float UILabel::fontSizeForDrawing() const {
    if (!font_) return 0;
    float size = font_->pointSize();
    float width = bounds().size.width;
    // Shrinking applies only to a one-line label that has text and a positive width; in every
    // other case the font's own size is used.
    if (!adjustsFontSize_ || lines_ != 1 || text_.empty() || !(width > 0)) return size;
    // The floor is at least 1 point, even with a minimum font size of 0.
    float floor = std::max(1.0f, minimumFontSize_);
    if (size <= floor) return size;
    std::lock_guard<std::mutex> hold(text_detail::textLock());
    MeasureContext m;
    PangoLayout* layout = text_detail::makeLayout(m.cr, text_, font_, size);
    float natural = logicalSize(layout).width;
    // Text width goes with the size (no hinting); one more check catches rounding.
    for (int i = 0; i < 4 && natural > width && size > floor; ++i) {
        size = std::max(floor, size * width / natural * 0.999f);
        // The layout only hands out a const description, so a copy is changed and set back.
        PangoFontDescription* d = pango_font_description_copy(pango_layout_get_font_description(layout));
        pango_font_description_set_absolute_size(d, double(size) * PANGO_SCALE);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        natural = logicalSize(layout).width;
    }
    g_object_unref(layout);
    return size;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (!font_ || text_.empty()) return CGSizeZero;
    float fontSize = font_->pointSize();
    std::lock_guard<std::mutex> hold(text_detail::textLock());
    MeasureContext m;
    PangoLayout* layout = text_detail::makeLayout(m.cr, text_, font_, fontSize);
    // numberOfLines 1, or a width of 0 or less, measures the text as one unwrapped line. Otherwise
    // it wraps to the offered width.
    if (lines_ != 1 && size.width > 0) shape(layout, size.width, lines_, lineBreakMode_);
    CGSize s = logicalSize(layout);
    g_object_unref(layout);
    // Rounded up so a label given this size does not cut off a fraction of a point.
    return CGSizeMake(std::ceil(s.width), std::ceil(s.height));
}

void UILabel::drawRect(const CGRect& rect) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr || !font_ || text_.empty()) return;
    CGRect b = bounds();
    if (!(b.size.width > 0) || !(b.size.height > 0)) return;
    // Called before textLock is taken below, since fontSizeForDrawing locks the same std::mutex
    // itself and that mutex is not recursive.
    float fontSize = fontSizeForDrawing();

    std::lock_guard<std::mutex> hold(text_detail::textLock());
    PangoLayout* layout = text_detail::makeLayout(cr, text_, font_, fontSize);
    // As many lines as asked for and as fit in the height (at least one).
    int fit = std::max(1, int(std::floor(b.size.height / std::max(1.0f, lineHeight(layout)) + 0.01f)));
    int maxLines = lines_ > 0 ? std::min(lines_, fit) : fit;
    shape(layout, b.size.width, maxLines, lineBreakMode_);
    PangoAlignment align = alignment_ == UITextAlignmentCenter  ? PANGO_ALIGN_CENTER
                           : alignment_ == UITextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, align);

    CGSize s = logicalSize(layout);
    // Text taller than the bounds gets a y above the top and is cut by the clip on both ends.
    double x = b.origin.x, y = b.origin.y + (b.size.height - s.height) * 0.5;
    if (pango_layout_get_width(layout) < 0) {
        // One unwrapped line: placed in the width by hand.
        double spare = b.size.width - s.width;
        if (align == PANGO_ALIGN_CENTER) x += spare / 2;
        if (align == PANGO_ALIGN_RIGHT) x += spare;
    }

    // The clip keeps the text, the shadow and any overhang inside the bounds; cairo_restore undoes
    // both the clip and the source colour.
    cairo_save(cr);
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    // A disabled label halves the alpha of both the shadow and the text.
    float dim = enabled_ ? 1.0f : 0.5f;
    if (shadowColor_ && shadowColor_->alpha() > 0) {
        cairo_set_source_rgba(cr, shadowColor_->red(), shadowColor_->green(), shadowColor_->blue(),
                              shadowColor_->alpha() * dim);
        cairo_move_to(cr, x + shadowOffset_.width, y + shadowOffset_.height);
        pango_cairo_show_layout(cr, layout);
    }
    // The highlighted colour is used only when one is set; otherwise a highlighted label keeps its
    // normal colour.
    UIColor* color = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : textColor_;
    cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha() * dim);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}
