#pragma once
// The options: platform views over the GL view, a bar with the title and
// Done and a grouped table of four sections (the sound and transition
// switches, the Facebook log-in or log-out row, the rating row and the
// credits row). Done is ignored until the change into the scene has ended;
// with transitions on the table comes 1.0 s after entry. Choosing Done or the
// credits row takes the views down at once; leaving by any other way takes
// them down on exit, so they never stay over another scene.
#include "scenes/GameScene.h"
#include "services/vnFacebookManager.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

class UIBarButtonItem;
class UIImageView;
class UISwitch;

class OptionScene : public GameScene,
                    public UITableViewDataSource,
                    public UITableViewDelegate,
                    public UINavigationBarDelegate,
                    public UIAlertViewDelegate,
                    public vnFacebookManagerDelegate {
public:
    static constexpr const char* kSceneKey = "OptionScene";
    static OptionScene* node() { return makeScene<OptionScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    static constexpr const char* kDefaultsVibrate = "vibrate";
    static constexpr const char* kDefaultsVibrator = "vibrator";
    static constexpr double kTableDelay = 1.0;
    enum Section { kGameOptionsSection = 0, kFacebookSection = 1, kRateSection = 2, kCreditsSection = 3 };
    static constexpr int kLogoutAlertTag = 0;
    static constexpr int kConnectionFailedAlertTag = 2;

    void setNetworkManager(NetworkManager* manager);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void loadSystem() override;
    void cleanScene() override;

    void showTable();
    void enableDoneButton();
    void doneButtonPressed(NSObject* sender = nullptr);
    void removeScene();
    void loginToFacebook();

    void transitionSwitchAction(UISwitch* sender);
    void soundSwitchAction(UISwitch* sender);
    void vibrateSwitchAction(UISwitch* sender);

    // --- table
    int numberOfSectionsInTableView(UITableView* tableView) override;
    int tableViewNumberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    std::string tableViewTitleForHeaderInSection(UITableView* tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    // --- alerts and Facebook
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;
    void didLoginError(bool loggedIn, const FacebookError& error) override;

    // --- what the visit holds (tests look); null when the views are down
    UITableView* optionTable() const { return optionTable_; }
    UINavigationBar* titleBar() const { return titleBar_; }
    UIBarButtonItem* doneButton() const { return doneButton_; }
    bool donePressed() const { return donePressed_; }
    UISwitch* soundSwitch() const { return soundSwitch_; }
    UISwitch* transitionSwitch() const { return transitionSwitch_; }
    UISwitch* vibrateSwitch() const { return vibrateSwitch_; }

protected:
    ~OptionScene() override;

private:
    void loadScene();
    // Takes the platform views down and lets them go (the engine's caches are not touched).
    void dropViews();
    void doneOnceEntered();
    void connectionFailed();
    UISwitch* makeSwitch(bool on, void (OptionScene::*action)(UISwitch*));

    UITableView* optionTable_ = nullptr;      // retained
    UINavigationBar* titleBar_ = nullptr;     // retained
    UIBarButtonItem* doneButton_ = nullptr;   // retained
    UIView* containerView_ = nullptr;         // retained
    UIImageView* logoHolderView_ = nullptr;   // retained
    UISwitch* soundSwitch_ = nullptr;         // retained
    UISwitch* transitionSwitch_ = nullptr;    // retained
    UISwitch* vibrateSwitch_ = nullptr;       // retained
    bool donePressed_ = true;
    bool loginAsked_ = false;  // the Facebook row's log-in has not answered yet
};
