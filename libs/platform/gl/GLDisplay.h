#pragma once
// The process's EGL display. All drawing goes into offscreen framebuffers on
// contexts that are current without a surface where the display allows it,
// else each on a small pbuffer of its own; with a window, a separate
// presentation context shows the finished colour buffer on the window's surface.
// Headless: EGL's surfaceless Mesa platform, no display server needed.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

class GLDisplay {
public:
    static GLDisplay& shared();

    // Opens the display once: with a window (the SDL window's X11 connection) or headless.
    bool openHeadless();
    bool openWithWindow(SDL_Window* window);
    // Starts opening the headless display on a thread of its own (loading the
    // GL driver takes a while) and returns at once; every other member waits
    // for it, so the process goes on with work that needs no GL meanwhile.
    // Main thread only, as the rest.
    void openHeadlessInBackground();
    bool isOpeningInBackground() const;
    bool isOpen() const { return settled().display_ != EGL_NO_DISPLAY; }
    bool hasWindow() const { return window_ != nullptr; }
    void close();

    EGLDisplay display() const { return settled().display_; }
    EGLConfig config() const { return settled().config_; }
    // A surface a drawing context can be current on: none when the display
    // allows surfaceless contexts, else a new small pbuffer (the caller owns it).
    // Each thread's context needs its own: EGL binds a surface to one thread at a time.
    EGLSurface createOffscreenSurface();
    // Shows the colour texture on the window: draws it over the window's drawable and swaps.
    // Headless it waits until the GL has drawn the frame. The calling context's framebuffer
    // is the source; state of the calling context is left as it was.
    bool present(EGLContext from, EGLSurface fromSurface, GLuint sourceFramebuffer, int width, int height);
    // The window's drawable size in pixels (0 x 0 headless).
    void windowPixelSize(int* w, int* h) const;
    SDL_Window* window() const { return window_; }

    // Frames shown so far, and the last one read back as RGBA rows bottom-up (GL order).
    long framesPresented() const { return framesPresented_; }
    bool readLastFrame(std::vector<unsigned char>& rgba, int* width, int* height);
    // Runs once, on the presenting thread, when the next frame has been shown
    // (headless: drawn); e.g. what only the launch needed ends with the first frame.
    void whenNextPresented(std::function<void()> once) { whenPresented_.push_back(std::move(once)); }
    const std::string& lastError() const { return settled().lastError_; }

private:
    bool openHeadlessNow();
    bool show(EGLContext from, EGLSurface fromSurface, GLuint sourceFramebuffer, int width, int height);
    // This display once an opening in the background has ended.
    const GLDisplay& settled() const;
    bool chooseConfig(EGLint surfaceBits);
    bool ensurePresenter(EGLContext shareWith);

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    bool surfaceless_ = false;
    EGLSurface windowSurface_ = EGL_NO_SURFACE;
    EGLContext presenter_ = EGL_NO_CONTEXT;
    SDL_Window* window_ = nullptr;
    GLuint presentProgram_ = 0, presentTexture_ = 0;
    int presentTexW_ = 0, presentTexH_ = 0;
    std::string lastError_;
    long framesPresented_ = 0;
    std::vector<std::function<void()>> whenPresented_;
    EGLContext lastContext_ = EGL_NO_CONTEXT;
    GLuint lastFramebuffer_ = 0;
    int lastW_ = 0, lastH_ = 0;
};
