#pragma once
// Runs the whole game for tests and replays: headless by default, on a chosen
// device profile and application home, frame by frame on the application's
// fake clock, with touches, keys and text made up as SDL events, alerts
// answered and frames read back.
//
//   harness::GameHarness game;
//   ASSERT_TRUE(game.start("phone"));
//   game.wait(4.0);
//   game.tap(CGPointMake(160, 240));
//   game.captureFrame(dir + "/after-tap.png");
//   game.stop();
//
// One game runs at a time (the application and the engine are singletons);
// start and stop may be repeated in one process. Positions are in the key
// window's points, origin top left.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "foundation/CGGeometry.h"
#include "harness/HarnessScript.h"
#include "ui/UIApplication.h"

namespace harness {

// Every run starts the game's random stream from the same seed unless told otherwise.
inline constexpr uint32_t kHarnessRandomSeed = 20121214u;

struct HarnessOptions {
    std::string device;  // "phone", "phone-hd" or "tablet"; empty: as ZC_DEVICE says
    std::string home;    // application home; empty: a fresh temporary folder, removed at stop
    bool headless = true;
    int stats = 0;       // frame statistics, as --stats
    std::string screenshot;  // written at stop, as --screenshot
    uint32_t randomSeed = kHarnessRandomSeed;  // the game's random stream starts here
    // Headless, a wait draws only its last frame (nobody sees the others, and
    // drawing them is most of a replay's time); set to draw every frame, as the
    // frame-time benchmark does.
    bool drawEveryFrame = false;
    // A replay from the command line: every log line also goes to the home's
    // caches (kLogFileName), as in play, and so does the GL driver's shader cache.
    bool commandLine = false;
    // How long a script's await lets real time pass before it fails.
    double awaitSeconds = kAwaitRealSeconds;
};

// The log file of a run, in the caches folder.
inline constexpr const char* kLogFileName = "cookie.log";
// Points the GL driver's shader cache into `caches` unless the environment
// names a place for it: a run on a home of its own writes nothing outside it.
// Takes effect for a display opened afterwards.
void keepShaderCacheIn(const std::string& caches);

// A frame read back: RGBA, top row first.
struct CapturedFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

class GameHarness {
public:
    GameHarness();
    ~GameHarness();  // stops a running game
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Launches the game; false (see lastError) when it cannot. The first frame is not drawn yet.
    bool start(const std::string& device = "", const std::string& home = "");
    bool start(const HarnessOptions& options);
    // Terminates the game, resets the engine's and the game's singletons, and
    // puts the device profile and the home back. Answers the application's
    // exit status (non-zero when the screenshot asked for failed).
    int stop();
    // Ends the game as stop does and launches it again on the same home and
    // device: what the first run left on disk is all the second one finds.
    bool restart();
    bool isRunning() const { return running_; }
    const std::string& lastError() const { return lastError_; }
    // The application home of this run.
    const std::string& homePath() const { return home_; }
    // The key window's size in points (zero before it exists).
    CGSize windowSize() const;

    // --- time: one frame is one screen refresh, 1/60 s of clock time
    // False when the game quit before the frames had passed.
    bool step(long frames = 1);
    bool wait(double seconds);
    // Refreshes since start.
    long frameCount() const;
    // Lets the game run frame by frame, each frame waiting for work on other
    // threads as a wait does, until `holds` answers true; then draws a frame.
    // False when `realSeconds` of real time pass first (or the game quits).
    // For outcomes of real work: a download, a server's reply, a loading thread.
    bool waitUntil(const std::function<bool()>& holds, double realSeconds = kAwaitRealSeconds);

    // --- input (each answers false with lastError when refused)
    // Down, a frame, up, a frame.
    bool tap(CGPoint p);
    // Down, then one move per frame along the line for `seconds` (at least one
    // move), up at the end point and a frame.
    bool drag(CGPoint from, CGPoint to, double seconds);
    // The single finger's phases, without frames in between.
    bool touchDown(CGPoint p);
    bool touchMove(CGPoint p);
    bool touchUp(CGPoint p);
    // "return", "backspace" or "escape": pressed and released, then a frame.
    bool key(const std::string& name);
    // The text as typed (UTF-8), then a frame.
    bool type(const std::string& text);
    // Anything else, straight to the application.
    void sendEvent(const SDL_Event& event);

    // --- alerts
    int visibleAlertCount() const;
    // The newest visible alert's title ("" when none shows).
    std::string newestAlertTitle() const;
    // Presses the button of the newest visible alert, then a frame.
    bool answerAlert(int buttonIndex);

    // --- frames
    // The last presented frame (views over the GL frame included).
    bool capturePixels(CapturedFrame* frame);
    bool captureFrame(const std::string& pngPath);
    // The rectangle of the last frame at `origin` of `size` (points, origin top left).
    bool captureFrame(const std::string& pngPath, CGPoint origin, CGSize size);

    // --- the game
    // The scene manager's current scene key ("" before there is one).
    std::string currentSceneKey() const;
    // Changes to the scene registered under the key, as the scene's buttons
    // do (with the transition the settings ask for), then a frame.
    bool changeScene(const std::string& key);

    // --- scripts (see HarnessScript.h); pictures go under `outDir`
    bool runScript(const std::string& text, const std::string& outDir, ScriptError* error = nullptr);
    bool runCommands(const std::vector<ScriptCommand>& commands, const std::string& outDir,
                     ScriptError* error = nullptr);

    // `./play --script FILE [--out DIR]`: launches, replays, stops. Answers the exit status;
    // errors go to stderr with the script's name and line.
    static int runCommandLine(const LaunchOptions& options);

private:
    static int runCommandLineChecked(const LaunchOptions& options);
    bool fail(const std::string& message);
    bool toWindow(CGPoint p, int* x, int* y);
    bool mouse(Uint32 type, CGPoint p);
    bool runCommand(const ScriptCommand& c, const std::string& outDir);
    bool resolveOutputPath(const std::string& outDir, const std::string& relative, std::string* path);
    void teardown();
    static void resetSingletons();

    std::unique_ptr<UIApplicationDelegate> delegate_;
    HarnessOptions options_;
    std::optional<DeviceProfile> savedProfile_;
    std::string home_;
    std::string savedHome_;
    bool ownsHome_ = false;
    bool running_ = false;
    bool touching_ = false;
    long presentedAtStart_ = 0;
    CGPoint lastTouch_{};
    std::string lastError_;
};

}  // namespace harness
