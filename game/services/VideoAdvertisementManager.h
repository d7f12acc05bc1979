#pragma once
// Decides by the remote configuration and the "rhythm" pop-up rule whether a
// video ad plays now, plays it through the ad client with the music paused
// and the game busy, and afterwards posts "removeMeNow" so that a waiting
// scene moves on. Every request ends with exactly one "removeMeNow": at once
// when nothing plays, else when the player shuts down, or when the ad server
// did not answer and the player's shutdown does not follow within
// kNoResponseTimeout seconds. Each step is sent to the analytics client.
//
// The launch lays the manager's view over the GL view; it stays hidden until
// an ad is asked for. Main thread only.
#include <functional>
#include <string>

#include "services/PopUpFrequencyRule.h"
#include "services/VideoAdClient.h"
#include "ui/UIViewController.h"

class UIActivityIndicatorView;

class VideoAdvertisementManager : public UIViewController, public VideoAdClientDelegate {
public:
    static constexpr const char* kRemoveMeNowNotification = "removeMeNow";
    static constexpr const char* kRhythmSection = "rhythm";
    static constexpr const char* kAdAppId = "zedevadozodu2_veviva";
    static constexpr const char* kDefaultsIsPad = "isiPad";
    static constexpr const char* kDefaultsPortrait = "portrait";
    static constexpr const char* kDefaultsOrientationLocked = "isDeviceOrientationLocked";
    static constexpr double kSpinnerDelay = 3.0;
    static constexpr double kNoResponseTimeout = 10.0;

    VideoAdvertisementManager();
    bool init() override;
    void loadView() override;

    // The entry point: an ad, or "removeMeNow" at once.
    void playVideoAdforSection(const std::string& section);
    // Counts the play for the configuration's name and the section; plays for
    // the enabled "rhythm" section and ends the request for any other.
    void showAds(const std::string& name, const std::string& section, const std::string& isEnable);
    void playMovie();
    // Ends an ad request.
    void _nextScene();
    void showLoadingSpinner();
    void hideLoadingSpinner();

    std::string appId() const;
    bool testMode() const;

    // "<name>PlayedCounter_<section>".
    static std::string playedCounterKey(const std::string& name, const std::string& section);

    bool isPending() const { return pending_; }
    bool isPlayerShown() const { return playerShown_; }
    bool landingPageShown() const { return landingPageShown_; }
    UIActivityIndicatorView* loadingSpinner() const { return spinner_; }
    VideoAdClient* client() const { return client_; }

    // The ad client to use (by default the Linux client, which offers no ad).
    void setClientFactory(VideoAdClientFactory factory) { factory_ = std::move(factory); }
    // Whether the internet can be reached (by default the reachability monitor).
    void setConnectionCheck(std::function<bool()> connected) { connected_ = std::move(connected); }
    // Pauses (true) or resumes (false) the background music (by default the audio engine's).
    void setMusicControl(std::function<void(bool)> pause) { musicPause_ = std::move(pause); }

    // VideoAdClientDelegate
    void adPreloaded() override;
    void adPlayerShutdown() override;
    void adServerDidNotRespond() override;
    void adNotAvailable() override;
    void adWillPresentLandingPage(int index) override;
    void adDidDismissLandingPage(int index) override;
    void adVideoStarted(int index) override;
    void adVideoFinished(int index) override;
    void adClientReported(const std::string& event) override;

protected:
    ~VideoAdvertisementManager() override;

private:
    bool connected() const;
    void dropClient();
    void endBusy();
    void noResponseTimedOut();
    static bool isPad();
    static bool isPortrait();

    PopUpFrequencyRule rule_;
    VideoAdClientFactory factory_;
    std::function<bool()> connected_;
    std::function<void(bool)> musicPause_;
    VideoAdClient* client_ = nullptr;            // retained
    UIActivityIndicatorView* spinner_ = nullptr;  // retained
    bool pending_ = false;
    bool playerShown_ = false;
    bool landingPageShown_ = false;
    bool playing_ = false;  // between playMovie and the end of its request
};
