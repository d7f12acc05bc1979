#pragma once
// Words on or beside a button's picture, by one rule: each line is a label of
// its own size; the lines are stacked, centred in the room the picture keeps
// for words (or under the picture when it keeps none), at the wanted font size
// or the largest smaller one at which the widest line and the stack fit.
// Nodes stand in their parent's space, as menu items and their captions do.
#include <string>
#include <vector>

#include "CCNode.h"
#include "ccTypes.h"

class CCLabelTTF;

// A part of a picture, in fractions of its content size, origin bottom left.
struct WordRoom {
    float x = 0, y = 0, width = 1, height = 1;
};

// Where our pictures keep room for words: the plates with an icon at their
// right end (eat again, make another, back to the menu), the cookie tin's
// label, the menu's pills with an icon at their right end.
inline constexpr WordRoom kIconPlateWords{0.107f, 0.196f, 0.607f, 0.643f};
inline constexpr WordRoom kCookieTinWords{0.143f, 0.117f, 0.714f, 0.483f};
inline constexpr WordRoom kIconPillWords{0.0625f, 0.11f, 0.625f, 0.78f};

// At most `size`, never below `smallest`.
float captionFontSize(const std::vector<std::string>& lines, const std::string& font, float size, CGSize room,
                      float smallest = 8);
// The picture's room for words in the picture's parent space (or in the
// picture's own space when `inside`, for captions that are its children).
CGRect wordRoomOf(CCNode* picture, const WordRoom& room, bool inside = false);
// The nodes, top line first, centred as a stack in `rect` (their parent's space).
void stackCentred(const std::vector<CCNode*>& lines, CGRect rect);
// The node centred under the picture, `gap` points below it, kept between left and right.
void placeUnder(CCNode* node, CCNode* picture, float gap, float left, float right);
// The lines (texts already localized) as labels, children of the picture, in
// its room for words; the labels, a null one for a line that could not be made.
std::vector<CCLabelTTF*> addCaptionLines(CCNode* picture, const std::vector<std::string>& lines, const std::string& font,
                                         float size, ccColor3B colour, const WordRoom& room);
// Copies of the label's text in `colour` all around it and behind it, `width`
// points out: words over busy art, or over art of nearly their own colour,
// keep a clear edge.
void outlineLabel(CCLabelTTF* label, ccColor3B colour, float width);
// The edge the scenes give dark words over the bricks.
inline constexpr ccColor3B kDarkWordEdge{255, 246, 222};
inline float wordEdgeWidth(bool tablet) { return tablet ? 2.5f : 1.2f; }
// Words on the awning: no pale tone stands out from both its deep and its
// light pink stripes, and a thin face drowns in any edge, so its words are
// dark and bare, a deep berry first and a dark brown after.
inline constexpr ccColor3B kAwningFirstWord{96, 18, 44};
inline constexpr ccColor3B kAwningDarkWord{66, 24, 28};
// The cream of the hint bars, a little of the stripes showing through.
inline constexpr ccColor4B kAwningHintBand{255, 247, 222, 215};
// The making scenes' two word colours: the pale of the titles' first words,
// and the dark of their second words and of the hints (a shade apart on tablets).
inline ccColor3B paleWordColour(bool tablet) { return tablet ? ccColor3B{255, 250, 208} : ccColor3B{255, 250, 200}; }
inline ccColor3B darkWordColour(bool tablet) { return tablet ? ccColor3B{99, 39, 43} : ccColor3B{99, 39, 45}; }
