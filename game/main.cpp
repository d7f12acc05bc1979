// Entry point: runs the application loop with the game's delegate, or replays
// a script through the harness.
#include <execinfo.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "AppDelegate.h"
#include "AppExit.h"
#include "AppHeap.h"
#include "CDAudioDevice.h"
#include "CDSoundEngine.h"
#include "foundation/AppPaths.h"
#include "foundation/LogLevels.h"
#include "foundation/NSObject.h"
#include "gl/GLDisplay.h"
#include "harness/GameHarness.h"
#include "services/vnCrashLogger.h"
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
    "  --script FILE      replay a play-through (wait, frames, tap, drag, alert, expect-alert,\n"
    "                     key, type, shot, expect-scene, scene, restart); the run ends with the script\n"
    "  --out DIR          folder for the script's shots (default: the current folder)\n"
    "  --verbose          show the debug lines too (as ZC_LOG=debug); they always go to\n"
    "                     cookie.log in the caches folder\n"
    "  --help             show this and exit\n";

namespace fs = std::filesystem;

// Without its bundle the game can only fail in many small ways: say it once.
bool checkBundle() {
    const std::string bundle = ns::bundlePath();
    std::error_code ec;
    if (fs::is_directory(bundle, ec) && !fs::is_empty(bundle, ec) && !ec) return true;
    std::fprintf(stderr, "cookie: the bundle folder %s is missing or empty (./play builds it; ZC_BUNDLE_DIR names another)\n",
                 bundle.c_str());
    return false;
}

bool checkHome() {
    const std::string home = ns::appHomePath();  // made when missing
    std::error_code ec;
    std::string why;
    if (!fs::is_directory(home, ec))
        why = ec ? ec.message() : "not a folder";
    else if (::access(home.c_str(), W_OK | X_OK) != 0)
        why = std::strerror(errno);
    if (why.empty()) return true;
    std::fprintf(stderr, "cookie: cannot use the application home %s: %s\n", home.c_str(), why.c_str());
    return false;
}

// ZC_LAUNCH_TIMING=1: how long after the process started its first frame was
// shown, on stderr. The start is the kernel's, in clock ticks (10 ms steps here).
void reportLaunchTime() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's name, which may hold spaces: the start time is field 22.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ms = (now.tv_sec + now.tv_nsec * 1e-9 - double(startTicks) / sysconf(_SC_CLK_TCK)) * 1000.0;
    std::fprintf(stderr, "cookie: first frame shown %.0f ms after the process start\n", ms);
}

int run(const LaunchOptions& options) {
    if (!checkBundle()) return 1;
    if (!options.script.empty()) return harness::GameHarness::runCommandLine(options);
    if (!checkHome()) return 1;
    ns::setLogFile(ns::cachesPath() + "/" + harness::kLogFileName);
    if (!ns::namedAppHomePath().empty()) harness::keepShaderCacheIn(ns::cachesPath());
    // The first backtrace opens the unwinder, and opening a library waits while
    // another thread opens the GL driver: taken here, the crash handlers'
    // installation below has nothing to wait for.
    void* frame = nullptr;
    backtrace(&frame, 1);
    // A thread-local object's first use waits the same way (its destructor is
    // registered under the loader's lock): the main thread's autorelease pool
    // stack, which every pool goes on, is made here.
    { NSAutoreleasePool first; }
    // Loading the GL driver is the longest single step of a launch: it runs
    // while the game sets up what needs no GL (after the shader cache's folder is set).
    if (options.headless) GLDisplay::shared().openHeadlessInBackground();
    // From here on a crash leaves a report, which the loading scene of the next launch sends.
    vnCrashLogger::sharedInstance()->installHandlers();
    // The sound device and its mixer start on a thread of their own (which says
    // so if there is no device) while GL and the first scene are set up; the
    // sound engine takes them when it starts.
    cdPrepareDefaultOutput(static_cast<int>(CDSoundEngine::mixerSampleRate()));
    // A replay draws the same numbers every run; play does not.
    GameRandom::shared().seed(std::random_device{}());
    AppDelegate delegate;
    int status = UIApplication::sharedApplication()->run(options, &delegate);
    cdDiscardPreparedOutput();  // a run that ended before its sound engine started
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    // Before anything big is allocated; the huge-page advice lasts until the first frame is shown.
    if (AppHeap::prepare()) GLDisplay::shared().whenNextPresented(AppHeap::endLaunch);
    std::string error;
    LaunchOptions options = LaunchOptions::parse(argc, argv, &error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "cookie: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.verbose) ns::setVerboseLogging(true);
    if (const char* t = std::getenv("ZC_LAUNCH_TIMING"); t && *t && *t != '0')
        GLDisplay::shared().whenNextPresented(reportLaunchTime);
    // The bundle the build generates, unless the environment names another.
    if (!std::getenv("ZC_BUNDLE_DIR")) ns::setBundlePath(ZC_BUNDLE_DIR);
    // With nothing to play sound through, OpenAL loads no backend; the sound
    // libraries' own complaints (no sound card, ...) stay off the terminal.
    cdSkipAbsentSoundBackends();
    cdQuietAudioLibraries();
    try {
        return AppExit::end(run(options));
    } catch (const fs::filesystem_error& e) {
        // Paths are checked where they are used; this only keeps one that slipped through from aborting.
        std::fprintf(stderr, "cookie: %s: %s\n", e.path1().c_str(), e.code().message().c_str());
        return 1;
    }
}
