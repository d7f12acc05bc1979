/*
 * Keeps one lazily created manager, reads and checks the analytics key, and turns numbered game
 * moments into event names. Every event goes through send(), which drops empty names, so an
 * unknown number sends nothing.
 */
#include "services/FlurryManager.h"

#include <cstdlib>

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSUserDefaults.h"
#include "services/AnalyticsClient.h"

namespace {
FlurryManager* gSharedFlurryManager = nullptr;
}

FlurryManager* FlurryManager::sharedInstance() {
    // Created and initialised on the first call. purgeSharedInstance releases it and nulls the
    // pointer, so a later call builds a new one.
    if (!gSharedFlurryManager) {
        gSharedFlurryManager = new FlurryManager();
        gSharedFlurryManager->init();
    }
    return gSharedFlurryManager;
}

void FlurryManager::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gSharedFlurryManager); }

bool FlurryManager::isValidKey(const std::string& key) {
    // Exactly 20 ASCII characters from A–Z or 0–9; any lower-case letter fails.
    if (key.size() != 20) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string FlurryManager::applicationKey() {
    std::string key;
    // An environment variable that is set but empty falls through to the user default.
    if (const char* env = std::getenv(kKeyEnvironmentVariable); env && *env)
        key = env;
    else
        key = NSUserDefaults::standardUserDefaults().stringForKey(kKeyDefaultsKey);
    // A malformed key from the environment does not fall back to the user default; the result is
    // just empty.
    return isValidKey(key) ? key : std::string();
}

void FlurryManager::send(const std::string& event) {
    if (!event.empty()) AnalyticsClient::shared().logEvent(event);
}

void FlurryManager::startSession() {
    const std::string key = applicationKey();
    if (key.empty()) {
        NSLog("FlurryManager: no valid analytics key set, no session started");
        return;
    }
    AnalyticsClient::shared().startSession(key);
}

void FlurryManager::launchApp() { send("LaunchGame"); }

std::string FlurryManager::sceneEvent(int scene) {
    static const char* const kNames[] = {"EnteredMainMenuScene",         "EnteredChooseDoughScene",
                                         "EnteredChooseIngredientScene", "EnteredMixingScene",
                                         "EnteredChooseShapeScene",      "EnteredBakeCookieScene",
                                         "EnteredChooseFrostingScene",   "EnteredChooseToppingScene",
                                         "EnteredEatCookieScene",        "EnteredCookiesStorageScene"};
    // Numbers start at 1: scene 1 gives "EnteredMainMenuScene", 10 gives
    // "EnteredCookiesStorageScene", and 0 or 11 gives "".
    return scene >= 1 && scene <= 10 ? kNames[scene - 1] : "";
}

std::string FlurryManager::socialEvent(int feature) {
    static const char* const kNames[] = {"PostOnFacebook", "PostOnTwitter", "PostOnTwitterIOS5", "SendMail"};
    // Same scheme: feature 2 gives "PostOnTwitter", and anything outside 1–4 gives "".
    return feature >= 1 && feature <= 4 ? kNames[feature - 1] : "";
}

void FlurryManager::loadScene(int scene) { send(sceneEvent(scene)); }
void FlurryManager::pressedRateMe() { send("TapRateMe"); }
void FlurryManager::pressedMoreGames() { send("TapMoreGames"); }
void FlurryManager::loadSocialFeatures(int feature) { send(socialEvent(feature)); }
void FlurryManager::startedMultitask() { send("MultiTask"); }
// Sends no event; it only writes a debug log line.
void FlurryManager::loadSystem() { NSLogDebug("FlurryManager loaded"); }
