#pragma once
// The application loop. One pass: SDL events (touches, focus, minimise, low
// memory, quit) become touches and lifecycle calls on the delegate, due views
// are laid out, display links get their refresh, the main run loop runs its
// posted tasks and timers, and the pass's autorelease pool is drained.
//
// Headless (--headless) there is no window: the clock is a fake one stepped a
// refresh per pass, so a run of N frames is quick and the same every time.
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "ui/UIView.h"

class UIApplication;
class TouchInput;
namespace ns { class FakeClock; }

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunching(UIApplication* app) = 0;
    virtual void applicationWillResignActive(UIApplication* app) {}
    virtual void applicationDidBecomeActive(UIApplication* app) {}
    virtual void applicationDidEnterBackground(UIApplication* app) {}
    virtual void applicationWillEnterForeground(UIApplication* app) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication* app) {}
    virtual void applicationWillTerminate(UIApplication* app) {}
};

// The root view of the window; touches go to the view under them.
class UIWindow : public UIView {
public:
    explicit UIWindow(const CGRect& frame) : UIView(frame) {}
    void makeKeyAndVisible();
    NSObject* rootViewController() const { return rootViewController_; }
    void setRootViewController(NSObject* controller) { ns_assign(rootViewController_, controller); }

protected:
    ~UIWindow() override;

private:
    NSObject* rootViewController_ = nullptr;
};

struct LaunchOptions {
    bool headless = false;
    long frames = -1;          // stop after this many presented frames; -1 runs until quit
    std::string screenshot;    // PNG of the last frame, written at exit
    int stats = 0;             // frame statistics: 0 off, 1 on, 2 with the extra lines
    static LaunchOptions parse(int argc, char** argv, std::string* error);
};

class UIApplication {
public:
    static UIApplication* sharedApplication();

    // Runs the loop until quit (or the frame count); answers the exit status.
    int run(const LaunchOptions& options, UIApplicationDelegate* delegate);
    // Opens the window or the headless display, without a loop (tests).
    bool start(const LaunchOptions& options, UIApplicationDelegate* delegate);
    // One pass of the loop (tests drive it by hand).
    void runPass();
    void terminate() { quit_ = true; }
    void shutdown();

    bool isHeadless() const { return options_.headless; }
    const LaunchOptions& launchOptions() const { return options_; }
    UIWindow* keyWindow() const { return keyWindow_; }
    void setKeyWindow(UIWindow* w);
    UIApplicationDelegate* delegate() const { return delegate_; }
    // Width and height of the window in pixels.
    void windowPixelSize(int* w, int* h) const;

    bool idleTimerDisabled = false;

private:
    UIApplication() = default;
    void handleEvents(double now);
    bool writeScreenshot();

    LaunchOptions options_;
    UIApplicationDelegate* delegate_ = nullptr;
    UIWindow* keyWindow_ = nullptr;  // retained
    std::unique_ptr<TouchInput> touches_;
    std::unique_ptr<ns::FakeClock> fakeClock_;
    double nextRefresh_ = 0;
    bool quit_ = false;
    bool active_ = false;
    bool started_ = false;
};
