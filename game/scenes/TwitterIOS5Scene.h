#pragma once
// Tweets the cookie picture through the system's tweet sheet, with a text and
// the rating link, then returns to the scene that opened the share (the eating
// scene or the cookie box). Where no sheet can tweet (always on Linux) the
// "Unable to tweet" alert shows instead. Draws nothing of its own.
#include "scenes/GameScene.h"
#include "ui/TWTweetComposeViewController.h"
#include "ui/UIAlertView.h"

class UIImage;

class TwitterIOS5Scene : public GameScene, public UIAlertViewDelegate {
public:
    static constexpr const char* kSceneKey = "TwitterIOS5Scene";
    static TwitterIOS5Scene* node() { return makeScene<TwitterIOS5Scene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    static constexpr int kUnableToTweetAlertTag = 7;

    // Nothing to build: the sheet comes once the transition has finished.
    void loadSystem() override;
    void onEnterTransitionDidFinish() override;
    // Takes away whatever the sheet's controller still shows.
    void onExit() override;

    void loadScene();
    void backToPreviousScene();

    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

    UIImage* pictureToTweet() const { return pictureToTweet_; }
    // The sheet of the current entry (null before one).
    TWTweetComposeViewController* sheet() const { return sheet_; }

protected:
    ~TwitterIOS5Scene() override;

private:
    void sheetFinished(TWTweetComposeViewControllerResult result);
    void releaseControllers();

    UIImage* pictureToTweet_ = nullptr;                 // retained
    UIViewController* emailViewController_ = nullptr;   // retained: presents the sheet
    TWTweetComposeViewController* sheet_ = nullptr;      // retained
};
