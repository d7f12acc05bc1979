#include "scenes/ShareReturn.h"

#include <string>

#include "shell/SceneManager.h"

namespace {
bool gReturningToEating = false;
}  // namespace

bool returnToShareHost(SceneManager* manager) {
    if (!manager) return false;
    const std::string previous = manager->previousScene();
    if (previous != "EatCookieScene" && previous != "CookieStorage") return false;
    gReturningToEating = previous == "EatCookieScene";
    manager->changeSceneWithKey(previous);
    return true;
}

bool takeReturnToEating() {
    const bool returning = gReturningToEating;
    gReturningToEating = false;
    return returning;
}
