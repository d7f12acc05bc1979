#pragma once
// A point in the current context's GL command stream that the CPU can wait
// for: an EGL fence where the display offers EGL_KHR_fence_sync, else the wait
// finishes the GL (the fence must then be waited on in the context it was set in).
#include <EGL/egl.h>

#include <cstdint>

class GLFence {
public:
    GLFence() = default;
    ~GLFence() { reset(); }
    GLFence(const GLFence&) = delete;
    GLFence& operator=(const GLFence&) = delete;

    // Whether the display can make fences at all.
    static bool supported(EGLDisplay display);

    // Sets the fence after the commands given so far and flushes them. Drops an earlier fence.
    void set(EGLDisplay display);
    // Blocks until the commands before the fence are done, at most timeoutNs (then the GL is
    // finished instead, so the caller never goes on with an unfinished frame). A fence not set
    // yet, or already waited for, returns at once.
    void wait(uint64_t timeoutNs = kDefaultTimeoutNs);
    bool isSet() const { return set_; }
    void reset();

    static constexpr uint64_t kDefaultTimeoutNs = 2'000'000'000;

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    void* sync_ = nullptr;  // EGLSyncKHR
    bool set_ = false;
};
