#pragma once
// The text layer's one Pango font map, shared by font lookup and drawing.
// Pango objects are not shared between threads here: every use happens under
// textLock().
#include <mutex>

#include <string>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;
class UIFont;

namespace text_detail {
std::mutex& textLock();
// Made on first use; lives for the process. Call with textLock() held.
PangoFontMap* fontMap();
// A layout of the text (invalid UTF-8 made valid) in the font's face at `size`
// points (0: the font's own size), on a context that follows `cr`'s transform;
// gray antialiasing without hinting and unrounded glyph positions, so measured
// sizes do not depend on the scale the text is drawn at. Call with textLock()
// held; the caller unrefs the layout.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const UIFont* font, float size = 0);
}  // namespace text_detail
