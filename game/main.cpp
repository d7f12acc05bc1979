// Entry point: runs the application loop with the game's delegate, or replays
// a script through the harness.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "AppDelegate.h"
#include "foundation/AppPaths.h"
#include "harness/GameHarness.h"
#include "shell/GameRandom.h"
#include "ui/UIApplication.h"

namespace {
const char* kUsage =
    "usage: cookie [--headless] [--frames N] [--screenshot FILE] [--stats]\n"
    "       cookie [--headless] --script FILE [--out DIR] [--screenshot FILE] [--stats]\n"
    "  --headless         no window; a fake clock steps one screen refresh per pass\n"
    "  --frames N         stop after N frames\n"
    "  --screenshot FILE  write the last frame as a PNG at exit\n"
    "  --stats            show the frame statistics\n"
    "  --script FILE      replay a play-through (wait, frames, tap, drag, alert, key, type,\n"
    "                     shot, expect-scene, scene); the run ends with the script\n"
    "  --out DIR          folder for the script's shots (default: the current folder)\n";
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    LaunchOptions options = LaunchOptions::parse(argc, argv, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "cookie: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // The bundle the build generates, unless the environment names another.
    if (!std::getenv("ZC_BUNDLE_DIR")) ns::setBundlePath(ZC_BUNDLE_DIR);
    if (!options.script.empty()) return harness::GameHarness::runCommandLine(options);
    // A replay draws the same numbers every run; play does not.
    GameRandom::shared().seed(std::random_device{}());
    AppDelegate delegate;
    return UIApplication::sharedApplication()->run(options, &delegate);
}
