/*
 * Keeps titles, title colours, pictures and background pictures per control state, in maps keyed
 * by state bits, and picks the one to show from the control's current state, falling back to the
 * normal entry. Whatever can change the shown title (a title or colour setter, a state change, a
 * new frame or bounds, layout) runs syncTitle, which refits the label inside the bounds and copies
 * in the chosen title and colour. Picture setters only ask for a redraw. drawRect paints the
 * rounded box for that type, then the background scaled to the bounds and the picture centred,
 * darkening or fading them when the state has no picture of its own.
 */
#include "ui/UIButton.h"

#include "image/UIImage.h"
#include "ui/ControlText.h"
#include "ui/UIGraphics.h"
#include "ui/UILabel.h"

namespace {
// Space kept free on each side of the title label: bounds 100 wide give a label 92 wide, starting
// 4 in.
constexpr float kTitleInset = 4.0f;

// Holds one retained value per state and releases the value it replaces. A null value removes the
// entry, so lookups fall back to the normal state. The new value is retained before the old one is
// released, so setting the same object again cannot drop its count to zero in between.
template <class T> void assignRetained(std::map<unsigned, T*>& values, unsigned state, T* value) {
    auto it = values.find(state);
    if (value) value->retain();
    if (it != values.end()) {
        it->second->release();
        if (value) it->second = value;
        else values.erase(it);
    } else if (value) {
        values[state] = value;
    }
}
}  // namespace

UIButton* UIButton::buttonWithType(int type) {
    return ns_autorelease(new UIButton(CGRectZero, type));
}

UIButton::UIButton(const CGRect& frame, int type) : UIControl(frame) {
    // Any type other than rounded rect becomes custom, for example 7.
    type_ = type == UIButtonTypeRoundedRect ? UIButtonTypeRoundedRect : UIButtonTypeCustom;
    setOpaque(false);
    titleLabel_ = new UILabel(CGRectZero);
    titleLabel_->setTextAlignment(UITextAlignmentCenter);
    titleLabel_->setFont(ui_text::systemFont(15, true));
    titleLabel_->setLineBreakMode(UILineBreakModeMiddleTruncation);
    addSubview(titleLabel_);
    // Gives the label its frame, an empty title (so it is hidden) and the default colour from the
    // start.
    syncTitle();
}

UIButton::~UIButton() {
    for (auto& [state, color] : titleColors_) color->release();
    for (auto& [state, image] : images_) image->release();
    for (auto& [state, image] : backgroundImages_) image->release();
    CC_SAFE_RELEASE(titleLabel_);
}

// Uses the exact state's entry, then the normal entry, then none. Bits are never matched partly,
// so asking for highlighted|selected ignores a highlighted-only entry.
template <class T> T UIButton::lookup(const std::map<unsigned, T>& values, unsigned state, T none) {
    auto it = values.find(state);
    if (it != values.end()) return it->second;
    it = values.find(UIControlStateNormal);
    return it != values.end() ? it->second : none;
}

template <class T> T UIButton::current(const std::map<unsigned, T>& values, T none) const {
    // The most telling state first: disabled, then a pressed selected button, then pressed, then selected.
    unsigned s = state();
    // Example: a disabled, selected button (6) tries 6, 2, 4, 0 and 4, so a disabled entry wins
    // over a selected one.
    const unsigned tries[] = {s,
                              s & UIControlStateDisabled,
                              s & (UIControlStateHighlighted | UIControlStateSelected),
                              s & UIControlStateHighlighted,
                              s & UIControlStateSelected};
    for (unsigned t : tries) {
        // A masked try that leaves no bits is skipped, so the normal entry is only used after
        // every other try.
        if (t == UIControlStateNormal) continue;
        auto it = values.find(t);
        if (it != values.end()) return it->second;
    }
    auto it = values.find(UIControlStateNormal);
    return it != values.end() ? it->second : none;
}

void UIButton::setTitle(const std::string& title, unsigned state) {
    // An empty title is stored too, so that state shows no title rather than falling back to the
    // normal one.
    titles_[state] = title;
    syncTitle();
}

std::string UIButton::titleForState(unsigned state) const { return lookup(titles_, state, std::string()); }
std::string UIButton::currentTitle() const { return current(titles_, std::string()); }

void UIButton::setTitleColor(UIColor* color, unsigned state) {
    assignRetained(titleColors_, state, color);
    syncTitle();
}

UIColor* UIButton::titleColorForState(unsigned state) const { return lookup(titleColors_, state, (UIColor*)nullptr); }

UIColor* UIButton::currentTitleColor() const {
    // Only when no colour is set for the state or for normal does the type's default apply.
    // Highlighted is checked before disabled.
    if (UIColor* c = current(titleColors_, (UIColor*)nullptr)) return c;
    // The type's own colours where none was set.
    if (type_ == UIButtonTypeRoundedRect) {
        if (isHighlighted()) return UIColor::whiteColor();
        if (!isEnabled()) return UIColor::grayColor();
        return UIColor::colorWithRed(0.196f, 0.310f, 0.522f, 1);
    }
    return UIColor::whiteColor();
}

void UIButton::setImage(UIImage* image, unsigned state) {
    assignRetained(images_, state, image);
    // Pictures do not touch the label, so only a redraw is needed.
    setNeedsDisplay();
}

UIImage* UIButton::imageForState(unsigned state) const { return lookup(images_, state, (UIImage*)nullptr); }
UIImage* UIButton::currentImage() const { return current(images_, (UIImage*)nullptr); }

void UIButton::setBackgroundImage(UIImage* image, unsigned state) {
    assignRetained(backgroundImages_, state, image);
    setNeedsDisplay();
}

UIImage* UIButton::backgroundImageForState(unsigned state) const {
    return lookup(backgroundImages_, state, (UIImage*)nullptr);
}
UIImage* UIButton::currentBackgroundImage() const { return current(backgroundImages_, (UIImage*)nullptr); }

void UIButton::setEnabled(bool on) {
    UIControl::setEnabled(on);
    // The base returns early when nothing changed, but the title is refreshed anyway.
    syncTitle();
}

void UIButton::setSelected(bool on) {
    UIControl::setSelected(on);
    syncTitle();
}

void UIButton::setHighlighted(bool on) {
    UIControl::setHighlighted(on);
    syncTitle();
}

void UIButton::setFrame(const CGRect& frame) {
    UIControl::setFrame(frame);
    // Skips syncTitle while titleLabel_ is still null.
    if (titleLabel_) syncTitle();
}

void UIButton::setBounds(const CGRect& bounds) {
    UIControl::setBounds(bounds);
    if (titleLabel_) syncTitle();
}

void UIButton::layoutSubviews() {
    UIControl::layoutSubviews();
    syncTitle();
}

void UIButton::syncTitle() {
    CGRect b = bounds();
    // The width is clamped at zero: bounds 6 wide give 6 - 8 = -2, so the label is 0 wide.
    titleLabel_->setFrame(CGRectMake(b.origin.x + kTitleInset, b.origin.y, std::max(0.0f, b.size.width - 2 * kTitleInset),
                                     b.size.height));
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
    // With no current title the label is hidden.
    titleLabel_->setHidden(currentTitle().empty());
    setNeedsDisplay();
}

UIView* UIButton::hitTest(CGPoint point, UIEvent* event) {
    // Any hit inside the button or its subviews answers the button itself, so the title label
    // never takes the touch.
    return UIControl::hitTest(point, event) ? this : nullptr;
}

void UIButton::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    // Without a current context nothing is drawn.
    if (!cr) return;
    CGRect b = bounds();
    unsigned s = state();
    if (type_ == UIButtonTypeRoundedRect) {
        // Offset by half a point and shrunk by one, so the 1-wide stroke stays inside the bounds.
        // The corner radius is 8.
        ui_text::roundedRect(cr, CGRectMake(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1), 8);
        if (isHighlighted()) cairo_set_source_rgb(cr, 0.09, 0.4, 0.87);
        else cairo_set_source_rgb(cr, 1, 1, 1);
        // fill_preserve keeps the path for the grey outline stroked after it.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.57, 0.62);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    UIImage* background = currentBackgroundImage();
    UIImage* image = currentImage();
    // With no pictures nothing more is drawn; the label shows the title.
    if (!background && !image) return;

    // Pictures not made for the pressed or disabled state are darkened or faded.
    auto own = [s](const std::map<unsigned, UIImage*>& m, UIImage* shown) {
        auto it = m.find(s);
        return it != m.end() && it->second == shown;
    };
    bool darken = adjustsHighlighted_ && isHighlighted() && !(own(images_, image) || own(backgroundImages_, background));
    bool fade = adjustsDisabled_ && !isEnabled() && !(own(images_, image) || own(backgroundImages_, background));
    cairo_save(cr);
    // The pictures are drawn into a separate group so the dark layer can be limited to the pixels
    // they cover.
    if (darken) cairo_push_group(cr);
    // Disabled pictures are drawn at half opacity.
    float alpha = fade ? 0.5f : 1.0f;
    if (background) UIGraphicsDrawImage(cr, background, b, alpha);
    if (image) {
        CGSize size = image->size();
        // Drawn at natural size and centred: bounds 100x40 and a 20x20 image give an origin of
        // (40, 10).
        CGRect r = CGRectMake(b.origin.x + (b.size.width - size.width) / 2, b.origin.y + (b.size.height - size.height) / 2,
                              size.width, size.height);
        UIGraphicsDrawImage(cr, image, r, alpha);
    }
    if (darken) {
        // ATOP lays 35% black only where the group already has paint. The group is then composited
        // OVER the target.
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint(cr);
    }
    // Restores the operator and other state changed above.
    cairo_restore(cr);
}
