/*
 * Runs the application: it parses the command line, opens either an SDL window or a headless GL
 * display, and drives the loop that turns SDL events into touches and lifecycle calls on the
 * delegate. start() must come before runPass()/waitForNextPass(); finish() or shutdown() ends the
 * run, and shutdown() also cleans up after a failed start. The shared instance holds the key
 * window and its TouchInput, plus the refresh schedule that the loop and the wait share. Headless,
 * a fake clock replaces the real one, and waitForNextPass() steps it forward instead of sleeping.
 */
#include "ui/UIApplication.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "device/UIScreen.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "gl/GLDisplay.h"
#include "image/PngWriter.h"
#include "ui/CADisplayLink.h"
#include "ui/TouchInput.h"

// The window owns a retained reference to its root controller and releases it here.
UIWindow::~UIWindow() { CC_SAFE_RELEASE(rootViewController_); }

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    // setKeyWindow() leaves an active TouchInput alone when the window is already the key window.
    UIApplication::sharedApplication()->setKeyWindow(this);
}

LaunchOptions LaunchOptions::parse(int argc, char** argv, std::string* error) {
    LaunchOptions o;
    // --help is looked for first, so it wins even over options that would otherwise be errors.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            o.help = true;
            return o;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the following argument as the value and advances i past it; at the end of argv
        // it sets the error instead.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(what) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const char* v = next("--frames");
            if (!v) return o;
            char* end = nullptr;
            o.frames = std::strtol(v, &end, 10);
            // Anything after the digits ("12x") or a value below 1 is rejected.
            if (*end || o.frames < 1) *error = "--frames needs a positive number";
        } else if (a == "--stats") {
            o.stats = 1;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--screenshot") {
            const char* v = next("--screenshot");
            if (!v) return o;
            o.screenshot = v;
        } else if (a == "--script") {
            const char* v = next("--script");
            if (!v) return o;
            o.script = v;
            if (o.script.empty()) *error = "--script needs a file";
        } else if (a == "--out") {
            const char* v = next("--out");
            if (!v) return o;
            o.out = v;
            if (o.out.empty()) *error = "--out needs a folder";
        } else {
            *error = "unknown option " + a;
        }
        // Stops at the first error, so only one message is reported.
        if (!error->empty()) return o;
    }
    // These checks need the whole command line, so they run after the loop.
    if (!o.script.empty() && o.frames > 0) *error = "--frames cannot be used with --script (the script ends the run)";
    else if (o.script.empty() && !o.out.empty()) *error = "--out needs --script";
    return o;
}

UIApplication* UIApplication::sharedApplication() {
    // A function-local static: created on first use, and only through this function since the
    // constructor is private.
    static UIApplication app;
    return &app;
}

void UIApplication::setKeyWindow(UIWindow* w) {
    // Repeating the call for the current key window would otherwise throw away touches still in
    // progress.
    if (w && w == keyWindow_ && touches_) return;  // touches under way stay
    ns_assign(keyWindow_, w);
    // Switching windows drops the old TouchInput before building one for the new window.
    touches_.reset();
    if (!w) return;
    // Headless the window is as large as the screen in points, so events map 1:1 onto points.
    touches_ = std::make_unique<TouchInput>(w);
    int pw = 0, ph = 0;
    windowPixelSize(&pw, &ph);
    touches_->setWindowSize(pw, ph);
}

void UIApplication::windowPixelSize(int* w, int* h) const {
    GLDisplay& d = GLDisplay::shared();
    if (d.hasWindow()) {
        SDL_GetWindowSize(d.window(), w, h);  // mouse coordinates are in these units
        return;
    }
    CGRect b = UIScreen::mainScreen().bounds();
    *w = int(b.size.width);
    *h = int(b.size.height);
}

bool UIApplication::start(const LaunchOptions& options, UIApplicationDelegate* delegate) {
    if (started_) {
        NSLog("UIApplication: already started");
        return false;
    }
    options_ = options;
    delegate_ = delegate;
    quit_ = false;
    active_ = false;
    state_ = UIApplicationStateInactive;
    refreshes_ = 0;
    // Marks the calling thread as main before anything that could post work to the run loop.
    ns::setMainThread();
    if (options.headless) {
        fakeClock_ = std::make_unique<ns::FakeClock>();
        // Installed before nextRefresh_ is read below, so the refresh schedule starts at the fake
        // clock's time.
        ns::Clock::setCurrent(fakeClock_.get());
        // One opening in the background is waited for by the first GL context.
        if (!GLDisplay::shared().isOpeningInBackground() && !GLDisplay::shared().openHeadless()) {
            NSLog("Cannot open a headless GL display: %s", GLDisplay::shared().lastError().c_str());
            return false;
        }
    } else {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            NSLog("Cannot start SDL: %s (try --headless)", SDL_GetError());
            return false;
        }
        // Points x scale, shrunk to fit the desktop.
        CGRect b = UIScreen::mainScreen().bounds();
        float scale = UIScreen::mainScreen().scale();
        // Example: 320x480 points at scale 2 give 640x960. With 800 usable pixels of height, k =
        // 760/960 and the window becomes 506x760.
        int w = int(b.size.width * scale), h = int(b.size.height * scale);
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && h > usable.h - 40) {
            float k = float(usable.h - 40) / h;
            w = int(w * k);
            h = int(h * k);
        }
        SDL_Window* window = SDL_CreateWindow("Zuli Cookie", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                              SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window || !GLDisplay::shared().openWithWindow(window)) {
            NSLog("Cannot open a GL window: %s (try --headless)",
                  window ? GLDisplay::shared().lastError().c_str() : SDL_GetError());
            return false;
        }
    }
    started_ = true;
    // started_ is set before launching, so the delegate can already use the loop's services.
    nextRefresh_ = ns::Clock::current().now();
    {
        // Objects autoreleased while launching are drained before the loop begins.
        NSAutoreleasePool pool;
        if (!delegate_->applicationDidFinishLaunching(this)) {
            // Headless, the display may have been opened in the background and failed there; its
            // error is reported here.
            if (options.headless && !GLDisplay::shared().isOpen())
                NSLog("Cannot open a headless GL display: %s", GLDisplay::shared().lastError().c_str());
            return false;
        }
    }
    active_ = true;
    state_ = UIApplicationStateActive;
    delegate_->applicationDidBecomeActive(this);
    return true;
}

void UIApplication::handleEvents(double now) {
    if (options_.headless) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e, now);
}

void UIApplication::sendEvent(const SDL_Event& e) {
    if (!started_) return;
    NSAutoreleasePool pool;
    handleEvent(e, ns::Clock::current().now());
}

void UIApplication::handleEvent(const SDL_Event& e, double now) {
    // Touches, keys and text go to TouchInput first; only events it does not take are checked for
    // lifecycle changes.
    if (touches_ && touches_->handleEvent(e, now)) return;
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_APP_LOWMEMORY: delegate_->applicationDidReceiveMemoryWarning(this); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Touches in progress are cancelled, so none of them stays pressed after focus
                    // leaves.
                    if (touches_) touches_->cancelAll(now);
                    if (active_) {
                        active_ = false;
                        state_ = UIApplicationStateInactive;
                        delegate_->applicationWillResignActive(this);
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Focus before the restore (some window managers): back from the background first.
                    if (state_ == UIApplicationStateBackground) {
                        state_ = UIApplicationStateInactive;
                        delegate_->applicationWillEnterForeground(this);
                    }
                    if (!active_) {
                        active_ = true;
                        state_ = UIApplicationStateActive;
                        delegate_->applicationDidBecomeActive(this);
                    }
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Away without the focus event first (some window managers): resign all the same.
                    if (active_) {
                        active_ = false;
                        state_ = UIApplicationStateInactive;
                        delegate_->applicationWillResignActive(this);
                    }
                    state_ = UIApplicationStateBackground;
                    delegate_->applicationDidEnterBackground(this);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    if (state_ == UIApplicationStateBackground) {
                        state_ = UIApplicationStateInactive;
                        delegate_->applicationWillEnterForeground(this);
                    }
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (touches_) {
                        int w = 0, h = 0;
                        windowPixelSize(&w, &h);
                        touches_->setWindowSize(w, h);
                    }
                    break;
            }
            break;
    }
}

void UIApplication::runPass() {
    NSAutoreleasePool pool;
    double now = ns::Clock::current().now();
    handleEvents(now);
    UIView::stepAnimations();
    // Layout runs before the display links, so a refresh draws views that are already laid out.
    if (keyWindow_) keyWindow_->layoutIfNeeded();
    // A run asked for N frames ends with the N-th: the view's first layout
    // draws one before the refresh would draw another.
    if (lastFrame_ >= 0 && GLDisplay::shared().framesPresented() >= lastFrame_) return;
    if (now >= nextRefresh_) {
        ++refreshes_;
        CADisplayLink::refreshAll(now);
        nextRefresh_ += CADisplayLink::kRefreshPeriod;
        // After a stall the schedule restarts from now instead of firing a burst of refreshes:
        // with a period of 1/60 s, nextRefresh 1.0 and now 1.1, 1.0167 is still behind, so
        // nextRefresh becomes 1.1167.
        if (nextRefresh_ < now) nextRefresh_ = now + CADisplayLink::kRefreshPeriod;
    }
    NSRunLoop::mainRunLoop()->runOnce();
}

void UIApplication::waitForNextPass() {
    if (fakeClock_) {
        // The fake clock only moves forward: when a refresh is already overdue, it stays where it
        // is.
        fakeClock_->set(std::max(fakeClock_->now(), nextRefresh_));
        return;
    }
    double now = ns::Clock::current().now();
    double wake = std::min(nextRefresh_, NSRunLoop::mainRunLoop()->nextFireDate());
    // The wait is capped at 0.1 s, so SDL events are polled at least that often even with nothing
    // scheduled.
    if (wake > now) NSRunLoop::mainRunLoop()->waitForWork(std::min(wake - now, 0.1));
}

int UIApplication::run(const LaunchOptions& options, UIApplicationDelegate* delegate) {
    if (!start(options, delegate)) {
        shutdown();
        return 1;
    }
    GLDisplay& display = GLDisplay::shared();
    // Counted from the frames already presented, so frames drawn while launching do not count
    // toward --frames.
    lastFrame_ = options.frames > 0 ? display.framesPresented() + options.frames : -1;
    // For example, --frames 10 allows 1200 passes before giving up.
    long passesLeft = options.frames > 0 ? options.frames * 60 + 600 : -1;  // stops a run that draws nothing
    while (!quit_) {
        runPass();
        if (options.frames > 0 && (display.framesPresented() >= lastFrame_ || --passesLeft <= 0)) break;
        waitForNextPass();
    }
    // Cleared so a loop driven by hand after this run is not stopped by the old frame limit.
    lastFrame_ = -1;
    return finish();
}

int UIApplication::finish() {
    if (!started_) return 1;
    // The screenshot is taken before shutdown(), which closes the display that holds the last
    // frame.
    bool shotOk = options_.screenshot.empty() || writeScreenshot();
    if (delegate_) delegate_->applicationWillTerminate(this);
    shutdown();
    return shotOk ? 0 : 1;
}

bool UIApplication::writeScreenshot() {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    // The program's name first, like every other message of the command line.
    if (!GLDisplay::shared().readLastFrame(rgba, &w, &h)) {
        NSLog("%s: no frame to write to %s", program_invocation_short_name, options_.screenshot.c_str());
        return false;
    }
    std::string error;
    if (!ns::writePNG(options_.screenshot, w, h, rgba.data(), true, &error)) {
        NSLog("%s: cannot write the screenshot %s: %s", program_invocation_short_name, options_.screenshot.c_str(),
              error.c_str());
        return false;
    }
    return true;
}

void UIApplication::shutdown() {
    // The touch input refers to the key window, so it goes before the window is released.
    touches_.reset();
    CC_SAFE_RELEASE_NULL(keyWindow_);
    bool wasStarted = started_;
    started_ = false;
    delegate_ = nullptr;
    active_ = false;
    state_ = UIApplicationStateInactive;
    if (wasStarted) {
        NSAutoreleasePool pool;
        // One last run loop pass, inside its own pool, lets posted tasks finish and autoreleased
        // objects be freed while the display still exists.
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Also after a start that failed half-way: the fake clock must not outlive the run.
    if (fakeClock_) {
        ns::Clock::setCurrent(nullptr);
        fakeClock_.reset();
    }
    if (wasStarted && !options_.headless) {
        SDL_Window* w = GLDisplay::shared().window();
        // The GL display is closed before the SDL window it was drawing into is destroyed.
        GLDisplay::shared().close();
        if (w) SDL_DestroyWindow(w);
        SDL_Quit();
    }
}

bool UIApplication::openURL(const std::string& url) {
    NSLog("UIApplication: open %s", url.c_str());
    // An installed opener is tried before the headless check, so a run without a window can still
    // capture the URLs it is asked to open.
    if (urlOpener_) return urlOpener_(url);
    // Without a window there is no desktop to show the page on.
    if (options_.headless || !started_) return false;
    return ns::openURLOnDesktop(url);
}
