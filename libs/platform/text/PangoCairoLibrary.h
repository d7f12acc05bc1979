#pragma once
// Pango and Cairo are opened on the first word or picture drawn, not at
// process start: with GLib, HarfBuzz, Fontconfig, FreeType and the X client
// libraries under them they are about thirty libraries, whose loading took
// half of the time before main, and the launch's first frames draw neither.
// The functions the engine and the game call are defined in
// PangoCairoLibrary.cpp as forwarders into the library opened then; code keeps
// including the libraries' headers and calling them as usual. A function not
// forwarded there does not link: add it to the list.
