#pragma once
// Measuring and drawing text into 8-bit coverage bitmaps, in the manner of the
// phone's string drawing: text is laid out from the top of a box, each line
// aligned inside the box's width, wrapped or cut as the line-break mode says;
// what falls below the box is clipped. Sizes are in pixels. Main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"

class UIFont;

// Horizontal alignment values of the phone's UIKit.
enum UITextAlignment : int32_t {
    UITextAlignmentLeft = 0,
    UITextAlignmentCenter = 1,
    UITextAlignmentRight = 2,
};

// Line-break modes of the phone's UIKit.
enum UILineBreakMode : int32_t {
    UILineBreakModeWordWrap = 0,
    UILineBreakModeCharacterWrap = 1,
    UILineBreakModeClip = 2,
    UILineBreakModeHeadTruncation = 3,
    UILineBreakModeTailTruncation = 4,
    UILineBreakModeMiddleTruncation = 5,
};

// Coverage, one byte per pixel, row 0 at the top.
struct UITextBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t bytesPerRow = 0;
    std::vector<uint8_t> coverage;

    uint8_t at(uint32_t x, uint32_t y) const { return coverage[size_t(y) * bytesPerRow + x]; }
};

// The size the text needs without wrapping (explicit line breaks start new
// lines), in whole pixels; zero for an empty text or a null font.
CGSize UIStringSizeWithFont(const std::string& text, const UIFont* font);

// Draws the text into a new bitmap of the box's size (each side truncated to
// whole pixels). Unknown alignments draw left-aligned, unknown modes wrap at
// words. False, with the bitmap left empty, for a null font or a box without
// a whole pixel on either side.
bool UIStringDrawInRect(const std::string& text, const UIFont* font, CGSize box, int32_t alignment,
                        int32_t lineBreakMode, UITextBitmap* out);
