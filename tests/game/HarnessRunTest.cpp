// The whole game under the harness: launched headless on each device profile,
// run frame by frame, frames captured at the window's pixel size, started
// again in the same process, touches and keys delivered, scripts failing at
// the line that went wrong and pictures kept inside the output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "TempDir.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "foundation/NSUserDefaults.h"
#include "harness/GameHarness.h"
#include "image/ImageDecoder.h"
#include "shell/GameHandler.h"
#include "ui/UIAlertView.h"

namespace fs = std::filesystem;

namespace {

// Sees every touch first and lets it through to the game.
class TouchProbe : public NSObject,
                   public CCTargetedTouchDelegate,
                   public CCTouchMovedDelegate,
                   public CCTouchEndedDelegate,
                   public CCTouchCancelledDelegate {
public:
    // One recorded touch: its phase letter (b, m, e or c for began, moved, ended, cancelled) and
    // its place in GL points.
    struct Seen {
        char phase;
        CGPoint gl;
    };
    bool ccTouchBegan(UITouch* t, UIEvent*) override { return record('b', t); }
    void ccTouchMoved(UITouch* t, UIEvent*) override { record('m', t); }
    void ccTouchEnded(UITouch* t, UIEvent*) override { record('e', t); }
    void ccTouchCancelled(UITouch* t, UIEvent*) override { record('c', t); }
    // Returning true from ccTouchBegan claims the touch, which the dispatcher needs before it
    // sends that touch's moves and end to this delegate.
    bool record(char phase, UITouch* t) {
        CCDirector* d = CCDirector::sharedDirector();
        // The view location has a top-left origin; convertToGL flips it, so the expectations in
        // the touch test are written in GL points.
        seen.push_back({phase, d->convertToGL(t->locationInView(d->openGLView()))});
        return true;
    }
    std::vector<Seen> seen;
};

// Keeps the buttons pressed on alerts.
struct AlertProbe : UIAlertViewDelegate {
    // Each click is kept as "title:index", so one list shows which alert got which button, and in
    // what order.
    void alertViewClickedButtonAtIndex(UIAlertView* alert, int index) override {
        clicks.push_back(alert->title() + ":" + std::to_string(index));
    }
    std::vector<std::string> clicks;
};

// A first responder that keeps what the keyboard sends.
class TextProbe : public UIView {
public:
    explicit TextProbe(const CGRect& frame) : UIView(frame) {}
    // Without this the becomeFirstResponder call in the keys test would fail and no text would
    // arrive.
    bool canBecomeFirstResponder() const override { return true; }
    // Only insertText and deleteBackward write to the log, so the return key has to arrive here as
    // a newline for the keys test to pass.
    void insertText(const std::string& text) override { log += text; }
    void deleteBackward() override { log += "<bs>"; }
    std::string log;
};

}  // namespace

// Each test gets its own harness and temporary output folder; TearDown stops the game even when an
// assertion ended the test early.
class HarnessRun : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setBundlePath(generatedBundle());
        // Kept to check that each run's home differs from it and that stopping the game puts it
        // back.
        homeBefore = ns::appHomePath();
    }
    void TearDown() override {
        game.stop();
        ns::setBundlePath("");
    }

    // A red layer over the top left quarter of the running scene.
    void addMarker() {
        CCDirector* d = CCDirector::sharedDirector();
        ASSERT_NE(d->runningScene(), nullptr);
        CGSize win = d->winSize();
        // Half the window's width and half its height, in points.
        CCLayerColor* marker = CCLayerColor::layerWithColor(ccc4(255, 0, 0, 255), win.width / 2, win.height / 2);
        // GL points put the origin at bottom left, so a layer starting at y = height / 2 covers
        // the upper half; with half the width it is the top-left quarter.
        marker->setPosition(CGPointMake(0, win.height / 2));
        // The highest z order draws it above everything else in the scene.
        d->runningScene()->addChild(marker, INT_MAX);
    }

    harness::GameHarness game;
    TempDir temp{"zc-harness-out"};
    // Initialised from temp, which is declared first and so already exists when this runs.
    fs::path out = temp.path();
    std::string homeBefore;
};

TEST_F(HarnessRun, LaunchesWaitsAndCapturesAFrameOnEachDevice) {
    struct Case {
        const char* device;
        CGSize points;
        int width, height;
    };
    // phone-hd has the phone's 320 x 480 points but twice the pixels each way, so its captures are
    // 640 x 960.
    const Case cases[] = {
        {"phone", {320, 480}, 320, 480},
        {"phone-hd", {320, 480}, 640, 960},
        {"tablet", {768, 1024}, 768, 1024},
    };
    // Each stop must restore this profile, as the end of every case checks.
    const std::string profileBefore = DeviceProfile::current().name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(game.start(c.device)) << game.lastError();
        std::string home = game.homePath();
        EXPECT_EQ(ns::appHomePath(), home);
        EXPECT_NE(home, homeBefore) << "a fresh temporary home";
        EXPECT_EQ(DeviceProfile::current().name, c.device);

        ASSERT_TRUE(game.wait(1.0)) << game.lastError();
        // One second of game time comes to exactly 60 frames.
        EXPECT_EQ(game.frameCount(), 60);
        EXPECT_EQ(game.windowSize(), c.points);
        EXPECT_EQ(game.currentSceneKey(), "LoadingScene");

        const std::string png = (out / (std::string(c.device) + ".png")).string();
        ASSERT_TRUE(game.captureFrame(png)) << game.lastError();
        CGImage image;
        std::string error;
        ASSERT_TRUE(ns::decodeImageFile(png, image, &error)) << error;
        EXPECT_EQ(int(image.width), c.width);
        EXPECT_EQ(int(image.height), c.height);
        ASSERT_TRUE(image.isComplete());
        // Each pixel is read as one 32-bit word; any word differing from the first shows the
        // picture is not a single flat colour.
        const uint32_t* px = reinterpret_cast<const uint32_t*>(image.pixels.data());
        EXPECT_TRUE(std::any_of(px, px + image.width * image.height, [&](uint32_t p) { return p != px[0]; }))
            << "the loading scene shows something";

        // What the game draws is what is captured, the top row first.
        addMarker();
        // One frame draws the marker before the pixels are read back.
        ASSERT_TRUE(game.step(1));
        harness::CapturedFrame frame;
        ASSERT_TRUE(game.capturePixels(&frame)) << game.lastError();
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        // Two pixels in from the corner, inside the red quarter; finding red here proves the first
        // row of the capture is the window's top.
        const uint8_t* topLeft = frame.pixel(2, 2);
        EXPECT_EQ(topLeft[0], 255);
        EXPECT_EQ(topLeft[1], 0);
        EXPECT_EQ(topLeft[2], 0);
        const uint8_t* bottomRight = frame.pixel(c.width - 3, c.height - 3);
        // The opposite corner lies outside the marker, so it must not be pure red.
        EXPECT_FALSE(bottomRight[0] == 255 && bottomRight[1] == 0 && bottomRight[2] == 0);

        // Stopping returns 0 here and also removes the temporary home, restores the home path and
        // profile, and tears down the director, the game root and the key window, as checked
        // below.
        EXPECT_EQ(game.stop(), 0);
        EXPECT_FALSE(fs::exists(home)) << "the temporary home goes with the run";
        EXPECT_EQ(ns::appHomePath(), homeBefore);
        EXPECT_EQ(DeviceProfile::current().name, profileBefore);
        EXPECT_EQ(CCDirector::existingDirector(), nullptr);
        EXPECT_EQ(GameHandler::existingInstance(), nullptr);
        EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), nullptr);
    }
}

TEST_F(HarnessRun, StartsAgainOnTheSameHomeWithWhatTheLastRunSaved) {
    const std::string home = (out / "home").string();
    // A home given by the caller, inside the output folder, so the next start can reuse it.
    ASSERT_TRUE(game.start("phone", home)) << game.lastError();
    ASSERT_TRUE(game.step(3));
    // Written during this run and read back after restarting on the same home below.
    NSUserDefaults::standardUserDefaults().setInteger(41, "harnessProbe");
    // A second start while one game runs is refused with the message below; the running game is
    // then stopped as usual.
    EXPECT_FALSE(game.start("phone")) << "one game at a time";
    EXPECT_EQ(game.lastError(), "the game is already running");
    game.stop();
    EXPECT_TRUE(fs::exists(home)) << "a home given by the caller stays";

    // Another device on the same home: the stored value comes back while the window takes the
    // tablet's size.
    ASSERT_TRUE(game.start("tablet", home)) << game.lastError();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("harnessProbe"), 41);
    ASSERT_TRUE(game.step(2));
    // Two steps give 2, not 5, so the count restarts with each start.
    EXPECT_EQ(game.frameCount(), 2) << "frames count from the new start";
    EXPECT_EQ(CCDirector::sharedDirector()->winSizeInPixels(), CGSizeMake(768, 1024));
    game.stop();

    // No home given means a fresh temporary one, where the key is missing and reads as 0.
    ASSERT_TRUE(game.start("phone")) << game.lastError();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("harnessProbe"), 0) << "a fresh home";
    game.stop();

    // An unknown device is refused with the known names listed, and no game is left running.
    EXPECT_FALSE(game.start("watch"));
    EXPECT_EQ(game.lastError(), "unknown device \"watch\" (phone, phone-hd or tablet)");
    EXPECT_FALSE(game.isRunning());
}

TEST_F(HarnessRun, ScriptedTouchesReachTheEnginesTouchDispatcher) {
    ASSERT_TRUE(game.start("phone-hd")) << game.lastError();
    ASSERT_TRUE(game.wait(0.5));
    auto* probe = new TouchProbe();
    // INT_MIN puts the probe ahead of every other targeted delegate, and false lets each touch go
    // on to the game instead of being swallowed.
    CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(probe, INT_MIN, false);

    harness::ScriptError error;
    // At 60 frames a second the 0.25 s drag spans 15 frames, one move per frame.
    ASSERT_TRUE(game.runScript("tap 100 150\n"
                               "drag 40 60 250 420 0.25  # 15 frames\n",
                               out.string(), &error))
        << error.describe();
    // Removed before the list is read, so no later touch can be appended.
    CCTouchDispatcher::sharedDispatcher()->removeDelegate(probe);

    const std::vector<TouchProbe::Seen>& seen = probe->seen;
    // The tap gives began and ended; the drag gives began, 15 moves and ended: 2 + 1 + 15 + 1 =
    // 19.
    ASSERT_EQ(seen.size(), 2u + 1 + 15 + 1);
    // Window points, origin top left, become GL points, origin bottom left.
    EXPECT_EQ(seen[0].phase, 'b');
    // phone-hd is 320 x 480 points, so window y 150 becomes GL y 480 - 150 = 330.
    EXPECT_EQ(seen[0].gl, CGPointMake(100, 480 - 150));
    EXPECT_EQ(seen[1].phase, 'e');
    EXPECT_EQ(seen[1].gl, CGPointMake(100, 480 - 150));
    EXPECT_EQ(seen[2].phase, 'b');
    EXPECT_EQ(seen[2].gl, CGPointMake(40, 480 - 60));
    for (size_t i = 3; i < 18; ++i) EXPECT_EQ(seen[i].phase, 'm') << i;
    // seen[10] is the 8th of the 15 moves: x = 40 + 210 * 8 / 15 = 152 and window y = 60 + 360 * 8
    // / 15 = 252, so GL y = 228; both integer divisions are exact here.
    EXPECT_EQ(seen[10].gl, CGPointMake(40 + 210 * 8 / 15, 480 - (60 + 360 * 8 / 15)));
    // The last move lands exactly on the drag's end point, before the end phase repeats it.
    EXPECT_EQ(seen[17].gl, CGPointMake(250, 480 - 420));
    EXPECT_EQ(seen[18].phase, 'e');
    EXPECT_EQ(seen[18].gl, CGPointMake(250, 480 - 420));
    // The probe was made with new and is released, not deleted.
    probe->release();
}

TEST_F(HarnessRun, KeysAndTextReachTheFirstResponder) {
    ASSERT_TRUE(game.start("phone")) << game.lastError();
    ASSERT_TRUE(game.step(1));
    auto* field = new TextProbe(CGRectMake(10, 10, 200, 30));
    UIApplication::sharedApplication()->keyWindow()->addSubview(field);
    // Keys and text go to the first responder, so the probe must take that role before the script
    // runs.
    ASSERT_TRUE(field->becomeFirstResponder());

    harness::ScriptError error;
    // Longer than one SDL text event holds, with characters of several bytes.
    const std::string longText = "Grüße aus der Bäckerei, 饼干 und Kekse für alle";
    ASSERT_TRUE(game.runScript("type " + longText + "\nkey backspace\nkey return\n", out.string(), &error))
        << error.describe();
    // The typed text arrives whole, backspace as <bs>, and return as a newline through insertText.
    EXPECT_EQ(field->log, longText + "<bs>\n");

    field->resignFirstResponder();
    field->removeFromSuperview();
    // Resigned and removed first, so the window holds no pointer to the released view.
    field->release();
}

TEST_F(HarnessRun, ScriptErrorsNameTheirLineAndStopTheScript) {
    fs::create_directories(out / "elsewhere");
    fs::path shots = out / "shots";
    fs::create_directories(shots);
    // The link points out of the shots folder, so a shot through it must be refused though its
    // name alone looks harmless.
    fs::create_symlink(out / "elsewhere", shots / "link");
    struct Case {
        std::string script;
        int line;
        std::string message;
        long frames;  // run before the error
    };
    // The whole script is parsed before it runs: a badly formed line fails with 0 frames run even
    // after a frames line, while errors found only when a line runs, such as a point outside the
    // window or a path through the link, come after the earlier lines ran.
    const Case cases[] = {
        {"frames 2\ntap 320 10\nframes 5\n", 2, "(320, 10) is outside the window (320 x 480 points)", 2},
        {"drag 10 10 10 481 0.1\n", 1, "(10, 481) is outside the window (320 x 480 points)", 0},
        {"alert 0\n", 1, "no alert is showing", 0},
        {"frames 1\nexpect-alert Congratulations!\n", 2, "no alert is showing, not \"Congratulations!\"", 1},
        {"frames 1\nexpect-scene LoadingScene\nexpect-scene MainMenuScene\n", 3,
         "the scene is \"LoadingScene\", not \"MainMenuScene\"", 1},
        {"frames 1\nshot link/escape.png\n", 2, "\"link/escape.png\" leaves the output folder", 1},
        {"frames 3\nwait x\n", 2, "\"x\" is not a number", 0},
        {"shot ../x.png\n", 1, "\"../x.png\" leaves the output folder", 0},
        {"frames 1\nscene NoSuchScene\n", 2, "no scene is registered as \"NoSuchScene\"", 1},
        {"frames 1\nscene LoadingScene\n", 2, "the scene is \"LoadingScene\" already", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(game.start("phone")) << game.lastError();
        harness::ScriptError error;
        // Each case starts a fresh game, so frame counts begin at zero and the scene is the
        // loading scene.
        EXPECT_FALSE(game.runScript(c.script, shots.string(), &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.message, c.message);
        // Only the frames of lines before the failing one are counted, which shows the script
        // stopped at that line.
        EXPECT_EQ(game.frameCount(), c.frames);
        game.stop();
    }
    // Nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(out / "elsewhere"));
}

TEST_F(HarnessRun, AwaitLetsWorkElsewhereEndBeforeGameTimePasses) {
    ASSERT_TRUE(game.start("phone")) << game.lastError();
    ASSERT_TRUE(game.step(1));
    std::vector<std::string> shown;
    auto show = [&shown](const std::string& title) {
        shown.push_back(title);
        UIAlertView::alertWithTitle(title, "", nullptr, "Ok", {})->show();
    };
    // A game timer a few frames away must not beat the worker's outcome,
    // however long the worker takes: here it has many megabytes to add up,
    // far longer than a few undrawn frames.
    NSTimer::scheduledTimerWithTimeInterval(5.0 / 60, false, [&](NSTimer*) { show("Too late"); });
    // The gate holds the worker until the wait begins, so its work cannot be done before waitUntil
    // is called.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    DispatchQueue* queue = dispatch_queue_create("harness-await-test");
    queue->async([opened, &show] {
        opened.wait();
        // 64 MiB of ones: the sum equals the size only if every byte was added.
        std::vector<uint8_t> bytes(64u << 20, 1);
        uint64_t sum = 0;
        for (uint8_t b : bytes) sum += b;
        const bool right = sum == bytes.size();
        // The alert is shown from the main thread, not from the worker.
        ns::performBlockOnMainThread([&show, right] { show(right ? "Done" : "Miscounted"); }, false);
    });
    bool released = false;
    // Returns once the condition holds; the check of shown below proves the five-frame timer had
    // not fired by then.
    ASSERT_TRUE(game.waitUntil([&] {
        if (!released) gate.set_value();  // the worker starts only as the wait begins
        released = true;
        return game.newestAlertTitle() == "Done";
    })) << game.lastError();
    // Only the worker's alert has shown; the timer has not fired yet.
    EXPECT_EQ(shown, std::vector<std::string>{"Done"});

    harness::ScriptError error;
    // Running the script lets game time pass, so the timer fires; alert 0 dismisses that newest
    // alert, leaving Done showing for the last line.
    ASSERT_TRUE(game.runScript("await-alert Too late\nalert 0\nawait-alert Done\n", out.string(), &error))
        << error.describe();
    EXPECT_EQ(shown, (std::vector<std::string>{"Done", "Too late"}));
    // Released only after its work has reached the main thread.
    dispatch_release(queue);
}

TEST_F(HarnessRun, AwaitFailsAtItsLineOnceTheRealTimeLimitPasses) {
    struct Case {
        std::string script, message;
    };
    const Case cases[] = {
        {"frames 1\nawait-alert Congratulations!\n",
         "no alert is showing, not \"Congratulations!\", after 0 s of real time"},
        {"frames 1\nawait-scene NoSuchScene\n",
         "the scene is \"LoadingScene\", not \"NoSuchScene\", after 0 s of real time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        harness::HarnessOptions o;
        o.device = "phone";
        o.awaitSeconds = 0;  // the condition is asked once, no frame passes
        ASSERT_TRUE(game.start(o)) << game.lastError();
        harness::ScriptError error;
        EXPECT_FALSE(game.runScript(c.script, out.string(), &error));
        // The error is given at the await line, with the real time waited in its message.
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.message, c.message);
        game.stop();
    }
}

TEST_F(HarnessRun, ShotsAreWrittenInsideTheOutputFolder) {
    ASSERT_TRUE(game.start("phone")) << game.lastError();
    harness::ScriptError error;
    // Before any frame is drawn there is nothing to save, so this shot fails.
    EXPECT_FALSE(game.runScript("shot early.png\n", out.string(), &error));
    EXPECT_EQ(error.message, "no frame has been drawn yet");

    // Neither folder exists yet; the decodes below show that shots create the folders they need,
    // menu/ among them.
    const fs::path shots = out / "new" / "folder";
    ASSERT_TRUE(game.runScript("# a look at the start\n"
                               "frames 2\n"
                               "shot first.png\n"
                               "wait 0.1\n"
                               "shot menu/second.png\n",
                               shots.string(), &error))
        << error.describe();
    for (const char* name : {"first.png", "menu/second.png"}) {
        CGImage image;
        ASSERT_TRUE(ns::decodeImageFile((shots / name).string(), image)) << name;
        EXPECT_EQ(image.width, 320u);
        EXPECT_EQ(image.height, 480u);
    }
    // frames 2 plus wait 0.1 at 60 frames a second (6 frames) gives 8; the failed first script
    // drew none.
    EXPECT_EQ(game.frameCount(), 8);
}

TEST_F(HarnessRun, AlertsAreAnsweredNewestFirstByIndexOrByTap) {
    ASSERT_TRUE(game.start("phone")) << game.lastError();
    ASSERT_TRUE(game.step(1));
    AlertProbe probe;
    // Each alert's buttons start with the cancel title at index 0, then the others in order.
    UIAlertView::alertWithTitle("older", "", &probe, "Cancel", {"OK"})->show();
    UIAlertView::alertWithTitle("newer", "", &probe, "No", {"Yes", "Later"})->show();
    EXPECT_EQ(game.visibleAlertCount(), 2);

    harness::ScriptError error;
    // newer has three buttons, No, Yes and Later, at 0 to 2, so index 3 is refused and the message
    // gives the count.
    EXPECT_FALSE(game.runScript("alert 3\n", out.string(), &error));
    EXPECT_EQ(error.message, "the alert has no button 3 (it has 3)");
    // The script answers the newest alert, so index 2 is newer's Later and older stays showing.
    ASSERT_TRUE(game.runScript("alert 2\n", out.string(), &error)) << error.describe();
    EXPECT_EQ(probe.clicks, std::vector<std::string>{"newer:2"});
    ASSERT_EQ(game.visibleAlertCount(), 1);

    // A tap on the button's place goes to the alert over the game.
    UIAlertView* older = UIAlertView::visibleAlerts().back();
    // OK is index 1 on older, after Cancel; the middle of its frame is the window point tapped.
    CGRect ok = older->buttonFrameAtIndex(1);
    ASSERT_TRUE(game.tap(CGPointMake(CGRectGetMidX(ok), CGRectGetMidY(ok)))) << game.lastError();
    EXPECT_EQ(probe.clicks, (std::vector<std::string>{"newer:2", "older:1"}));
    EXPECT_EQ(game.visibleAlertCount(), 0);

    // With no alert showing, answerAlert fails and sets lastError.
    EXPECT_FALSE(game.answerAlert(0));
    EXPECT_EQ(game.lastError(), "no alert is showing");

    // One left showing goes with the game.
    UIAlertView::alertWithTitle("left", "", &probe, "Cancel", {})->show();
    // Stopping removes an alert still showing.
    game.stop();
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}
