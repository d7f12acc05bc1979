/*
 * Drives one in-process run of the game for tests and scripted replays. start picks a device
 * profile and a home folder (a fresh temporary one unless given), resets shared singletons and
 * user defaults, and launches the application. stop dismisses alerts and lets the application
 * finish; teardown then restores the earlier profile and home. In between, step advances whole
 * frames, wait and waitUntil advance game time but hold it back for background work, and the input
 * methods turn window points into SDL mouse, key and text events. runCommands maps parsed script
 * commands onto these methods and stops at the first failure, whose message is kept in lastError_.
 */
#include "harness/GameHarness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "AppDelegate.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "Platforms/Linux/EAGLView.h"
#include "foundation/AppPaths.h"
#include "foundation/BackgroundWork.h"
#include "foundation/LogLevels.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "gl/EAGLContext.h"
#include "gl/GLDisplay.h"
#include "image/PngWriter.h"
#include "shell/GameHandler.h"
#include "shell/GameRandom.h"
#include "shell/SceneManager.h"
#include "ui/CADisplayLink.h"
#include "ui/UIAlertView.h"
#include "ui/UITextInput.h"


namespace fs = std::filesystem;

namespace harness {
namespace {

// The real time a wait gives work on other threads at least (a wait of longer
// game time gives as much as it lasts): as long as an await allows.
constexpr double kMinWorkWaitSeconds = kAwaitRealSeconds;

UIApplication* app() { return UIApplication::sharedApplication(); }

// Makes the folder when missing; answers why it cannot be used as one, or "".
std::string usableFolder(const std::string& path) {
    // Creating first means an existing path is checked as it is. A file at the path fails the
    // folder check, and a folder without write or search permission fails access() with its errno
    // text.
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return ec.message();
    if (!fs::is_directory(path, ec)) return ec ? ec.message() : "not a folder";
    if (::access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

// Byte length of the UTF-8 sequence starting with `lead`.
size_t sequenceLength(unsigned char lead) {
    // Lead bytes below 0x80 stand alone; 110xxxxx starts 2 bytes, 1110xxxx 3, and anything else is
    // taken as 4. type checks the text as UTF-8 first and then steps whole sequences, so only lead
    // bytes arrive here.
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
}

}  // namespace

void keepShaderCacheIn(const std::string& caches) {
    // A cache folder or switch already set in the environment is left alone; otherwise shader
    // cache files go under the run's caches folder.
    if (std::getenv("MESA_SHADER_CACHE_DIR") || std::getenv("MESA_SHADER_CACHE_DISABLE")) return;
    setenv("MESA_SHADER_CACHE_DIR", (caches + "/mesa_shader_cache").c_str(), 1);
}

GameHarness::GameHarness() = default;

GameHarness::~GameHarness() { stop(); }

bool GameHarness::fail(const std::string& message) {
    // Records the message and answers false, so callers can write return fail(...).
    lastError_ = message;
    return false;
}

void GameHarness::resetSingletons() {
    GameHandler::purgeAll();
    CADisplayLink::setTrackingMode(false);
}

bool GameHarness::start(const std::string& device, const std::string& home) {
    HarnessOptions o;
    o.device = device;
    o.home = home;
    return start(o);
}

bool GameHarness::start(const HarnessOptions& o) {
    if (running_) return fail("the game is already running");
    // Refused while the application still counts as started, for instance by a run that has not
    // been stopped.
    if (app()->isStarted()) return fail("another run of the application is under way");
    lastError_.clear();

    std::optional<DeviceProfile> profile =
        o.device.empty() ? DeviceProfile::fromEnvironment() : DeviceProfile::preset(o.device);
    if (!profile) return fail("unknown device \"" + o.device + "\" (phone, phone-hd or tablet)");

    std::string home = o.home;
    bool owns = false;
    if (home.empty()) {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) return fail("cannot find the temporary folder: " + ec.message());
        std::string tmpl = (tmp / "zc-harness-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so tmpl then holds the path of the folder it made.
        if (!mkdtemp(tmpl.data()))
            return fail("cannot make a temporary home in " + tmp.string() + ": " + std::strerror(errno));
        home = tmpl;
        // Only a temporary home made here is deleted at teardown; a given home is kept.
        owns = true;
    } else {
        std::string why = usableFolder(home);
        if (!why.empty()) return fail("cannot use the home " + home + ": " + why);
    }

    // Whatever an earlier run (or another test) left must not leak into this
    // launch; what it still had to write goes to its own home.
    resetSingletons();
    // Timers and posted blocks left by an earlier run are dropped before this run's state is set.
    NSRunLoop::mainRunLoop()->cancelAll();
    NSUserDefaults::resetStandardUserDefaults();

    // Kept so teardown can put the profile and home back after the run.
    savedProfile_ = DeviceProfile::current();
    savedHome_ = ns::namedAppHomePath();  // nothing made outside the run's home
    DeviceProfile::set(*profile);
    ns::setAppHomePath(home);
    if (o.commandLine) {
        // Only command-line runs log to a file, and it goes in the run's caches folder.
        ns::setLogFile(ns::cachesPath() + "/" + kLogFileName);
        keepShaderCacheIn(ns::cachesPath());
    }
    home_ = home;
    ownsHome_ = owns;
    options_ = o;
    touching_ = false;

    LaunchOptions launch;
    launch.headless = o.headless;
    launch.stats = o.stats;
    launch.screenshot = o.screenshot;
    delegate_ = std::make_unique<AppDelegate>();
    // Frames counted before launch belong to an earlier run; capturePixels compares against this
    // count to refuse them.
    presentedAtStart_ = GLDisplay::shared().framesPresented();
    running_ = true;
    // A failed launch is shut down and torn down here, so the harness ends up not running and
    // holding only the failure message.
    if (!app()->start(launch, delegate_.get())) {
        app()->shutdown();
        running_ = false;
        teardown();
        return fail("the game did not launch");
    }
    GameRandom::shared().seed(o.randomSeed);
    return true;
}

int GameHarness::stop() {
    if (!running_) return 0;
    // A touch still down is lifted first, so the game does not keep a pressed touch past the run.
    if (touching_) touchUp(lastTouch_);
    UITextInput::resignCurrentFirstResponder();
    // A shown alert keeps itself alive; it must not outlive the game its delegate belongs to.
    for (UIAlertView* alert : std::vector<UIAlertView*>(UIAlertView::visibleAlerts()))
        alert->dismissWithClickedButtonIndex(std::max(alert->cancelButtonIndex(), 0), false);
    // A run whose application has already stopped answers status 0.
    int status = app()->isStarted() ? app()->finish() : 0;
    running_ = false;
    teardown();
    return status;
}

bool GameHarness::restart() {
    if (!running_) return fail("the game is not running");
    HarnessOptions o = options_;
    // The second run reuses this home, so the save and defaults the first run wrote are still
    // there.
    o.home = home_;
    // The home outlives the first run; the second one takes it over.
    const bool owns = ownsHome_;
    // Cleared before stop so teardown keeps the folder; restored on the failing path so a later
    // stop still removes it.
    ownsHome_ = false;
    const int status = stop();
    if (status != 0) {
        ownsHome_ = owns;
        return fail("the game ended with status " + std::to_string(status));
    }
    if (!start(o)) {
        if (owns) {
            std::error_code ec;
            // The second start's teardown did not own the home, so the folder made for the first
            // run is removed here.
            fs::remove_all(o.home, ec);
        }
        return false;
    }
    ownsHome_ = owns;
    return true;
}

void GameHarness::teardown() {
    resetSingletons();
    NSRunLoop::mainRunLoop()->cancelAll();
    // Written into this run's home before the home goes.
    NSUserDefaults::resetStandardUserDefaults();
    delegate_.reset();
    if (savedProfile_) DeviceProfile::set(*savedProfile_);
    savedProfile_.reset();
    if (options_.commandLine) ns::setLogFile("");
    // Resetting to the default first and setting the saved home only when it differs restores a
    // run that had no named home without naming one.
    ns::setAppHomePath("");
    if (ns::namedAppHomePath() != savedHome_) ns::setAppHomePath(savedHome_);
    if (ownsHome_) {
        std::error_code ec;
        // Removal errors go into ec and are not reported.
        fs::remove_all(home_, ec);
    }
    ownsHome_ = false;
    touching_ = false;
}

CGSize GameHarness::windowSize() const {
    UIWindow* w = app()->keyWindow();
    return w ? w->bounds().size : CGSizeZero;
}

long GameHarness::frameCount() const { return running_ ? app()->refreshCount() : 0; }

bool GameHarness::step(long frames) {
    if (!running_) return fail("the game is not running");
    if (frames < 0) return fail("a negative number of frames");
    // The target is absolute: from frame 100, a step of 3 runs passes until the count reaches 103,
    // whatever one pass adds.
    long target = app()->refreshCount() + frames;
    while (app()->refreshCount() < target) {
        // Checked on each pass, so a game that quits mid-step ends the loop with an error instead
        // of looping on.
        if (app()->isTerminating()) return fail("the game quit");
        app()->runPass();
        app()->waitForNextPass();
    }
    return true;
}

bool GameHarness::wait(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxScriptWaitSeconds)
        return fail("seconds must be between 0 and " + std::to_string(long(kMaxScriptWaitSeconds)));
    // Game time is converted to frames, rounded to the nearest whole frame.
    const long frames = std::lround(seconds * kFramesPerSecond);
    // With a visible window, or when every frame must be drawn, a wait is plain stepping.
    if (!options_.headless || options_.drawEveryFrame) return step(frames);
    // Headless nobody sees the frames inside a wait: only the last one is drawn,
    // which is most of a replay's time saved. While work runs on other threads
    // (loading, a transfer, a save) a frame waits for it to end, so game time
    // never outruns that work, however busy the machine. Work that outlasts the
    // wait's allowance of real time is waited for a frame's length a frame from
    // then on, as a shown frame would. A transfer counts as such work for its
    // first seconds only, past which it waits on the server; one the player
    // watches (a download behind its alert) counts to its end.
    CCDirector* director = CCDirector::sharedDirector();
    director->retain();  // a game that quits during the wait purges the shared director
    bool ok = true;
    // The real-time allowance for background work is at least kMinWorkWaitSeconds, and at least
    // the length of the wait itself.
    double allowance = std::max(seconds, kMinWorkWaitSeconds);
    for (long i = 0; ok && i < frames; ++i) {
        const bool last = i == frames - 1;
        director->setDrawsFrames(last);
        // The last frame never waits, since it is the one drawn.
        if (!last && ns::BackgroundWork::inFlight() > 0) {
            const auto begun = std::chrono::steady_clock::now();
            // Once the allowance is spent, each frame still waits up to one frame's length of real
            // time.
            ns::BackgroundWork::waitIdle(std::max(allowance, 1.0 / kFramesPerSecond));
            // Only real time spent waiting is charged, so the allowance can go below zero and the
            // max above takes over.
            allowance -= std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        }
        ok = step(1);
    }
    director->setDrawsFrames(true);
    director->release();
    return ok;
}

bool GameHarness::waitUntil(const std::function<bool()>& holds, double realSeconds) {
    if (!running_) return fail("the game is not running");
    if (!std::isfinite(realSeconds) || realSeconds < 0) return fail("a real-time limit must be 0 or more seconds");
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(realSeconds);
    auto secondsLeft = [&] { return std::chrono::duration<double>(deadline - SteadyClock::now()).count(); };
    // A condition that already holds costs no frame and draws nothing.
    if (holds()) return true;
    // As in a wait, frames nobody sees are not drawn; the one after the
    // condition holds is, so a shot that follows shows it.
    const bool drawAll = !options_.headless || options_.drawEveryFrame;
    CCDirector* director = CCDirector::sharedDirector();
    director->retain();  // a game that quits meanwhile purges the shared director
    bool ok = true, held = false;
    while (ok && !held && secondsLeft() > 0) {
        // Game time stands still while work runs elsewhere, so no game timer
        // (a retry, a time-out) fires early however slow the machine is.
        if (ns::BackgroundWork::inFlight() > 0) ns::BackgroundWork::waitIdle(std::max(secondsLeft(), 0.0));
        director->setDrawsFrames(drawAll);
        ok = step(1);
        held = ok && holds();
    }
    // The extra drawn frame is needed only when frames were hidden; if that step fails, the call
    // fails.
    if (held && !drawAll) {
        director->setDrawsFrames(true);
        ok = step(1);
    }
    director->setDrawsFrames(true);
    director->release();
    if (!ok) return false;
    if (!held) {
        char text[80];
        std::snprintf(text, sizeof text, "the condition did not hold after %g s of real time", realSeconds);
        return fail(text);
    }
    return true;
}

bool GameHarness::toWindow(CGPoint p, int* x, int* y) {
    if (!running_) return fail("the game is not running");
    UIWindow* w = app()->keyWindow();
    if (!w) return fail("the game has no window yet");
    CGSize size = w->bounds().size;
    // Written as a negation so NaN coordinates, which compare false, are refused too.
    if (!(p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height)) {
        char text[160];
        std::snprintf(text, sizeof text, "(%g, %g) is outside the window (%g x %g points)", p.x, p.y, size.width,
                      size.height);
        return fail(text);
    }
    // Headless the window's units are its points; with a window they may be scaled.
    int pw = 0, ph = 0;
    // Points map to pixels in proportion: with 320 points and 640 pixels, x 100.4 gives 200.8,
    // rounded to 201 and clamped to 0..639.
    app()->windowPixelSize(&pw, &ph);
    *x = std::clamp(int(std::lround(p.x * pw / size.width)), 0, std::max(pw - 1, 0));
    *y = std::clamp(int(std::lround(p.y * ph / size.height)), 0, std::max(ph - 1, 0));
    return true;
}

bool GameHarness::mouse(Uint32 type, CGPoint p) {
    int x = 0, y = 0;
    if (!toWindow(p, &x, &y)) return false;
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = x - int(std::lround(lastTouch_.x));
        e.motion.yrel = y - int(std::lround(lastTouch_.y));
        // Motion reports the left button as held, as in a drag.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
    }
    app()->sendEvent(e);
    // Remembered in points for the next motion event and for the touchUp in stop.
    lastTouch_ = p;
    return true;
}

bool GameHarness::touchDown(CGPoint p) {
    // One touch at a time: a second down without an up is refused.
    if (touching_) return fail("a touch is already down");
    if (!mouse(SDL_MOUSEBUTTONDOWN, p)) return false;
    touching_ = true;
    return true;
}

bool GameHarness::touchMove(CGPoint p) {
    if (!touching_) return fail("no touch is down");
    return mouse(SDL_MOUSEMOTION, p);
}

bool GameHarness::touchUp(CGPoint p) {
    if (!touching_) return fail("no touch is down");
    if (!mouse(SDL_MOUSEBUTTONUP, p)) return false;
    touching_ = false;
    return true;
}

// Down and up are a frame apart, so the game handles them in separate passes. && stops at the
// first failure, which can leave the touch down until stop lifts it.
bool GameHarness::tap(CGPoint p) { return touchDown(p) && step(1) && touchUp(p) && step(1); }

bool GameHarness::drag(CGPoint from, CGPoint to, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxScriptWaitSeconds)
        return fail("seconds must be between 0 and " + std::to_string(long(kMaxScriptWaitSeconds)));
    int x = 0, y = 0;
    if (!toWindow(to, &x, &y)) return false;  // refused before anything is sent
    if (!touchDown(from)) return false;
    // At least one move. With 4 moves the points lie 1/4, 1/2, 3/4 and all of the way along, the
    // last exactly on `to`, each one frame after the previous.
    long moves = std::max(1L, long(std::lround(seconds * kFramesPerSecond)));
    for (long i = 1; i <= moves; ++i) {
        float k = float(i) / float(moves);
        CGPoint p = CGPointMake(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k);
        if (!step(1) || !touchMove(p)) return false;
    }
    // The touch goes up at the end point, in the frame after the last move.
    return touchUp(to) && step(1);
}

bool GameHarness::key(const std::string& name) {
    if (!running_) return fail("the game is not running");
    int code = 0, scan = 0;
    if (!scriptKeyCode(name, &code, &scan)) return fail("unknown key \"" + name + "\" (return, backspace or escape)");
    // A key press is a down and an up event sent together, followed by one step so the game
    // handles both.
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_Scancode(scan);
        app()->sendEvent(e);
    }
    return step(1);
}

bool GameHarness::type(const std::string& text) {
    if (!running_) return fail("the game is not running");
    if (!isValidUtf8(text)) return fail("the text to type is not UTF-8");
    // SDL carries text in pieces of at most 31 bytes, never splitting a character.
    constexpr size_t kPiece = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    size_t i = 0;
    while (i < text.size()) {
        size_t n = 0;
        while (i + n < text.size()) {
            size_t len = sequenceLength(static_cast<unsigned char>(text[i + n]));
            // A character that would cross the limit starts the next piece: after 30 ASCII bytes,
            // a 3-byte character does not fit and goes into the next piece.
            if (n + len > kPiece) break;
            n += len;
        }
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, text.data() + i, n);
        e.text.text[n] = '\0';
        app()->sendEvent(e);
        i += n;
    }
    // Every piece is sent before the single frame runs.
    return step(1);
}

void GameHarness::sendEvent(const SDL_Event& event) {
    if (running_) app()->sendEvent(event);
}

int GameHarness::visibleAlertCount() const { return int(UIAlertView::visibleAlerts().size()); }

std::string GameHarness::newestAlertTitle() const {
    const std::vector<UIAlertView*>& alerts = UIAlertView::visibleAlerts();
    // The newest alert is the last one in the list.
    return alerts.empty() ? std::string() : alerts.back()->title();
}

bool GameHarness::answerAlert(int buttonIndex) {
    if (!running_) return fail("the game is not running");
    const std::vector<UIAlertView*>& alerts = UIAlertView::visibleAlerts();
    if (alerts.empty()) return fail("no alert is showing");
    UIAlertView* alert = alerts.back();
    if (buttonIndex < 0 || buttonIndex >= alert->numberOfButtons())
        return fail("the alert has no button " + std::to_string(buttonIndex) + " (it has " +
                    std::to_string(alert->numberOfButtons()) + ")");
    bool clicked = false;
    {
        NSAutoreleasePool pool;
        // Kept alive through the click because handling the button may drop the last reference
        // elsewhere; the pool drains what the click autoreleased before the game steps.
        alert->retain();  // its delegate may let go of it
        clicked = alert->clickButtonAtIndex(buttonIndex);
        alert->release();
    }
    if (!clicked) return fail("the alert did not take button " + std::to_string(buttonIndex));
    return step(1);
}

bool GameHarness::capturePixels(CapturedFrame* frame) {
    if (!running_) return fail("the game is not running");
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    GLDisplay& display = GLDisplay::shared();
    // The display still knows the last frame of an earlier run.
    if (display.framesPresented() == presentedAtStart_) return fail("no frame has been drawn yet");
    bool ok = display.readLastFrame(rgba, &w, &h);
    if (!ok) {
        // The frame is read on the context that drew it.
        CCDirector* director = CCDirector::existingDirector();
        // The retry makes the director's view context current, and only if there is a director
        // with a view.
        if (director && director->openGLView() && EAGLContext::setCurrentContext(director->openGLView()->context()))
            ok = display.readLastFrame(rgba, &w, &h);
    }
    if (!ok) return fail("no frame has been drawn yet");
    frame->width = w;
    frame->height = h;
    frame->rgba.resize(rgba.size());
    // GL returns the bottom row first, so source row h-1-y is copied to row y to give a top-down
    // frame.
    size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&frame->rgba[size_t(y) * row], &rgba[size_t(h - 1 - y) * row], row);
    return true;
}

bool GameHarness::captureFrame(const std::string& pngPath) {
    CapturedFrame frame;
    if (!capturePixels(&frame)) return false;
    std::string why;
    if (!ns::writePNG(pngPath, frame.width, frame.height, frame.rgba.data(), false, &why))
        return fail("cannot write " + pngPath + ": " + why);
    return true;
}

bool GameHarness::captureFrame(const std::string& pngPath, CGPoint origin, CGSize size) {
    CapturedFrame frame;
    if (!capturePixels(&frame)) return false;
    const CGSize window = windowSize();
    if (window.width <= 0 || window.height <= 0) return fail("the game has no window yet");
    if (!(origin.x >= 0 && origin.y >= 0 && size.width > 0 && size.height > 0 &&
          origin.x + size.width <= window.width && origin.y + size.height <= window.height))
        return fail("the rectangle is not inside the window");
    // The frame may hold more pixels than the window has points.
    const double sx = frame.width / double(window.width), sy = frame.height / double(window.height);
    const int x0 = int(std::lround(origin.x * sx)), y0 = int(std::lround(origin.y * sy));
    // Clamped so rounding never reads past the frame's right or bottom edge, and at least one
    // pixel is kept.
    const int w = std::clamp(int(std::lround(size.width * sx)), 1, frame.width - x0);
    const int h = std::clamp(int(std::lround(size.height * sy)), 1, frame.height - y0);
    std::vector<uint8_t> part(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(&part[size_t(y) * w * 4], frame.pixel(x0, y0 + y), size_t(w) * 4);
    std::string why;
    if (!ns::writePNG(pngPath, w, h, part.data(), false, &why)) return fail("cannot write " + pngPath + ": " + why);
    return true;
}

bool GameHarness::changeScene(const std::string& key) {
    if (!running_) return fail("the game is not running");
    GameHandler* root = GameHandler::existingInstance();
    SceneManager* scenes = root ? root->sceneManager() : nullptr;
    if (!scenes) return fail("the game has no scene manager yet");
    CCScene* target = scenes->sceneForKey(key);
    if (!target) return fail("no scene is registered as \"" + key + "\"");
    // A scene cannot replace itself (the director refuses it).
    CCDirector* director = CCDirector::existingDirector();
    // A match with either the manager's current key or the director's running scene counts as
    // already being there.
    if (scenes->currentScene() == key || (director && director->runningScene() == target))
        return fail("the scene is \"" + key + "\" already");
    scenes->changeSceneWithKey(key);
    // One step so the change request is handled before the call returns.
    return step(1);
}

std::string GameHarness::currentSceneKey() const {
    GameHandler* root = GameHandler::existingInstance();
    SceneManager* scenes = root ? root->sceneManager() : nullptr;
    return scenes ? scenes->currentScene() : std::string();
}

bool GameHarness::resolveOutputPath(const std::string& outDir, const std::string& relative, std::string* path) {
    std::string why;
    if (!isSafeOutputPath(relative, &why)) return fail(why);
    std::error_code ec;
    // An empty output folder means the current folder.
    fs::path base = fs::weakly_canonical(outDir.empty() ? fs::path(".") : fs::path(outDir), ec);
    if (ec) return fail("cannot use the output folder " + outDir + ": " + ec.message());
    // Links already in the folder are followed before anything is made, so none leads out of it.
    fs::path target = fs::weakly_canonical(base / relative, ec);
    if (ec) return fail("cannot resolve " + (base / relative).string() + ": " + ec.message());
    // The target must begin with every component of the base and have at least one more, so "../x"
    // and the base itself are refused.
    auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (b != base.end() || t == target.end()) return fail("\"" + relative + "\" leaves the output folder");
    // Missing parent folders of the target are made here.
    why = usableFolder(target.parent_path().string());
    if (!why.empty()) return fail("cannot make the folder " + target.parent_path().string() + ": " + why);
    *path = target.string();
    return true;
}

bool GameHarness::runCommand(const ScriptCommand& c, const std::string& outDir) {
    switch (c.op) {
        case ScriptOp::Wait: return wait(c.seconds);
        case ScriptOp::Frames: return step(c.count);
        case ScriptOp::Tap: return tap(c.from);
        case ScriptOp::Drag: return drag(c.from, c.to, c.seconds);
        case ScriptOp::Alert: return answerAlert(int(c.count));
        case ScriptOp::ExpectAlert: {
            const std::vector<UIAlertView*>& alerts = UIAlertView::visibleAlerts();
            if (alerts.empty()) return fail("no alert is showing, not \"" + c.text + "\"");
            if (alerts.back()->title() != c.text)
                return fail("the alert is \"" + alerts.back()->title() + "\", not \"" + c.text + "\"");
            return true;
        }
        case ScriptOp::Key: return key(c.text);
        case ScriptOp::Type: return type(c.text);
        case ScriptOp::Shot: {
            std::string path;
            if (!resolveOutputPath(outDir, c.text, &path)) return false;
            // The region's width and height are carried in c.to.
            return c.region ? captureFrame(path, c.from, CGSizeMake(c.to.x, c.to.y)) : captureFrame(path);
        }
        case ScriptOp::ExpectScene: {
            std::string scene = currentSceneKey();
            if (scene != c.text) return fail("the scene is \"" + scene + "\", not \"" + c.text + "\"");
            return true;
        }
        case ScriptOp::AwaitAlert:
        case ScriptOp::AwaitScene: {
            const bool alert = c.op == ScriptOp::AwaitAlert;
            auto now = [&] { return alert ? newestAlertTitle() : currentSceneKey(); };
            // awaitSeconds is a limit in real time, not in game time.
            if (waitUntil([&] { return now() == c.text; }, options_.awaitSeconds)) return true;
            // A game that has stopped or is quitting keeps the error that waitUntil or step
            // already set.
            if (!running_ || app()->isTerminating()) return false;
            const std::string shown = now();
            const std::string what = alert ? (shown.empty() ? "no alert is showing" : "the alert is \"" + shown + "\"")
                                           : "the scene is \"" + shown + "\"";
            char after[64];
            std::snprintf(after, sizeof after, ", after %g s of real time", options_.awaitSeconds);
            return fail(what + ", not \"" + c.text + "\"" + after);
        }
        case ScriptOp::Scene: return changeScene(c.text);
        case ScriptOp::Restart: return restart();
    }
    return fail("unknown command");
}

bool GameHarness::runCommands(const std::vector<ScriptCommand>& commands, const std::string& outDir,
                              ScriptError* error) {
    ScriptError none;
    // When the caller passes no error holder, errors go to a local one, so the body never checks
    // for null.
    if (!error) error = &none;
    if (!running_) {
        *error = {0, "the game is not running"};
        return false;
    }
    bool shots = std::any_of(commands.begin(), commands.end(),
                             [](const ScriptCommand& c) { return c.op == ScriptOp::Shot; });
    // An empty outDir is not checked here; resolveOutputPath later takes it as the current folder.
    if (shots && !outDir.empty()) {
        std::string why = usableFolder(outDir);
        if (!why.empty()) {
            *error = {0, "cannot use the output folder " + outDir + ": " + why};
            return false;
        }
    }
    for (const ScriptCommand& c : commands) {
        if (!runCommand(c, outDir)) {
            *error = {c.line, lastError_};
            return false;
        }
    }
    return true;
}

bool GameHarness::runScript(const std::string& text, const std::string& outDir, ScriptError* error) {
    std::vector<ScriptCommand> commands;
    ScriptError parseError;
    if (!parseScript(text, &commands, &parseError)) {
        // A parse error is also kept in lastError_, the same as an error during the run.
        lastError_ = parseError.message;
        if (error) *error = parseError;
        return false;
    }
    return runCommands(commands, outDir, error);
}

int GameHarness::runCommandLine(const LaunchOptions& options) {
    // Every path the user names is checked where it is used; this only keeps a
    // path error that slipped through from aborting the process.
    try {
        // Other errors come back through error codes and are handled inside; only a thrown
        // filesystem_error reaches here, and it ends with status 1.
        return runCommandLineChecked(options);
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "cookie: %s: %s\n", e.path1().c_str(), e.code().message().c_str());
        return 1;
    }
}

int GameHarness::runCommandLineChecked(const LaunchOptions& options) {
    const std::string& file = options.script;
    std::error_code ec;
    std::string why;
    // Tells apart a failed query of the path, a path that is not a regular file, and a missing
    // one, for the message.
    if (!fs::is_regular_file(file, ec)) why = ec ? ec.message() : fs::exists(file, ec) ? "not a file" : "no such file";
    std::ifstream in;
    if (why.empty()) {
        // errno is cleared first so that a value left from earlier does not give the wrong reason.
        errno = 0;
        in.open(file, std::ios::binary);
        if (!in) why = errno ? std::strerror(errno) : "cannot open it";
    }
    if (!why.empty()) {
        std::fprintf(stderr, "cookie: cannot read the script %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto report = [&](const ScriptError& e) {
        // Errors with a script line print as file:line: message.
        if (e.line > 0) std::fprintf(stderr, "cookie: %s:%d: %s\n", file.c_str(), e.line, e.message.c_str());
        else std::fprintf(stderr, "cookie: %s: %s\n", file.c_str(), e.message.c_str());
    };
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!parseScript(text.str(), &commands, &error)) {
        report(error);
        return 1;
    }

    // The output folder is checked before the game starts, so its error stands alone.
    bool shots = std::any_of(commands.begin(), commands.end(),
                             [](const ScriptCommand& c) { return c.op == ScriptOp::Shot; });
    if (shots) {
        // With no output folder given, shots go to the current folder, which is what is checked
        // here.
        std::string out = options.out.empty() ? "." : options.out;
        std::string why = usableFolder(out);
        if (!why.empty()) {
            std::fprintf(stderr, "cookie: cannot use the output folder %s: %s\n", out.c_str(), why.c_str());
            return 1;
        }
    }

    HarnessOptions o;
    o.headless = options.headless;
    o.stats = options.stats;
    o.screenshot = options.screenshot;
    o.commandLine = true;
    // A replay starts from a fresh home unless the environment names one.
    if (const char* home = std::getenv("ZC_APP_HOME"); home && *home) o.home = home;
    GameHarness game;
    if (!game.start(o)) {
        std::fprintf(stderr, "cookie: %s\n", game.lastError().c_str());
        return 1;
    }
    // The raw option is passed on, empty or not; an empty one becomes the current folder in
    // resolveOutputPath, matching the check above.
    bool ok = game.runCommands(commands, options.out, &error);
    if (!ok) report(error);
    int status = game.stop();
    // A script failure gives 1 even when the game then ends cleanly; otherwise the game's own
    // status is returned.
    return ok ? status : 1;
}

}  // namespace harness
