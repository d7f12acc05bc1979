// Entry point: runs the application loop with the game's delegate.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppDelegate.h"
#include "foundation/AppPaths.h"
#include "ui/UIApplication.h"

int main(int argc, char** argv) {
    std::string error;
    LaunchOptions options = LaunchOptions::parse(argc, argv, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "cookie: %s\nusage: cookie [--headless] [--frames N] [--screenshot FILE] [--stats]\n", error.c_str());
        return 2;
    }
    // The bundle the build generates, unless the environment names another.
    if (!std::getenv("ZC_BUNDLE_DIR")) ns::setBundlePath(ZC_BUNDLE_DIR);
    AppDelegate delegate;
    return UIApplication::sharedApplication()->run(options, &delegate);
}
