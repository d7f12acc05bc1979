#pragma once
// The application loop. One pass: SDL events (touches, focus, minimise, low
// memory, quit) become touches and lifecycle calls on the delegate, due views
// are laid out, display links get their refresh, the main run loop runs its
// posted tasks and timers, and the pass's autorelease pool is drained.
//
// Headless (--headless) there is no window: the clock is a fake one stepped a
// refresh per pass, so a run of N frames is quick and the same every time.
//
// A driver (the game's script harness) can run the loop itself: start, then
// runPass + waitForNextPass as often as it likes, sendEvent for input it makes
// up, and finish.
#include <SDL2/SDL_events.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "ui/URLOpener.h"
#include "ui/UIView.h"

class UIApplication;
class TouchInput;

enum UIApplicationState { UIApplicationStateActive = 0, UIApplicationStateInactive = 1, UIApplicationStateBackground = 2 };

// A notification scheduled with the system, handed back to the delegate when it fires.
class UILocalNotification : public NSObject {
public:
    double fireDate = 0;  // ns::Clock seconds
    std::string alertBody;
    std::string alertAction;
    std::map<std::string, std::string> userInfo;
};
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
    virtual void applicationDidReceiveLocalNotification(UIApplication* app, UILocalNotification* notification) {}
    virtual bool applicationHandleOpenURL(UIApplication* app, const std::string& url) { return false; }
    virtual bool applicationOpenURL(UIApplication* app, const std::string& url, const std::string& sourceApplication,
                                    NSObject* annotation) {
        return applicationHandleOpenURL(app, url);
    }
    virtual void applicationSignificantTimeChange(UIApplication* app) {}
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
    std::string script;        // a play-through to replay; the run ends when it does
    std::string out;           // folder for the script's pictures (empty: the current folder)
    bool help = false;         // --help or -h anywhere: print the usage and nothing else
    bool verbose = false;      // --verbose: the debug lines on the terminal too
    // Sets `error` (and leaves the rest unspecified) on a bad command line.
    static LaunchOptions parse(int argc, char** argv, std::string* error);
};

class UIApplication {
public:
    static UIApplication* sharedApplication();

    // Runs the loop until quit (or the frame count); answers the exit status.
    int run(const LaunchOptions& options, UIApplicationDelegate* delegate);
    // Opens the window or the headless display and launches the delegate,
    // without a loop. Refused while already started. After shutdown it may
    // start again (with another delegate).
    bool start(const LaunchOptions& options, UIApplicationDelegate* delegate);
    // One pass of the loop (tests drive it by hand).
    void runPass();
    // Until the next screen refresh is due: headless the fake clock jumps there,
    // with a window it waits for it (or for work posted to the run loop).
    void waitForNextPass();
    // Screen refreshes given to the display links since start.
    long refreshCount() const { return refreshes_; }
    // An event as if it came from SDL: touches, keys and text through the key
    // window's TouchInput, lifecycle events to the delegate.
    void sendEvent(const SDL_Event& event);
    void terminate() { quit_ = true; }
    bool isTerminating() const { return quit_; }
    bool isStarted() const { return started_; }
    // The end of a run: writes the screenshot asked for, tells the delegate it
    // terminates and shuts down. Answers the exit status (1 when the screenshot failed).
    int finish();
    void shutdown();

    UIApplicationState applicationState() const { return state_; }
    void setApplicationState(UIApplicationState s) { state_ = s; }
    bool isHeadless() const { return options_.headless; }
    const LaunchOptions& launchOptions() const { return options_; }
    UIWindow* keyWindow() const { return keyWindow_; }
    void setKeyWindow(UIWindow* w);
    UIApplicationDelegate* delegate() const { return delegate_; }
    // Width and height of the window in pixels.
    void windowPixelSize(int* w, int* h) const;

    bool idleTimerDisabled = false;

    // Opens a page outside the game; false when it cannot be opened (see URLOpener.h).
    bool openURL(const std::string& url);
    // Replaces the opener (an empty one puts the default back).
    void setURLOpener(ns::URLOpener opener) { urlOpener_ = std::move(opener); }

private:
    UIApplication() = default;
    void handleEvents(double now);
    void handleEvent(const SDL_Event& e, double now);
    bool writeScreenshot();

    LaunchOptions options_;
    UIApplicationDelegate* delegate_ = nullptr;
    UIWindow* keyWindow_ = nullptr;  // retained
    std::unique_ptr<TouchInput> touches_;
    std::unique_ptr<ns::FakeClock> fakeClock_;
    double nextRefresh_ = 0;
    long refreshes_ = 0;
    // With --frames, the count of presented frames at which the run ends; -1 without.
    long lastFrame_ = -1;
    bool quit_ = false;
    UIApplicationState state_ = UIApplicationStateInactive;
    bool active_ = false;
    bool started_ = false;
    ns::URLOpener urlOpener_;
};
