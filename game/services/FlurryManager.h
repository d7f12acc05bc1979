#pragma once
// Maps moments of the game to named analytics events and sends them through
// the analytics client. The application key is a setting: the environment
// variable "ZC_ANALYTICS_KEY", else the user default "ZCAnalyticsKey"; it must
// be 20 capitals or digits, and without one no session is started (events are
// still handed to the client). The key is never logged.
#include <cstdint>
#include <string>

#include "foundation/NSObject.h"

class FlurryManager : public NSObject {
public:
    static constexpr const char* kKeyEnvironmentVariable = "ZC_ANALYTICS_KEY";
    static constexpr const char* kKeyDefaultsKey = "ZCAnalyticsKey";

    static FlurryManager* sharedInstance();
    static void purgeSharedInstance();

    FlurryManager() = default;
    bool init() { return true; }

    // The key from the settings, "" when none or malformed.
    static std::string applicationKey();
    static bool isValidKey(const std::string& key);

    void startSession();
    void launchApp();
    void loadScene(int scene);
    void pressedRateMe();
    void pressedMoreGames();
    void loadSocialFeatures(int feature);
    void startedMultitask();
    void loadSystem();
    void load() {}
    void countCookiesInStorage(int count) { (void)count; }

    // The event names of the numbered operations, "" for a number without one.
    static std::string sceneEvent(int scene);
    static std::string socialEvent(int feature);

protected:
    ~FlurryManager() override = default;

private:
    static void send(const std::string& event);
};
