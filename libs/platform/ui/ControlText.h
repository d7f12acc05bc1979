#pragma once
// Text for the controls: measured and drawn with Pango straight into the Cairo
// context a view draws into, in points.
#include <cairo.h>

#include <string>

#include "foundation/CGGeometry.h"
#include "text/TextRenderer.h"

class UIFont;
class UIColor;

namespace ui_text {

// "Helvetica" (or "Helvetica-Bold") of the size; autoreleased, never nullptr
// while the font table maps that name.
UIFont* systemFont(float size, bool bold = false);

// The size the text takes; wrapped at `width` when it is above 0, one line per
// paragraph otherwise.
CGSize measure(const std::string& text, const UIFont* font, float width = 0);

// Where the text ends (top of the caret after its last character) when
// wrapped at `width` and drawn from (0, 0).
CGPoint endPosition(const std::string& text, const UIFont* font, float width);

// Draws the text inside `rect`, aligned horizontally as said and centred
// vertically (from the rect's top when `fromTop`); wrapped at words when
// `wrap`, else one line cut with an ellipsis.
void draw(cairo_t* cr, const std::string& text, const UIFont* font, const CGRect& rect, const UIColor* color,
          UITextAlignment alignment = UITextAlignmentCenter, bool wrap = false, bool fromTop = false);

// A rounded rectangle path.
void roundedRect(cairo_t* cr, const CGRect& r, float radius);

}  // namespace ui_text
