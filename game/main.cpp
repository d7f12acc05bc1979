// Entry point: runs the application loop with the game's delegate.
#include <cstdio>
#include <string>

#include "AppDelegate.h"
#include "ui/UIApplication.h"

int main(int argc, char** argv) {
    std::string error;
    LaunchOptions options = LaunchOptions::parse(argc, argv, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "cookie: %s\nusage: cookie [--headless] [--frames N] [--screenshot FILE]\n", error.c_str());
        return 2;
    }
    AppDelegate delegate;
    return UIApplication::sharedApplication()->run(options, &delegate);
}
