#pragma once
// The text layer's one Pango font map, shared by font lookup and drawing.
// Pango objects are not shared between threads here: every use happens under
// textLock().
#include <mutex>

typedef struct _PangoFontMap PangoFontMap;

namespace text_detail {
std::mutex& textLock();
// Made on first use; lives for the process. Call with textLock() held.
PangoFontMap* fontMap();
}  // namespace text_detail
