// bench_playthrough: the making-and-eating play-through replayed headless on
// each device profile, timing every frame on the wall clock.
//
//   bench_playthrough [--runs N] [--top N] [--box N] [--by-cpu] [--csv FILE] [--smoke] [DEVICE...]   (default: phone phone-hd tablet)
//
// --csv FILE writes every frame of every run (run, index, wall and CPU ms,
// scene, step, marks) for a closer look.
//
// Under callgrind (--instr-atstart=no), ZC_BENCH_CALLGRIND=FIRST-LAST
// collects frames FIRST to LAST of the first run, one dump a frame, and ends
// the program after them.
//
// --by-cpu lists the frames that cost the most CPU time (all threads) instead
// of the longest: on a busy machine it finds the heavy frames better.
// --smoke (or ZC_BENCH_SMOKE set, as ./test runs it) plays it once on the
// first device only: it checks that the play-through still runs to the end.
//
// --box N puts N more cookies in the box before the play-through stores its
// own, so the box's thumbnails of a player who kept many are timed too.
//
// The making part is the play-through script of tests/scripts; the eating
// part follows it: bites, the share panel and its e-mail route (the share
// picture), back to the cookie, and the cookie stored in the box (the save
// and the box's thumbnails). Headless, the clock is a fake one stepped one
// refresh per pass, so the time of a frame is measured here: the wall time
// between two refreshes, taken by a display link that fires after the
// director's. A frame is "loading" when the texture cache gained a key in it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include "AppHeap.h"
#include "CCDirector.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "CCRenderTexture.h"
#include "CCSprite.h"
#include "CCTextureCache.h"
#include "assets/AssetManager.h"
#include "foundation/AppPaths.h"
#include "gl/GLDisplay.h"
#include "harness/GameHarness.h"
#include "harness/HarnessScript.h"
#include "image/ImageEncoder.h"
#include "image/UIImage.h"
#include "scenes/CookieComposer.h"
#include "touch/CCSpriteTouchable.h"
#include "scenes/EatCookieScene.h"
#include "share/SharePhotoGenerator.h"
#include "share/ShareUI.h"
#include "Support/CCArray.h"
#include "data/UserData.h"
#include "model/Food.h"
#include "touch/CookieHitShapes.h"
#include "ui/CADisplayLink.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time of a clock in ms: on a loaded machine it says what a frame costs
// better than the wall clock does.
double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
constexpr double kBudgetMs = 1000.0 / 60.0;
// A frame a player feels.
constexpr double kFeltMs = 50.0;
// The step that times single calls apart from the play-through; its frames are left out of the figures.
constexpr const char* kTimedAlone = "calls timed alone";

struct Frame {
    double ms = 0;
    double threadCpuMs = 0;   // the main thread's CPU time in the frame
    double processCpuMs = 0;  // every thread's (the GL rasteriser's and workers' too)
    long index = 0;
    std::string scene;  // the scene manager's scene when the frame was presented
    std::string step;   // the play-through step running
    bool sceneChanged = false;
    bool loadedTextures = false;
    bool launch = false;  // the first frame of a launch (the start, or the script's restart)
    double endSeconds = 0;  // CLOCK_MONOTONIC at the frame's end (perf record -k mono uses it too)
};

// Fires once per refresh, after the director has drawn and presented.
class FrameRecorder : public NSObject {
public:
    explicit FrameRecorder(harness::GameHarness* game) : game_(game) {}

    void attach() {
        link_ = CADisplayLink::displayLinkWithTarget(this, callfuncO_selector(FrameRecorder::refresh));
        link_->retain();
        link_->addToRunLoop();
        keys_ = textureKeys();
        lastThread_ = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        lastProcess_ = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        last_ = Clock::now();
    }
    void detach() {
        if (!link_) return;
        link_->invalidate();
        link_->release();
        link_ = nullptr;
    }
    void setStep(std::string step) { step_ = std::move(step); }
    // The next frame is the first of a new launch.
    void markLaunch() { launchNext_ = true; }
    const std::vector<Frame>& frames() const { return frames_; }

    void refresh(NSObject*) {
        const Clock::time_point now = Clock::now();
        const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID), process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        Frame f;
        f.ms = std::chrono::duration<double, std::milli>(now - last_).count();
        f.threadCpuMs = thread - lastThread_;
        f.processCpuMs = process - lastProcess_;
        f.endSeconds = cpuMs(CLOCK_MONOTONIC) / 1e3;
        f.index = long(frames_.size());
        f.scene = game_->currentSceneKey();
        f.step = step_;
        f.sceneChanged = !frames_.empty() && frames_.back().scene != f.scene;
        f.launch = frames_.empty() || launchNext_;
        profile(f.index);
        launchNext_ = false;
        std::set<std::string> keys = textureKeys();
        f.loadedTextures = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return !keys_.count(k); });
        keys_ = std::move(keys);
        frames_.push_back(std::move(f));
        // The bookkeeping above is not the game's time.
        lastThread_ = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        lastProcess_ = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        last_ = Clock::now();
    }

private:
    // Frame `done` has just ended.
    static void profile(long done) {
        static long first = -1, last = -1;
        static bool read = false;
        if (!read) {
            read = true;
            if (const char* range = std::getenv("ZC_BENCH_CALLGRIND")) std::sscanf(range, "%ld-%ld", &first, &last);
        }
        if (first < 0) return;
        if (done == first - 1) {
            CALLGRIND_ZERO_STATS;
            CALLGRIND_START_INSTRUMENTATION;
        } else if (done >= first && done <= last) {
            CALLGRIND_DUMP_STATS_AT(("frame " + std::to_string(done)).c_str());
            if (done == last) {
                CALLGRIND_STOP_INSTRUMENTATION;
                std::fflush(nullptr);
                _exit(0);
            }
        }
    }

    static std::set<std::string> textureKeys() {
        std::vector<std::string> keys = CCTextureCache::sharedTextureCache()->allKeys();
        return {keys.begin(), keys.end()};
    }

    harness::GameHarness* game_;
    CADisplayLink* link_ = nullptr;
    Clock::time_point last_;
    double lastThread_ = 0, lastProcess_ = 0;
    std::string step_;
    bool launchNext_ = false;
    std::set<std::string> keys_;
    std::vector<Frame> frames_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* opName(harness::ScriptOp op) {
    using harness::ScriptOp;
    switch (op) {
        case ScriptOp::Wait: return "wait";
        case ScriptOp::Frames: return "frames";
        case ScriptOp::Tap: return "tap";
        case ScriptOp::Drag: return "drag";
        case ScriptOp::Alert: return "alert";
        case ScriptOp::ExpectAlert: return "expect-alert";
        case ScriptOp::Key: return "key";
        case ScriptOp::Type: return "type";
        case ScriptOp::Shot: return "shot";
        case ScriptOp::ExpectScene: return "expect-scene";
        case ScriptOp::Scene: return "scene";
        case ScriptOp::Restart: return "restart";
    }
    return "?";
}

// The eating scene on screen, or null.
EatCookieScene* eatingScene() { return dynamic_cast<EatCookieScene*>(CCDirector::sharedDirector()->runningScene()); }

// A node's centre in the window's points, origin top left.
CGPoint viewCentre(CCNode* node) {
    CGSize s = node->contentSize();
    CGPoint gl = node->convertToWorldSpace(CGPointMake(s.width / 2, s.height / 2));
    return CGPointMake(gl.x, CCDirector::sharedDirector()->winSize().height - gl.y);
}

struct Run {
    std::string device;
    std::vector<Frame> frames;
    std::string error;
    // Main-thread wall time of single calls the play-through makes, by name.
    std::vector<std::pair<std::string, double>> calls;
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Run playThrough(const std::string& device, int boxed) {
    Run run;
    run.device = device;
    const std::string script = readFile(std::string(ZC_SCRIPTS_DIR) + (device == "tablet" ? "/making-tablet.play" : "/making.play"));
    std::vector<harness::ScriptCommand> commands;
    harness::ScriptError parseError;
    if (script.empty() || !harness::parseScript(script, &commands, &parseError)) {
        run.error = "the making script cannot be read: " + parseError.describe();
        return run;
    }
    std::vector<harness::ScriptCommand> played;
    for (const harness::ScriptCommand& c : commands)
        if (c.op != harness::ScriptOp::Shot) played.push_back(c);  // pictures are the test's business

    harness::GameHarness game;
    harness::HarnessOptions options;
    options.device = device;
    options.drawEveryFrame = true;  // every frame is timed
    if (!game.start(options)) {
        run.error = game.lastError();
        return run;
    }
    auto* recorder = new FrameRecorder(&game);
    recorder->attach();

    auto fail = [&](const std::string& why) {
        if (run.error.empty()) run.error = why + (game.lastError().empty() ? "" : ": " + game.lastError());
        return false;
    };
    auto step = [&](const std::string& label, const std::function<bool()>& body) {
        if (!run.error.empty()) return false;
        recorder->setStep(label);
        return body() || fail(label);
    };
    auto expectScene = [&](const char* key) {
        return game.currentSceneKey() == key ||
               fail(std::string("expected ") + key + ", the scene is " + game.currentSceneKey());
    };

    for (const harness::ScriptCommand& c : played) {
        const std::string label = "line " + std::to_string(c.line) + " " + opName(c.op) +
                                  (c.text.empty() ? "" : " " + c.text);
        harness::ScriptError e;
        if (c.op == harness::ScriptOp::Restart) recorder->markLaunch();
        if (!step(label, [&] { return game.runCommands({c}, "", &e); })) {
            run.error += " " + e.describe();
            break;
        }
    }

    // Eating: bites at the outline's centre and around it.
    if (run.error.empty() && expectScene(EatCookieScene::kSceneKey)) {
        const CGSize w = CCDirector::sharedDirector()->winSize();
        const CGPoint gl = CookieHitShapes::bodyPositionForScene(CookieHitScene::Eating, w,
                                                                 AssetManager::sharedInstance()->deviceResolution());
        const CGPoint centre = CGPointMake(gl.x, w.height - gl.y);
        const float r = w.width / 16;
        const CGPoint bites[] = {centre, {centre.x - r, centre.y}, {centre.x + r, centre.y - r}, {centre.x, centre.y + r}};
        for (CGPoint b : bites) step("bite", [&] { return game.tap(b) && game.wait(0.7); });
    }
    // The main thread's part of the share picture and of the save, alone, a few times each.
    step(kTimedAlone, [&] {
        EatCookieScene* s = eatingScene();
        if (!s || !s->user()) return false;
        for (int i = 0; i < 5; ++i) {
            auto* g = new SharePhotoGenerator();
            g->init();
            g->setSceneManager(s->sceneManager());
            g->setFood(s->food());
            g->setConfig(s->config());
            g->setUser(s->user());
            Clock::time_point t = Clock::now();
            g->addCookieToShare();
            run.calls.emplace_back("share picture", msSince(t));
            g->release();
            if (!game.step(5)) return false;
        }
        // One thumbnail of the box, step by step, as the box draws it.
        for (int i = 0; i < 5; ++i) {
            const int device = AssetManager::sharedInstance()->deviceResolution();
            const CGSize win = CCDirector::sharedDirector()->winSize();
            Clock::time_point t = Clock::now();
            CookieComposer* composer = CookieComposer::composer();
            composer->compose(CookieParts::of(s->food()), s->config(), CookieLayout::box(win, device));
            const CGSize size = win;
            run.calls.emplace_back("thumbnail: compose", msSince(t));
            t = Clock::now();
            CCRenderTexture* texture = CCRenderTexture::renderTextureWithWidth(int(size.width), int(size.height));
            run.calls.emplace_back("thumbnail: render texture " + std::to_string(int(size.width)) + "x" +
                                       std::to_string(int(size.height)), msSince(t));
            t = Clock::now();
            texture->begin();
            composer->draw();
            texture->end();
            run.calls.emplace_back("thumbnail: draw", msSince(t));
            t = Clock::now();
            UIImage* image = texture->getUIImageFromBuffer();
            run.calls.emplace_back("thumbnail: read back", msSince(t));
            // What the share picture's worker does with a window-sized picture.
            if (image) {
                const ::CGImage& picture = image->CGImage();
                std::vector<uint8_t> png;
                t = Clock::now();
                ns::encodePNG(int(picture.width), int(picture.height), picture.pixels.data(), png);
                run.calls.emplace_back("PNG encoding of " + std::to_string(picture.width) + "x" +
                                           std::to_string(picture.height) + " (share worker)", msSince(t));
            }
            if (!game.step(5)) return false;
        }
        UserData* user = s->user();
        user->foodArray()->addObject(s->foodForStorage());
        for (int i = 0; i < 5; ++i) {
            Clock::time_point t = Clock::now();
            user->saveGameState();
            run.calls.emplace_back("save (1 cookie)", msSince(t));
            user->finishPendingSaves();
            if (!game.step(5)) return false;
        }
        user->foodArray()->removeLastObject();
        for (int i = 0; i < boxed; ++i) user->foodArray()->addObject(s->foodForStorage());
        user->saveGameState();
        user->finishPendingSaves();
        return game.step(5);
    });
    // The share panel, then its e-mail route: the share picture is made on the tap.
    step("share panel", [&] {
        EatCookieScene* s = eatingScene();
        if (!s) return false;
        Clock::time_point t = Clock::now();
        s->share();
        run.calls.emplace_back("share panel opened", msSince(t));
        return game.wait(1.0);
    });
    step("share picture (e-mail)", [&] {
        EatCookieScene* s = eatingScene();
        if (!s || !s->shareUI()) return false;
        Clock::time_point t = Clock::now();
        s->shareUI()->tapEmailButton(nullptr);
        run.calls.emplace_back("e-mail tap (share picture, scene change)", msSince(t));
        return game.step(1);
    });
    step("e-mail scene", [&] { return game.wait(2.5) && expectScene("EmailScene"); });
    // Headless there is no mail program: the scene says no account is set up;
    // the player's OK leads back to the cookie (an alert left open would take
    // the taps that follow).
    step("back to the cookie", [&] {
        while (game.visibleAlertCount() > 0)
            if (!game.answerAlert(0)) return false;
        if (game.currentSceneKey() != EatCookieScene::kSceneKey && !game.changeScene(EatCookieScene::kSceneKey))
            return false;
        return game.wait(2.5) && expectScene(EatCookieScene::kSceneKey);
    });
    // The box: the store button (the save, then the box's thumbnails).
    step("store: save", [&] {
        EatCookieScene* s = eatingScene();
        auto* store = s && s->buttonMenu()
                          ? dynamic_cast<CCMenuItem*>(s->buttonMenu()->getChildByTag(EatCookieScene::kStoreButtonTag))
                          : nullptr;
        if (!store) return false;
        Clock::time_point t = Clock::now();
        bool ok = game.tap(viewCentre(store));
        run.calls.emplace_back("store tap (save, scene change; 2 frames)", msSince(t));
        return ok;
    });
    step("cookie box", [&] { return game.wait(3.0) && expectScene("CookieStorage"); });

    recorder->detach();
    run.frames = recorder->frames();
    recorder->release();
    game.stop();
    return run;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

std::string describe(const Frame& f) {
    std::string d = "frame " + std::to_string(f.index) + " in " + (f.scene.empty() ? "(no scene)" : f.scene) +
                    ", during \"" + f.step + "\"";
    if (f.index == 0) d += ", the first frame";
    else if (f.launch) d += ", the first frame after the restart";
    if (f.sceneChanged) d += ", scene change";
    if (f.loadedTextures) d += ", loaded textures";
    return d;
}

// The first frame and frames that loaded textures may take longer than a refresh.
bool exempt(const Frame& f) { return f.index == 0 || f.loadedTextures; }

void report(const std::vector<Run>& runs, int top, int boxed, bool byCpu) {
    const std::string& device = runs.front().device;
    std::vector<double> all;
    std::vector<const Frame*> frames;
    for (const Run& r : runs)
        for (const Frame& f : r.frames) {
            if (f.step == kTimedAlone) continue;
            all.push_back(f.ms);
            frames.push_back(&f);
        }
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end(), [](const Frame* a, const Frame* b) { return a->ms > b->ms; });
    std::printf("\n%s: %zu run(s), %zu frames, %d cookie(s) in the box\n", device.c_str(), runs.size(),
                all.size() / runs.size(), boxed + 1);
    std::printf("  median %.2f ms   p99 %.2f ms   max %.2f ms\n", percentile(all, 0.5), percentile(all, 0.99),
                frames.front()->ms);
    std::printf("  longest: %.2f ms, %s\n", frames.front()->ms, describe(*frames.front()).c_str());
    auto worstCounted = std::find_if(frames.begin(), frames.end(), [](const Frame* f) { return !exempt(*f); });
    if (worstCounted != frames.end())
        std::printf("  longest outside the first frame and texture loads: %.2f ms, %s\n", (*worstCounted)->ms,
                    describe(**worstCounted).c_str());
    std::vector<std::string> names;
    for (const Run& r : runs)
        for (const auto& c : r.calls)
            if (std::find(names.begin(), names.end(), c.first) == names.end()) names.push_back(c.first);
    for (const std::string& n : names) {
        std::vector<double> v;
        for (const Run& r : runs)
            for (const auto& c : r.calls)
                if (c.first == n) v.push_back(c.second);
        std::printf("  call: %-42s median %7.2f ms  max %7.2f ms  (%zu)\n", n.c_str(), percentile(v, 0.5),
                    *std::max_element(v.begin(), v.end()), v.size());
    }
    size_t over = 0;
    for (const Frame* f : frames) over += !exempt(*f) && f->ms > kBudgetMs;
    std::printf("  frames over %.1f ms outside the first frame and texture loads: %zu\n", kBudgetMs, over);
    // The goal: after a launch's first frame, nothing a player feels.
    std::vector<double> afterLaunch;
    std::vector<const Frame*> felt;
    for (const Frame* f : frames) {
        if (f->launch) continue;
        afterLaunch.push_back(f->ms);
        if (f->ms > kFeltMs) felt.push_back(f);
    }
    std::printf("  after each launch's first frame: p99 %.2f ms, frames over %.0f ms: %zu (%.1f a run)\n",
                percentile(afterLaunch, 0.99), kFeltMs, felt.size(), double(felt.size()) / double(runs.size()));
    // Per scene, in the order first met.
    std::vector<std::string> scenes;
    for (const Frame* f : frames)
        if (std::find(scenes.begin(), scenes.end(), f->scene) == scenes.end()) scenes.push_back(f->scene);
    std::sort(scenes.begin(), scenes.end(), [&](const std::string& a, const std::string& b) {
        auto first = [&](const std::string& k) {
            for (const Run& r : runs)
                for (const Frame& f : r.frames)
                    if (f.scene == k) return f.index;
            return 0L;
        };
        return first(a) < first(b);
    });
    for (const std::string& scene : scenes) {
        std::vector<double> v;
        for (const Frame* f : frames)
            if (f->scene == scene) v.push_back(f->ms);
        std::printf("  scene %-24s %5zu frames  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", scene.c_str(), v.size(),
                    percentile(v, 0.5), percentile(v, 0.99), *std::max_element(v.begin(), v.end()));
    }
    if (byCpu)
        std::sort(frames.begin(), frames.end(),
                  [](const Frame* a, const Frame* b) { return a->processCpuMs > b->processCpuMs; });
    std::printf("  the %d %s (wall ms; CPU ms of the main thread, of all threads):\n", top,
                byCpu ? "costliest in CPU time" : "longest");
    for (int i = 0; i < top && size_t(i) < frames.size(); ++i)
        std::printf("    %7.2f ms  (%6.2f, %6.2f)  %s\n", frames[i]->ms, frames[i]->threadCpuMs, frames[i]->processCpuMs,
                    describe(*frames[i]).c_str());
}

void writeCsv(std::FILE* out, const std::vector<Run>& runs) {
    for (size_t r = 0; r < runs.size(); ++r)
        for (const Frame& f : runs[r].frames)
            std::fprintf(out, "%s,%zu,%ld,%.3f,%.3f,%.3f,%.6f,%s,\"%s\",%s%s%s\n", runs[r].device.c_str(), r, f.index,
                         f.ms, f.threadCpuMs, f.processCpuMs, f.endSeconds, f.scene.c_str(), f.step.c_str(),
                         f.launch ? "launch " : "", f.sceneChanged ? "scene-change " : "",
                         f.loadedTextures ? "loaded-textures" : "");
}

}  // namespace

int main(int argc, char** argv) {
    // The heap as the game's own process sets it up, before anything big is allocated.
    if (AppHeap::prepare()) GLDisplay::shared().whenNextPresented(AppHeap::endLaunch);
    int runs = 1, top = 8, boxed = 0;
    const char* smokeEnv = std::getenv("ZC_BENCH_SMOKE");
    bool smoke = smokeEnv && *smokeEnv && *smokeEnv != '0';
    bool byCpu = false;
    std::string csvPath;
    std::vector<std::string> devices;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--smoke") {
            smoke = true;
        } else if (a == "--by-cpu") {
            byCpu = true;
        } else if (a == "--csv" && i + 1 < argc) {
            csvPath = argv[++i];
        } else if ((a == "--runs" || a == "--top" || a == "--box") && i + 1 < argc) {
            int& n = a == "--runs" ? runs : a == "--top" ? top : boxed;
            n = std::max(a == "--box" ? 0 : 1, std::atoi(argv[++i]));
        } else if (a == "--help" || a.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "usage: bench_playthrough [--runs N] [--top N] [--box N] [--by-cpu] [--csv FILE] [--smoke] [phone|phone-hd|tablet ...]\n");
            return a == "--help" ? 0 : 2;
        } else {
            devices.push_back(a);
        }
    }
    if (devices.empty()) devices = {"phone", "phone-hd", "tablet"};
    if (smoke && devices.size() > 1) devices.resize(1);
    if (smoke) runs = 1;
    if (!std::getenv("ZC_BUNDLE_DIR")) ns::setBundlePath(ZC_BUNDLE_DIR);
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 0);

    std::FILE* csv = nullptr;
    if (!csvPath.empty()) {
        csv = std::fopen(csvPath.c_str(), "w");
        if (!csv) {
            std::fprintf(stderr, "bench_playthrough: cannot write %s\n", csvPath.c_str());
            return 2;
        }
        std::fprintf(csv, "device,run,frame,wall_ms,main_cpu_ms,all_cpu_ms,end_s,scene,step,marks\n");
    }
    int status = 0;
    for (const std::string& device : devices) {
        std::vector<Run> done;
        for (int r = 0; r < runs; ++r) {
            Run run = playThrough(device, boxed);
            if (!run.error.empty()) {
                std::fprintf(stderr, "bench_playthrough: %s: %s\n", device.c_str(), run.error.c_str());
                status = 1;
                break;
            }
            done.push_back(std::move(run));
        }
        if (!done.empty()) report(done, top, boxed, byCpu);
        if (csv) writeCsv(csv, done);
    }
    if (csv) std::fclose(csv);
    return status;
}
