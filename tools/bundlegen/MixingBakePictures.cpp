// The wooden spoon that leans in the mixing bowl: its scoop lies inside the
// bowl under the dough, its handle rests on the rim at the right and reaches
// out of the bowl, where the dough leaves it in sight.
#include <cairo.h>

#include "Pictures.h"

namespace bundlegen {

void drawBowlSpoon(cairo_t* cr) {
    const Color wood = Color::rgb(222, 170, 110);
    const Color grain = wood.darker(0.45);
    cairo_save(cr);
    // Scoop, inside the bowl.
    cairo_save(cr);
    cairo_translate(cr, 176, 46);
    cairo_rotate(cr, -0.72);
    cairo_scale(cr, 1.0, 0.62);
    circle(cr, 0, 0, 13);
    cairo_restore(cr);
    fillStroke(cr, wood, grain, 1.6);
    // Handle, over the rim and out.
    cairo_move_to(cr, 183, 38);
    cairo_line_to(cr, 224, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, grain);
    cairo_set_line_width(cr, 8.5);
    cairo_stroke_preserve(cr);
    setColor(cr, wood);
    cairo_set_line_width(cr, 5.5);
    cairo_stroke(cr);
    // A glint along the handle.
    cairo_move_to(cr, 190, 31);
    cairo_line_to(cr, 218, 8);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace bundlegen
