#pragma once
// The in-game Twitter sign-in and post, for systems without a tweet sheet:
// the player types a user name and password, the client exchanges them for an
// access token, and the game tweets one fixed line with the rating link. The
// token stays stored (never in the user defaults, never logged), so later
// visits tweet at once; log-out forgets it. Back returns to the scene that
// opened the share panel.
#include <memory>
#include <string>

#include "net/ReachabilityProbe.h"
#include "net/TwitterClient.h"
#include "scenes/GameScene.h"
#include "ui/UITextField.h"

class CCLayer;
class CCMenuItemLabel;
class CCMenuItemSprite;
class CCMenuItemToggle;
class CCUIViewWrapper;

class TwitterScene : public GameScene, public TwitterClientDelegate, public UITextFieldDelegate {
public:
    static constexpr const char* kSceneKey = "TwitterScene";
    static TwitterScene* node() { return makeScene<TwitterScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    static constexpr const char* kLoggedInKey = "twitterLoggedIn";
    static constexpr const char* kUsernameKey = "username";
    static constexpr const char* kSelectedIndexKey = "selectedIndex";
    static constexpr const char* kCachedTokenKey = "cachedXAuthAccessTokenKey";
    static constexpr double kTweetDelay = 1.0;
    enum Tag {
        kUILayerTag = 0,
        kBackgroundTag = 1,
        kPanelTag = 2,
        kUsernameCircleTag = 3,
        kPasswordCircleTag = 4,
        kUsernameBarTag = 5,
        kPasswordBarTag = 6,
        kIconMenuTag = 7,
        kUsernameFieldTag = 8,
        kPasswordFieldTag = 9,
        kTextMenuTag = 12,
        kCaptionTag = 13,  // a field's caption, on the field's circle
    };

    void setTouchHandler(TouchHandler* handler);

    void loadSystem() override;
    void cleanScene() override;
    void loadScene();

    void pressedSubmitButton();
    void pressedLogoutButton();
    void backToPreviousScene();
    void playTapSound() {}
    void saveSettings();
    void checkLoginStatus();
    void delayTweet();

    bool textFieldShouldReturn(UITextField* textField) override;

    // The client's delegate.
    void storeCachedTwitterOAuthData(const std::string& data, const std::string& username) override;
    std::string cachedTwitterOAuthDataForUsername(const std::string& username) override;
    void twitterXAuthConnectionDidFailWithError(const TwitterError& error) override;
    void requestSucceeded(const std::string& requestIdentifier) override;
    void requestFailed(const std::string& requestIdentifier, const TwitterError& error) override;

    // The alert for a failed status update: title, message and button.
    struct Alert {
        std::string title, message, button;
    };
    static Alert alertForError(const TwitterError& error);
    // The alert for a failed sign-in or tweet that was not a refusal of the
    // credentials: alertForError of the error as the player should read it.
    static Alert alertForFailure(const TwitterError& error, NetworkStatus internet);
    // A failure of the transfer itself (no reply came), as opposed to a refusal or a broken secure link.
    static bool isTransportFailure(const TwitterError& error);
    // The error as the player should read it: a transport failure (host not
    // found, refused, timed out, no route, cut off) is "not connected" while
    // the internet is not reachable and "cannot connect to host" while it is.
    static TwitterError withConnectivity(const TwitterError& error, NetworkStatus internet);
    // The internet's status when the error is a transport failure (asked of the monitor then only).
    static NetworkStatus internetFor(const TwitterError& error);

    TwitterClient* twitterEngine() const { return twitterEngine_.get(); }
    UITextField* usernameField() const { return usernameField_; }
    UITextField* passwordField() const { return passwordField_; }
    CCMenuItemToggle* rememberToggle() const { return toggleRememberPassword_; }
    CCMenuItemSprite* logoutButton() const { return logoutButton_; }
    CCMenuItemLabel* logoutButtonString() const { return logoutButtonString_; }
    CCLayer* uiLayer() const { return uiLayer_; }

protected:
    ~TwitterScene() override;

private:
    void buildScreen();
    void addTextFields();
    void removeTextFields();
    void tweetLater();
    void endBusy();

    CGSize windowSize_{};
    CCLayer* uiLayer_ = nullptr;  // retained
    UITextField* usernameField_ = nullptr;  // retained
    UITextField* passwordField_ = nullptr;  // retained
    CCMenuItemToggle* toggleRememberPassword_ = nullptr;  // owned by the icon menu
    CCMenuItemSprite* logoutButton_ = nullptr;            // owned by the icon menu
    CCMenuItemLabel* logoutButtonString_ = nullptr;       // owned by the text menu
    std::unique_ptr<TwitterClient> twitterEngine_;
    bool tweetPending_ = false;  // a delayed tweet is scheduled
};
