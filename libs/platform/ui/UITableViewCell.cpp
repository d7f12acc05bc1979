/*
 * Builds a table row's content view and labels, places them around an accessory, and paints the
 * row's background itself. The table passes its style and whether the row is first or last in its
 * section through setBackgroundPlacement. drawRect then paints either a plain rectangle with a
 * bottom line or one piece of a rounded grouped outline. Selection and highlight both give the lit
 * look unless the selection style is None. hitTest sends touches that land outside controls and
 * the accessory to the cell, which highlights on touch down and, on a touch up still inside, asks
 * its table to select the row.
 */
#include "ui/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "ui/ControlText.h"
#include "ui/UIControl.h"
#include "ui/UIGraphics.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, UITableView::kDefaultRowHeight)), style_(style), reuseIdentifier_(reuseIdentifier) {
    // Grouped corners outside the rounded path are never painted.
    setOpaque(false);
    contentView_ = new UIView(bounds());
    addSubview(contentView_);
    textLabel_ = new UILabel(CGRectZero);
    textLabel_->setFont(ui_text::systemFont(17, true));
    textLabel_->setHighlightedTextColor(UIColor::whiteColor());
    contentView_->addSubview(textLabel_);
    // Subtitle gets a smaller grey detail; the value styles get a 17-point blue detail,
    // right-aligned for Value1.
    if (style != UITableViewCellStyleDefault) {
        detailTextLabel_ = new UILabel(CGRectZero);
        detailTextLabel_->setFont(ui_text::systemFont(style == UITableViewCellStyleSubtitle ? 14 : 17));
        detailTextLabel_->setTextColor(style == UITableViewCellStyleSubtitle
                                           ? UIColor::grayColor()
                                           : UIColor::colorWithRed(0.22f, 0.33f, 0.53f, 1));
        detailTextLabel_->setHighlightedTextColor(UIColor::whiteColor());
        if (style == UITableViewCellStyleValue1) detailTextLabel_->setTextAlignment(UITextAlignmentRight);
        contentView_->addSubview(detailTextLabel_);
    }
    // Called directly so the labels have frames before the first layout pass.
    layoutSubviews();
}

UITableViewCell* UITableViewCell::cellWithStyle(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    return ns_autorelease(new UITableViewCell(style, reuseIdentifier));
}

UITableViewCell::~UITableViewCell() {
    CC_SAFE_RELEASE(contentView_);
    CC_SAFE_RELEASE(textLabel_);
    CC_SAFE_RELEASE(detailTextLabel_);
    CC_SAFE_RELEASE(accessoryView_);
}

UITableView* UITableViewCell::tableView() const {
    // Walks all ancestors, so the cell is found even when not a direct subview of the table.
    for (UIView* v = superview(); v; v = v->superview())
        if (auto* t = dynamic_cast<UITableView*>(v)) return t;
    return nullptr;
}

void UITableViewCell::setAccessoryView(UIView* view) {
    if (view == accessoryView_) return;
    // The old view is removed only if still the cell's subview; layout runs now so the content
    // view shrinks at once.
    if (accessoryView_ && accessoryView_->superview() == this) accessoryView_->removeFromSuperview();
    ns_assign(accessoryView_, view);
    if (view) addSubview(view);
    setNeedsLayout();
    layoutSubviews();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    accessoryType_ = type;
    layoutSubviews();
    setNeedsDisplay();
}

void UITableViewCell::setSelected(bool on, bool) {
    // An unchanged state skips the label update and redraw.
    if (selected_ == on) return;
    selected_ = on;
    updateLabels();
}

void UITableViewCell::setHighlighted(bool on, bool) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    updateLabels();
}

void UITableViewCell::updateLabels() {
    // The same rule as drawRect, so the labels turn white exactly when the background is lit.
    bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    textLabel_->setHighlighted(lit);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
    setNeedsDisplay();
}

void UITableViewCell::prepareForReuse() {
    // A touch begun on the cell's previous row must not end as a tap on its new one.
    trackedTouch_ = nullptr;
    setHighlighted(false);
    setSelected(false);
}

void UITableViewCell::setBackgroundPlacement(int tableStyle, bool first, bool last) {
    // The table calls this on every layout, so only a real change asks for a redraw.
    if (tableStyle_ == tableStyle && first_ == first && last_ == last) return;
    tableStyle_ = tableStyle;
    first_ = first;
    last_ = last;
    setNeedsDisplay();
}

void UITableViewCell::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    if (contentView_) layoutSubviews();
}

// Example, width 300, height 44, an accessory view 79 × 27: it goes to x 211, y round(8.5) = 9;
// content is 211 wide and labels 191. A drawn accessory mark reserves the last 30 instead.
void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect b = bounds();
    float right = b.size.width;
    if (accessoryView_) {
        CGRect a = accessoryView_->frame();
        a.origin.x = b.size.width - kMargin - a.size.width;
        a.origin.y = std::round((b.size.height - a.size.height) / 2);
        accessoryView_->setFrame(a);
        right = a.origin.x;
    } else if (accessoryType_ != UITableViewCellAccessoryNone) {
        right = b.size.width - 30;
    }
    contentView_->setFrame(CGRectMake(0, 0, std::max(0.0f, right), b.size.height));
    float w = std::max(0.0f, right - 2 * kMargin);
    switch (style_) {
        case UITableViewCellStyleSubtitle:
            // Subtitle splits the height 55 % title, 40 % detail; the value styles split the width
            // in halves.
            textLabel_->setFrame(CGRectMake(kMargin, 2, w, b.size.height * 0.55f));
            detailTextLabel_->setFrame(CGRectMake(kMargin, b.size.height * 0.55f, w, b.size.height * 0.4f));
            break;
        case UITableViewCellStyleValue1:
        case UITableViewCellStyleValue2:
            textLabel_->setFrame(CGRectMake(kMargin, 0, w * 0.5f, b.size.height));
            detailTextLabel_->setFrame(CGRectMake(kMargin + w * 0.5f, 0, w * 0.5f, b.size.height));
            break;
        default: textLabel_->setFrame(CGRectMake(kMargin, 0, w, b.size.height)); break;
    }
}

void UITableViewCell::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    CGRect b = bounds();
    bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    cairo_save(cr);
    if (tableStyle_ == UITableViewStyleGrouped) {
        // A piece of the section's rounded group: round corners at its ends.
        double x = b.origin.x + 0.5, y = b.origin.y + 0.5, w = b.size.width - 1, h = b.size.height - (last_ ? 1 : 0);
        double r = 8;
        cairo_new_path(cr);
        if (first_) {
            // Radius-8 arcs round the top corners of a section's first row and the bottom corners
            // of its last.
            cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
            cairo_arc(cr, x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
        } else {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + w, y);
        }
        if (last_) {
            cairo_arc(cr, x + w - r, y + h - r, r, 0, 0.5 * M_PI);
            cairo_arc(cr, x + r, y + h - r, r, 0.5 * M_PI, M_PI);
        } else {
            cairo_line_to(cr, x + w, y + h);
            cairo_line_to(cr, x, y + h);
        }
        cairo_close_path(cr);
    } else {
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    }
    if (lit && selectionStyle_ == UITableViewCellSelectionStyleGray) cairo_set_source_rgb(cr, 0.72, 0.72, 0.72);
    else if (lit) cairo_set_source_rgb(cr, 0.02, 0.45, 0.88);
    else cairo_set_source_rgb(cr, 1, 1, 1);
    // Preserving the path lets the grouped outline stroke the same shape.
    cairo_fill_preserve(cr);
    if (tableStyle_ == UITableViewStyleGrouped) {
        cairo_set_source_rgb(cr, 0.67, 0.68, 0.71);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else {
        cairo_new_path(cr);
        cairo_rectangle(cr, b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1);
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_fill(cr);
    }
    // Accessory marks drawn where no accessory view is given.
    if (!accessoryView_ && accessoryType_ != UITableViewCellAccessoryNone) {
        // The mark is centred 18 from the right edge; checkmark draws a tick, every other type a
        // chevron.
        double cx = b.origin.x + b.size.width - 18, cy = b.origin.y + b.size.height / 2;
        cairo_set_line_width(cr, 2.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        if (lit) cairo_set_source_rgb(cr, 1, 1, 1);
        else if (accessoryType_ == UITableViewCellAccessoryCheckmark) cairo_set_source_rgb(cr, 0.2, 0.31, 0.52);
        else cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        if (accessoryType_ == UITableViewCellAccessoryCheckmark) {
            cairo_move_to(cr, cx - 6, cy);
            cairo_line_to(cr, cx - 2, cy + 5);
            cairo_line_to(cr, cx + 6, cy - 6);
        } else {
            cairo_move_to(cr, cx - 3, cy - 6);
            cairo_line_to(cr, cx + 3, cy);
            cairo_line_to(cr, cx - 3, cy + 6);
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

UIView* UITableViewCell::hitTest(CGPoint point, UIEvent* event) {
    UIView* hit = UIView::hitTest(point, event);
    if (!hit || hit == this) return hit;
    // Controls and the accessory keep their touches; labels and plain content are the row's.
    for (UIView* v = hit; v && v != this; v = v->superview())
        if (dynamic_cast<UIControl*>(v) || v == accessoryView_) return hit;
    return this;
}

void UITableViewCell::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // One touch at a time, and none when the cell is outside a table or selection is off.
    if (touches.empty() || trackedTouch_) return;
    UITableView* table = tableView();
    if (!table || !table->allowsSelection()) return;
    trackedTouch_ = touches.front();
    setHighlighted(true);
}

void UITableViewCell::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    // Inside is judged where the touch ends, so dragging off the row cancels the tap.
    bool inside = pointInside(trackedTouch_->locationInView(this));
    trackedTouch_ = nullptr;
    setHighlighted(false);
    UITableView* table = tableView();
    if (!inside || !table) return;
    // Selects only if the cell still shows a row of the table.
    if (auto ip = table->indexPathForCell(this)) table->selectRowFromTouch(*ip);
}

void UITableViewCell::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    trackedTouch_ = nullptr;
    setHighlighted(false);
}
