#include "ui/SDLLibrary.h"

#include <cstdint>
#include <string>

#include "foundation/LazyLibrary.h"

// SDL's own header is left out on purpose: it declares these functions with
// default visibility, and the forwarders must stay hidden, so the executable
// never offers them to the library it opens. The types match SDL 2's ABI.
struct SDL_Window;
struct SDL_Rect;
struct SDL_SysWMinfo;
union SDL_Event;
using Uint32 = std::uint32_t;
using SDL_bool = int;

namespace {
ns::LazyLibrary& sdl() {
    static ns::LazyLibrary& library = *new ns::LazyLibrary("libSDL2-2.0.so.0", "libSDL2.so");
    return library;
}

// The library's function `name`, looked up once; null when SDL cannot be opened.
#define ZC_SDL_FUNCTION(name, type)                                 \
    static const auto fn = sdl().function<type>(#name);

std::string& loadError() {
    static std::string& error = *new std::string;
    return error;
}
}  // namespace

#define ZC_HIDDEN extern "C" __attribute__((visibility("hidden")))

ZC_HIDDEN SDL_bool SDL_SetHint(const char* name, const char* value) {
    ZC_SDL_FUNCTION(SDL_SetHint, SDL_bool (*)(const char*, const char*));
    return fn ? fn(name, value) : 0;
}

ZC_HIDDEN int SDL_Init(Uint32 flags) {
    ZC_SDL_FUNCTION(SDL_Init, int (*)(Uint32));
    return fn ? fn(flags) : -1;
}

// Nothing was started while SDL is not even open.
ZC_HIDDEN Uint32 SDL_WasInit(Uint32 flags) {
    if (!sdl().isOpen()) return 0;
    ZC_SDL_FUNCTION(SDL_WasInit, Uint32 (*)(Uint32));
    return fn ? fn(flags) : 0;
}

ZC_HIDDEN void SDL_Quit(void) {
    if (!sdl().isOpen()) return;
    ZC_SDL_FUNCTION(SDL_Quit, void (*)());
    if (fn) fn();
}

ZC_HIDDEN const char* SDL_GetError(void) {
    ZC_SDL_FUNCTION(SDL_GetError, const char* (*)());
    if (fn) return fn();
    loadError() = "cannot open SDL: " + sdl().error();
    return loadError().c_str();
}

ZC_HIDDEN int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
    ZC_SDL_FUNCTION(SDL_GetDisplayUsableBounds, int (*)(int, SDL_Rect*));
    return fn ? fn(displayIndex, rect) : -1;
}

ZC_HIDDEN SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    ZC_SDL_FUNCTION(SDL_CreateWindow, SDL_Window* (*)(const char*, int, int, int, int, Uint32));
    return fn ? fn(title, x, y, w, h, flags) : nullptr;
}

ZC_HIDDEN void SDL_DestroyWindow(SDL_Window* window) {
    ZC_SDL_FUNCTION(SDL_DestroyWindow, void (*)(SDL_Window*));
    if (fn) fn(window);
}

ZC_HIDDEN void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    ZC_SDL_FUNCTION(SDL_GetWindowSize, void (*)(SDL_Window*, int*, int*));
    if (fn) fn(window, w, h);
}

ZC_HIDDEN void SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h) {
    ZC_SDL_FUNCTION(SDL_GetWindowSizeInPixels, void (*)(SDL_Window*, int*, int*));
    if (fn) fn(window, w, h);
}

ZC_HIDDEN SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
    ZC_SDL_FUNCTION(SDL_GetWindowWMInfo, SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*));
    return fn ? fn(window, info) : 0;
}

ZC_HIDDEN int SDL_PollEvent(SDL_Event* event) {
    ZC_SDL_FUNCTION(SDL_PollEvent, int (*)(SDL_Event*));
    return fn ? fn(event) : 0;
}

ZC_HIDDEN void SDL_StartTextInput(void) {
    ZC_SDL_FUNCTION(SDL_StartTextInput, void (*)());
    if (fn) fn();
}

ZC_HIDDEN void SDL_StopTextInput(void) {
    ZC_SDL_FUNCTION(SDL_StopTextInput, void (*)());
    if (fn) fn();
}
