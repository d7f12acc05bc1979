#pragma once
// SDL is opened on the first SDL call, not at process start: a headless run
// (replays, screenshots, the tests) never opens a window and never pays for
// SDL and the display libraries under it. The SDL functions the platform layer
// calls are defined in SDLLibrary.cpp as forwarders into the library opened
// then; code keeps including <SDL2/SDL.h> and calling them as usual. A
// function not forwarded there links the library at start-up again.
