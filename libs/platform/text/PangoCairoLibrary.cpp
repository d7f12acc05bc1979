/*
 * Defines the Cairo, Pango and GLib functions the program calls as hidden forwarders into
 * libpangocairo-1.0.so.0, reached through one ns::LazyLibrary. On a forwarder's first call it
 * looks its symbol up by name in that library and keeps the pointer in a function-local static, so
 * each name is resolved once. Result and parameter types come from the headers' own declarations
 * through decltype and the PangoCairoSignature traits. A symbol that cannot be resolved prints its
 * name and the library's error to stderr and ends the process with status 127.
 */
#include "text/PangoCairoLibrary.h"

#include <cairo.h>
#include <glib-object.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "foundation/LazyLibrary.h"

namespace {
ns::LazyLibrary& pangoCairoLibrary() {
    // Allocated with new and never deleted, so it stays usable while other statics are destroyed;
    // the static reference is initialized once, even with concurrent first calls.
    static ns::LazyLibrary& library = *new ns::LazyLibrary("libpangocairo-1.0.so.0");
    return library;
}

// Without them no word or drawn picture can be made; a missing library ends
// the process as the loader would have at start, with its status.
template <class F>
F requiredFunction(const char* name) {
    // Asks the library for the symbol by name, typed as the function pointer F.
    F fn = pangoCairoLibrary().function<F>(name);
    if (!fn) {
        std::string why = pangoCairoLibrary().error();
        // The library may report no error text; this gives the message a reason anyway.
        if (why.empty()) why = "the library has no such function";
        std::fprintf(stderr, "cookie: %s cannot be called: %s\n", name, why.c_str());
        // std::_Exit ends at once, without atexit handlers or static destructors.
        std::_Exit(127);
    }
    return fn;
}

// Left undefined: only function pointer types match the partial specialization below, so any other
// type fails to compile.
template <class F>
struct PangoCairoSignature;
template <class R, class... A>
struct PangoCairoSignature<R (*)(A...)> {
    using Result = R;
    // The I-th parameter type: for cairo_move_to, Arg<1> is double.
    template <std::size_t I>
    using Arg = std::tuple_element_t<I, std::tuple<A...>>;
};
}  // namespace

// Each forwarder takes its result and parameter types from the library's own
// declaration, so only its name and number of parameters are written here.
#define ZC_RESULT(name) PangoCairoSignature<decltype(&name)>::Result
#define ZC_ARG(name, i) PangoCairoSignature<decltype(&name)>::template Arg<i>
// A static local in each forwarder: resolved on its first call, with initialization done once even
// under concurrent calls, and reused afterwards.
#define ZC_FN(name) static const auto fn = requiredFunction<decltype(&name)>(#name)
// The digit in ZC_FORWARDn is the number of parameters; each argument is passed straight through
// and the result returned unchanged.
#define ZC_FORWARD0(name) \
    ZC_RESULT(name) name() { ZC_FN(name); return fn(); }
#define ZC_FORWARD1(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0) { ZC_FN(name); return fn(a0); }
#define ZC_FORWARD2(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0, ZC_ARG(name, 1) a1) { ZC_FN(name); return fn(a0, a1); }
#define ZC_FORWARD3(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0, ZC_ARG(name, 1) a1, ZC_ARG(name, 2) a2) { ZC_FN(name); return fn(a0, a1, a2); }
#define ZC_FORWARD4(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0, ZC_ARG(name, 1) a1, ZC_ARG(name, 2) a2, ZC_ARG(name, 3) a3) { ZC_FN(name); return fn(a0, a1, a2, a3); }
#define ZC_FORWARD5(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0, ZC_ARG(name, 1) a1, ZC_ARG(name, 2) a2, ZC_ARG(name, 3) a3, ZC_ARG(name, 4) a4) { ZC_FN(name); return fn(a0, a1, a2, a3, a4); }
#define ZC_FORWARD6(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0, ZC_ARG(name, 1) a1, ZC_ARG(name, 2) a2, ZC_ARG(name, 3) a3, ZC_ARG(name, 4) a4, ZC_ARG(name, 5) a5) { ZC_FN(name); return fn(a0, a1, a2, a3, a4, a5); }
#define ZC_FORWARD7(name) \
    ZC_RESULT(name) name(ZC_ARG(name, 0) a0, ZC_ARG(name, 1) a1, ZC_ARG(name, 2) a2, ZC_ARG(name, 3) a3, ZC_ARG(name, 4) a4, ZC_ARG(name, 5) a5, ZC_ARG(name, 6) a6) { ZC_FN(name); return fn(a0, a1, a2, a3, a4, a5, a6); }

// Hidden: the executable never offers the forwarders to other libraries.
#pragma GCC visibility push(hidden)
extern "C" {

// Each entry's digit is the parameter count of the library's declaration; the GLib functions are
// looked up through the same library handle as the Cairo and Pango ones.
ZC_FORWARD6(cairo_arc)
ZC_FORWARD1(cairo_clip)
ZC_FORWARD1(cairo_close_path)
ZC_FORWARD1(cairo_create)
ZC_FORWARD1(cairo_destroy)
ZC_FORWARD1(cairo_fill)
ZC_FORWARD1(cairo_fill_preserve)
ZC_FORWARD0(cairo_font_options_create)
ZC_FORWARD1(cairo_font_options_destroy)
ZC_FORWARD2(cairo_font_options_set_antialias)
ZC_FORWARD2(cairo_font_options_set_hint_metrics)
ZC_FORWARD2(cairo_font_options_set_hint_style)
ZC_FORWARD1(cairo_get_source)
ZC_FORWARD3(cairo_image_surface_create)
ZC_FORWARD1(cairo_image_surface_get_data)
ZC_FORWARD1(cairo_image_surface_get_format)
ZC_FORWARD1(cairo_image_surface_get_height)
ZC_FORWARD1(cairo_image_surface_get_stride)
ZC_FORWARD1(cairo_image_surface_get_width)
ZC_FORWARD3(cairo_line_to)
ZC_FORWARD2(cairo_mask)
ZC_FORWARD7(cairo_matrix_init)
ZC_FORWARD1(cairo_matrix_init_identity)
ZC_FORWARD3(cairo_matrix_init_scale)
ZC_FORWARD3(cairo_matrix_translate)
ZC_FORWARD3(cairo_move_to)
ZC_FORWARD1(cairo_new_path)
ZC_FORWARD1(cairo_new_sub_path)
ZC_FORWARD1(cairo_paint)
ZC_FORWARD2(cairo_paint_with_alpha)
ZC_FORWARD5(cairo_pattern_add_color_stop_rgb)
ZC_FORWARD1(cairo_pattern_create_for_surface)
ZC_FORWARD4(cairo_pattern_create_linear)
ZC_FORWARD1(cairo_pattern_destroy)
ZC_FORWARD1(cairo_pattern_reference)
ZC_FORWARD2(cairo_pattern_set_extend)
ZC_FORWARD2(cairo_pattern_set_filter)
ZC_FORWARD2(cairo_pattern_set_matrix)
ZC_FORWARD1(cairo_pop_group)
ZC_FORWARD1(cairo_pop_group_to_source)
ZC_FORWARD1(cairo_push_group)
ZC_FORWARD5(cairo_rectangle)
ZC_FORWARD1(cairo_restore)
ZC_FORWARD2(cairo_rotate)
ZC_FORWARD1(cairo_save)
ZC_FORWARD3(cairo_scale)
ZC_FORWARD2(cairo_set_line_cap)
ZC_FORWARD2(cairo_set_line_width)
ZC_FORWARD2(cairo_set_operator)
ZC_FORWARD2(cairo_set_source)
ZC_FORWARD4(cairo_set_source_rgb)
ZC_FORWARD5(cairo_set_source_rgba)
ZC_FORWARD4(cairo_set_source_surface)
ZC_FORWARD1(cairo_status)
ZC_FORWARD1(cairo_stroke)
ZC_FORWARD1(cairo_surface_destroy)
ZC_FORWARD1(cairo_surface_flush)
ZC_FORWARD1(cairo_surface_mark_dirty)
ZC_FORWARD1(cairo_surface_status)
ZC_FORWARD2(cairo_transform)
ZC_FORWARD3(cairo_translate)
ZC_FORWARD1(g_free)
ZC_FORWARD1(g_object_unref)
ZC_FORWARD2(g_utf8_make_valid)
ZC_FORWARD3(g_utf8_validate)
ZC_FORWARD2(pango_cairo_context_set_font_options)
ZC_FORWARD0(pango_cairo_font_map_new)
ZC_FORWARD2(pango_cairo_show_layout)
ZC_FORWARD2(pango_cairo_update_context)
ZC_FORWARD2(pango_context_set_round_glyph_positions)
ZC_FORWARD1(pango_font_description_copy)
ZC_FORWARD1(pango_font_description_free)
ZC_FORWARD0(pango_font_description_new)
ZC_FORWARD2(pango_font_description_set_absolute_size)
ZC_FORWARD2(pango_font_description_set_family)
ZC_FORWARD2(pango_font_description_set_stretch)
ZC_FORWARD2(pango_font_description_set_style)
ZC_FORWARD2(pango_font_description_set_weight)
ZC_FORWARD1(pango_font_family_get_name)
ZC_FORWARD1(pango_font_map_create_context)
ZC_FORWARD3(pango_font_map_list_families)
ZC_FORWARD1(pango_layout_get_baseline)
ZC_FORWARD3(pango_layout_get_extents)
ZC_FORWARD1(pango_layout_get_font_description)
ZC_FORWARD1(pango_layout_get_iter)
ZC_FORWARD1(pango_layout_get_line_count)
ZC_FORWARD2(pango_layout_get_line_readonly)
ZC_FORWARD1(pango_layout_get_text)
ZC_FORWARD1(pango_layout_get_width)
ZC_FORWARD3(pango_layout_index_to_pos)
ZC_FORWARD1(pango_layout_iter_free)
ZC_FORWARD3(pango_layout_iter_get_line_extents)
ZC_FORWARD1(pango_layout_new)
ZC_FORWARD2(pango_layout_set_alignment)
ZC_FORWARD2(pango_layout_set_ellipsize)
ZC_FORWARD2(pango_layout_set_font_description)
ZC_FORWARD2(pango_layout_set_height)
ZC_FORWARD2(pango_layout_set_single_paragraph_mode)
ZC_FORWARD3(pango_layout_set_text)
ZC_FORWARD2(pango_layout_set_width)
ZC_FORWARD2(pango_layout_set_wrap)

}  // extern "C"
#pragma GCC visibility pop
