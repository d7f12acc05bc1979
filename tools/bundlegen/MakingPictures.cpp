// Pictures of the making scenes beyond the shared furniture: the compact next
// button that interfaces in Chinese show, where the next button stands further
// right on phones and leaves room for an arrow only.
#include "Pictures.h"

namespace bundlegen {

using namespace palette;

namespace {

PictureJob compactNext(bool pressed) {
    return {pressed ? "nextCompact_p" : "nextCompact", 72, 40, [pressed](cairo_t* cr) {
                const double shift = pressed ? 1 : 0;
                // The top stays clear, as on the other next buttons.
                buttonFace(cr, 2, 9, 68, 29, hotPink, pressed);
                cairo_new_path(cr);
                cairo_move_to(cr, 22 + shift, 18.5 + shift);
                cairo_line_to(cr, 36 + shift, 18.5 + shift);
                cairo_line_to(cr, 36 + shift, 13 + shift);
                cairo_line_to(cr, 50 + shift, 23.5 + shift);
                cairo_line_to(cr, 36 + shift, 34 + shift);
                cairo_line_to(cr, 36 + shift, 28.5 + shift);
                cairo_line_to(cr, 22 + shift, 28.5 + shift);
                cairo_close_path(cr);
                setColor(cr, white);
                cairo_fill_preserve(cr);
                setColor(cr, wine);
                cairo_set_line_width(cr, 1.4);
                cairo_stroke(cr);
            }};
}

}  // namespace

std::vector<PictureJob> makingSharedFrames() { return {compactNext(false), compactNext(true)}; }

}  // namespace bundlegen
