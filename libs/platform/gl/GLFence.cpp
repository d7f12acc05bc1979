/*
 * Wraps an EGL_KHR_fence_sync fence behind set, wait and reset. The three extension entry points
 * are looked up once and shared by every fence. set records a fence, or only marks itself set when
 * the display lacks the extension. wait blocks on the fence or falls back to glFinish, then
 * resets.
 */
#include "gl/GLFence.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

namespace {
struct FenceCalls {
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
};

const FenceCalls& calls() {
    // Resolved once, on the first call, by a function-local static initialiser; any entry point
    // may come back null, which supported checks before use.
    static const FenceCalls c = [] {
        FenceCalls f;
        f.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        f.clientWait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        f.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        return f;
    }();
    return c;
}

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    // Matches only whole names in the space-separated list: in "EGL_KHR_fence_sync_x" the
    // character after the match is neither a space nor the end, so the search moves on past it.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}
}  // namespace

bool GLFence::supported(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) return false;
    const FenceCalls& c = calls();
    return c.create && c.clientWait && c.destroy &&
           hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync");
}

void GLFence::set(EGLDisplay display) {
    reset();
    // Marked set even when no sync object is made, so that wait still falls back to glFinish.
    set_ = true;
    display_ = display;
    if (supported(display)) {
        EGLSyncKHR s = calls().create(display, EGL_SYNC_FENCE_KHR, nullptr);
        if (s != EGL_NO_SYNC_KHR) sync_ = s;
    }
    glFlush();
}

void GLFence::wait(uint64_t timeoutNs) {
    if (!set_) return;
    bool done = false;
    if (sync_) {
        EGLint r = calls().clientWait(display_, static_cast<EGLSyncKHR>(sync_), EGL_SYNC_FLUSH_COMMANDS_BIT_KHR,
                                      EGLTimeKHR(timeoutNs));
        done = r == EGL_CONDITION_SATISFIED_KHR;
    }
    // A timeout, a failed wait or a missing sync object all end in glFinish, which only covers the
    // context current now.
    if (!done) glFinish();
    reset();
}

void GLFence::reset() {
    if (sync_) calls().destroy(display_, static_cast<EGLSyncKHR>(sync_));
    sync_ = nullptr;
    set_ = false;
    display_ = EGL_NO_DISPLAY;
}
