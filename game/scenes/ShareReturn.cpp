#include "scenes/ShareReturn.h"

#include <string>

#include "shell/SceneManager.h"

bool returnToShareHost(SceneManager* manager) {
    if (!manager) return false;
    const std::string previous = manager->previousScene();
    if (previous != "EatCookieScene" && previous != "CookieStorage") return false;
    manager->changeSceneWithKey(previous);
    return true;
}
