/*
 * Owns the single EGL display for the process, opened either headless on the surfaceless Mesa
 * platform, possibly on a background thread, or on an SDL X11 window. Members that touch EGL state
 * call settled() first so they wait for a background opening. On present, a window copies the
 * drawing context's framebuffer into a texture shared with a presenter context, draws it as a
 * full-window quad and swaps. Headless, present only waits for the GL to finish. Either way it
 * records the frame for readLastFrame and then runs the whenPresented_ hooks.
 */
#include "gl/GLDisplay.h"

#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstring>
#include <thread>

#include "foundation/Log.h"
#include "gl/GLFence.h"

namespace {
// Maps the quad's corners from -1..1 to texture coordinates 0..1.
const char* kPresentVS =
    "attribute vec2 a_pos;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
// Alpha is forced to 1 so the window shows the frame opaque.
const char* kPresentFS =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform sampler2D u_tex;\n"
    "void main() { gl_FragColor = vec4(texture2D(u_tex, v_uv).rgb, 1.0); }\n";

// The background opening (see openHeadlessInBackground); only the main thread
// starts and joins it, or the process's end if nothing asked for the display.
struct DisplayOpener {
    std::thread thread;
    ~DisplayOpener() {
        // Joined at process exit when nothing called settled() earlier.
        if (thread.joinable()) thread.join();
    }
} gOpener;

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}
}  // namespace

GLDisplay& GLDisplay::shared() {
    static GLDisplay d;
    return d;
}

// Takes the first config with at least 5-6-5 colour bits, and records whether surfaceless contexts
// are available for createOffscreenSurface.
bool GLDisplay::chooseConfig(EGLint surfaceBits) {
    const char* ext = eglQueryString(display_, EGL_EXTENSIONS);
    surfaceless_ = ext && std::strstr(ext, "EGL_KHR_surfaceless_context");
    const EGLint attrs[] = {EGL_SURFACE_TYPE, surfaceBits, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                            EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_NONE};
    EGLint n = 0;
    return eglChooseConfig(display_, attrs, &config_, 1, &n) && n > 0;
}

void GLDisplay::openHeadlessInBackground() {
    // Nothing starts when a display is already open or a window is attached.
    if (isOpen() || window_) return;
    gOpener.thread = std::thread([this] { openHeadlessNow(); });
}

bool GLDisplay::isOpeningInBackground() const { return gOpener.thread.joinable(); }

const GLDisplay& GLDisplay::settled() const {
    // The opener itself may call members while it works.
    if (gOpener.thread.joinable() && gOpener.thread.get_id() != std::this_thread::get_id()) {
        // Runs on the first non-opener thread to call settled(), which waits here for the opening
        // to end.
        gOpener.thread.join();
        // The API bound is each thread's own.
        if (display_ != EGL_NO_DISPLAY) eglBindAPI(EGL_OPENGL_ES_API);
    }
    return *this;
}

bool GLDisplay::openHeadless() {
    if (isOpen()) return true;
    return openHeadlessNow();
}

bool GLDisplay::openHeadlessNow() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without the extension function display_ is left as it was, and the check below fails on
    // EGL_NO_DISPLAY.
    if (getPlatformDisplay)
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        display_ = EGL_NO_DISPLAY;
        lastError_ = "no surfaceless EGL display";
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    if (!chooseConfig(EGL_PBUFFER_BIT)) {
        lastError_ = "no GLES 2 pbuffer config";
        // close() resets every member to its default, including lastError_.
        close();
        return false;
    }
    return true;
}

bool GLDisplay::openWithWindow(SDL_Window* window) {
    if (isOpen()) return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Only X11 windows are handled, because the native window handle below is an X11 one.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        lastError_ = "the window is not an X11 window";
        return false;
    }
    display_ = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, info.info.x11.display, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        display_ = EGL_NO_DISPLAY;
        lastError_ = "no EGL display for the window";
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    if (!chooseConfig(EGL_WINDOW_BIT | EGL_PBUFFER_BIT)) {
        lastError_ = "no GLES 2 window config";
        close();
        return false;
    }
    EGLNativeWindowType native = static_cast<EGLNativeWindowType>(info.info.x11.window);
    windowSurface_ = eglCreateWindowSurface(display_, config_, native, nullptr);
    if (windowSurface_ == EGL_NO_SURFACE) {
        lastError_ = "no EGL window surface";
        close();
        return false;
    }
    // Set last so a failure on any earlier step leaves no window recorded.
    window_ = window;
    return true;
}

void GLDisplay::close() {
    // Settling first keeps close() from tearing down a display that the opener thread is still
    // setting up.
    if (settled().display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (presenter_ != EGL_NO_CONTEXT) eglDestroyContext(display_, presenter_);
    if (windowSurface_ != EGL_NO_SURFACE) eglDestroySurface(display_, windowSurface_);
    eglTerminate(display_);
    *this = GLDisplay();
}

EGLSurface GLDisplay::createOffscreenSurface() {
    // Returning no surface lets surfaceless contexts be made current without one. Otherwise each
    // context gets a small 16x16 pbuffer.
    if (!isOpen() || surfaceless_) return EGL_NO_SURFACE;
    const EGLint attrs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    return eglCreatePbufferSurface(display_, config_, attrs);
}

void GLDisplay::windowPixelSize(int* w, int* h) const {
    *w = *h = 0;
    if (window_) SDL_GetWindowSizeInPixels(window_, w, h);
}

// Made once, sharing objects with the first drawing context that presents, so presentTexture_ is
// visible from both contexts. Leaves the presenter current on the window surface.
bool GLDisplay::ensurePresenter(EGLContext shareWith) {
    if (presenter_ != EGL_NO_CONTEXT) return true;
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    presenter_ = eglCreateContext(display_, config_, shareWith, attrs);
    if (presenter_ == EGL_NO_CONTEXT) return false;
    eglMakeCurrent(display_, windowSurface_, windowSurface_, presenter_);
    presentProgram_ = glCreateProgram();
    glAttachShader(presentProgram_, compile(GL_VERTEX_SHADER, kPresentVS));
    glAttachShader(presentProgram_, compile(GL_FRAGMENT_SHADER, kPresentFS));
    // Binding a_pos to location 0 before linking matches the glVertexAttribPointer(0, ...) in
    // show.
    glBindAttribLocation(presentProgram_, 0, "a_pos");
    glLinkProgram(presentProgram_);
    glGenTextures(1, &presentTexture_);
    glBindTexture(GL_TEXTURE_2D, presentTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

bool GLDisplay::readLastFrame(std::vector<unsigned char>& rgba, int* width, int* height) {
    if (lastContext_ == EGL_NO_CONTEXT || lastW_ <= 0 || lastH_ <= 0) return false;
    // The recorded framebuffer belongs to the context that presented, so reading is refused from
    // any other context.
    if (eglGetCurrentContext() != lastContext_) return false;
    GLint oldFb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFb);
    glBindFramebuffer(GL_FRAMEBUFFER, lastFramebuffer_);
    rgba.assign(size_t(lastW_) * lastH_ * 4, 0);
    // With alignment 1 rows are tightly packed: a 3x2 frame fills exactly 24 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, lastW_, lastH_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, oldFb);
    *width = lastW_;
    *height = lastH_;
    return glGetError() == GL_NO_ERROR;
}

bool GLDisplay::present(EGLContext from, EGLSurface fromSurface, GLuint sourceFramebuffer, int width, int height) {
    // The hooks run whether or not showing succeeded.
    bool ok = show(from, fromSurface, sourceFramebuffer, width, height);
    if (!whenPresented_.empty()) {
        // Taken first: a hook may ask for the next frame again.
        std::vector<std::function<void()>> hooks;
        hooks.swap(whenPresented_);
        for (auto& hook : hooks) hook();
    }
    return ok;
}

bool GLDisplay::show(EGLContext from, EGLSurface fromSurface, GLuint sourceFramebuffer, int width, int height) {
    settled();
    ++framesPresented_;
    lastContext_ = from;
    lastFramebuffer_ = sourceFramebuffer;
    lastW_ = width;
    lastH_ = height;
    // A zero size reaches this branch too, even when a window is attached.
    if (!window_ || width <= 0 || height <= 0) {
        // Headless nothing throttles the drawing, so the frame ends when the GL has drawn it,
        // as a shown one would; otherwise the backlog piles up and is paid in one late frame.
        GLFence done;
        done.set(display_);
        done.wait();
        return true;
    }
    if (!ensurePresenter(from)) return false;

    // Copy the finished frame into the shared texture from the drawing context,
    // leaving that context's bindings as they were.
    eglMakeCurrent(display_, fromSurface, fromSurface, from);
    GLint oldFb = 0, oldTex = 0, oldActive = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFb);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &oldActive);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTex);
    glBindFramebuffer(GL_FRAMEBUFFER, sourceFramebuffer);
    glBindTexture(GL_TEXTURE_2D, presentTexture_);
    // A size change reallocates the texture. At 800x600 the first frame uses glCopyTexImage2D, and
    // later frames of the same size use the cheaper sub-image copy.
    if (width != presentTexW_ || height != presentTexH_) {
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
        presentTexW_ = width;
        presentTexH_ = height;
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    }
    glBindTexture(GL_TEXTURE_2D, oldTex);
    glActiveTexture(oldActive);
    glBindFramebuffer(GL_FRAMEBUFFER, oldFb);
    // Ensures the copy is complete before the presenter context samples the texture.
    glFinish();

    eglMakeCurrent(display_, windowSurface_, windowSurface_, presenter_);
    int ww = 0, wh = 0;
    windowPixelSize(&ww, &wh);
    // The quad fills the whole window, so the frame is stretched to the window's pixel size.
    glViewport(0, 0, ww, wh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(presentProgram_);
    glBindTexture(GL_TEXTURE_2D, presentTexture_);
    // Triangle-strip order: bottom-left, bottom-right, top-left, top-right.
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    bool ok = eglSwapBuffers(display_, windowSurface_);
    // Leaves the drawing context current again for its caller.
    eglMakeCurrent(display_, fromSurface, fromSurface, from);
    return ok;
}
