/*
 * Builds the options screen from platform views laid over the GL view: a navigation bar carrying
 * Done, and a grouped table for which the scene is both data source and delegate. loadSystem takes
 * the Facebook delegate and calls loadScene, which makes the views with Done ignored, then shows
 * the table at once or, while a transition runs, kTableDelay seconds later. Whichever of onEnter
 * or onEnterTransitionDidFinish matches the transition state then lets Done work. Switch rows
 * write straight to the user defaults; the Facebook, rating and credits rows act when chosen.
 * Every way out ends in dropViews, which unhooks the views and autoreleases them.
 */
#include "scenes/OptionScene.h"

#include "CCDirector.h"
#include "Platforms/Linux/EAGLView.h"
#include "assets/AssetManager.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "net/NetworkManager.h"
#include "shell/GameConstants.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "ui/ConnectionFailedAlert.h"
#include "ui/FacebookFailedAlert.h"
#include "ui/UIApplication.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"

namespace {

// Every row uses this one reuse identifier, so a dequeued cell may come from any section, and
// tableViewCellForRowAtIndexPath has to reset its accessory each time.
const char* const kCellIdentifier = "Cell";

// True only for the tablet asset resolution; loadScene uses it to choose between the 768-point and
// the 320-point frames.
bool tablet() { return AssetManager::sharedInstance()->deviceResolution() == kAssetDeviceTablet; }

}  // namespace

// A delayed showTable must not reach a destroyed scene, so it is cancelled first; the Facebook
// delegate is cleared only if it still points here, so a scene that has taken it over keeps it.
OptionScene::~OptionScene() {
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance())
        if (facebook->delegate() == this) facebook->setDelegate(nullptr);
    dropViews();
}

// The Facebook row asks this manager for the connection; with none set, the row treats the device
// as offline.
void OptionScene::setNetworkManager(NetworkManager* manager) { storeNetworkManager(manager); }

// ---------------------------------------------------------------- entering

void OptionScene::onEnter() {
    // Without a transition, entry is complete here; with one, onEnterTransitionDidFinish takes
    // over. The two tests are opposite, so a visit runs doneOnceEntered from one of the two
    // places; without a scene manager neither runs it and Done stays ignored.
    GameScene::onEnter();
    if (sceneManager() && !sceneManager()->transition()) doneOnceEntered();
}

void OptionScene::onEnterTransitionDidFinish() {
    GameScene::onEnterTransitionDidFinish();
    if (sceneManager() && sceneManager()->transition()) doneOnceEntered();
}

// Clears the guard that loadScene set, so from now on the first tap on Done leaves the scene.
void OptionScene::doneOnceEntered() {
    donePressed_ = false;
    enableDoneButton();
}

void OptionScene::loadSystem() {
    note("loadSystem");
    // A log-in answer that arrives later in this visit without the row having asked for it shows
    // no alert.
    loginAsked_ = false;
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance()) facebook->setDelegate(this);
    loadScene();
}

void OptionScene::loadScene() {
    dropViews();  // a visit left some other way than Done or the credits
    AssetManager::addSpriteSheetWithKey("menuScene");
    const bool pad = tablet();

    // The table starts under the 50-point bar, 768 by 1024 on tablets and 320 by 430 on phones,
    // and stretches with its superview.
    optionTable_ = new UITableView(pad ? CGRectMake(0, 50, 768, 1024) : CGRectMake(0, 50, 320, 430),
                                   UITableViewStyleGrouped);
    optionTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    optionTable_->setDataSource(this);
    optionTable_->setDelegate(this);

    titleBar_ = new UINavigationBar(CGRectMake(0, 0, pad ? 768 : 320, 50));
    titleBar_->setDelegate(this);
    // The item is kept with ns_retain; dropViews gives that reference back with an autorelease.
    doneButton_ = ns_retain(UIBarButtonItem::itemWithTitle(localized("Done"), UIBarButtonItemStyleBordered, this,
                                                           callfuncO_selector(OptionScene::doneButtonPressed)));
    // Done is both ignored and greyed until entry has finished; doneOnceEntered lifts the guard.
    donePressed_ = true;
    doneButton_->setEnabled(false);
    UINavigationItem* item = UINavigationItem::itemWithTitle(localized("Options"));
    item->setRightBarButtonItem(doneButton_, false);
    titleBar_->pushNavigationItem(item, false);

    // The table header: a 195 by 100 view that holds the logo when one is found and stays empty
    // otherwise.
    containerView_ = new UIView(CGRectMake(0, 0, 195, 100));
    if (UIImageView* logo = AssetManager::getUIImageViewWithKey(localized("logo"))) {
        logoHolderView_ = ns_retain(logo);
        // The logo is 140 by 90, at x 310 on tablets and x 90 on phones.
        logoHolderView_->setFrame(pad ? CGRectMake(310, 10, 140, 90) : CGRectMake(90, 10, 140, 90));
        // The picture is larger than the header: it is fitted into its place.
        logoHolderView_->setContentMode(UIViewContentModeScaleAspectFit);
    }

    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    // While a transition runs, the table waits kTableDelay seconds (1.0), so it does not stand
    // over the scene being left; dropViews cancels this request if the visit ends first.
    if (sceneManager() && sceneManager()->transition())
        loop->performSelector(this, callfunc_selector(OptionScene::showTable), kTableDelay);
    else
        showTable();
    // This makes Done look active at once, but donePressed_ is still true, so a tap before
    // doneOnceEntered does nothing.
    enableDoneButton();
}

void OptionScene::showTable() {
    // A delayed call can land after the views were dropped, and it then does nothing. Without a GL
    // view the header is set but nothing is shown.
    if (!optionTable_ || !titleBar_) return;
    if (logoHolderView_) containerView_->addSubview(logoHolderView_);
    optionTable_->setTableHeaderView(containerView_);
    optionTable_->addSubview(containerView_);
    EAGLView* glView = CCDirector::sharedDirector()->openGLView();
    if (!glView) return;
    glView->addSubview(optionTable_);
    glView->addSubview(titleBar_);
}

void OptionScene::enableDoneButton() {
    if (doneButton_) doneButton_->setEnabled(true);
}

// ---------------------------------------------------------------- leaving

void OptionScene::doneButtonPressed(NSObject*) {
    // Taps before entry has finished are ignored, and so is every tap after the first, because the
    // guard is set again below.
    if (donePressed_) return;
    // The scene change is asked for first, and the views are taken down last, within the same tap.
    if (sceneManager()) sceneManager()->changeSceneWithKey("MainMenuScene");
    if (sceneManager() && sceneManager()->soundManager()) sceneManager()->soundManager()->playSFX("tappingEffect");
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance())
        if (facebook->delegate() == this) facebook->setDelegate(nullptr);
    donePressed_ = true;
    if (doneButton_) doneButton_->setEnabled(false);
    // The views come down now rather than on exit, so they never stand over the main menu.
    removeScene();
}

// Used by Done, the credits row and cleanScene: the views go first, then the cocos children, then
// the assets that no node uses any more.
void OptionScene::removeScene() {
    dropViews();
    removeAllChildrenWithCleanup(true);
    AssetManager::removedAllUnused();
}

void OptionScene::dropViews() {
    // A pending showTable would add views that are released below, so it is cancelled.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    // Data source and delegate are cleared before the table is let go, so it cannot call into this
    // scene afterwards; the bar and Done are unhooked the same way.
    if (optionTable_) {
        optionTable_->setDataSource(nullptr);
        optionTable_->setDelegate(nullptr);
        optionTable_->removeFromSuperview();
    }
    if (titleBar_) {
        titleBar_->setDelegate(nullptr);
        titleBar_->removeFromSuperview();
    }
    if (doneButton_) doneButton_->setTarget(nullptr);
    // Done and the table rows call in here from their own touch handling:
    // the views go when the pass ends.
    auto drop = [](auto*& field) {
        if (field) field->autorelease();
        field = nullptr;
    };
    drop(optionTable_);
    drop(titleBar_);
    drop(doneButton_);
    drop(containerView_);
    drop(logoHolderView_);
    drop(soundSwitch_);
    drop(transitionSwitch_);
    drop(vibrateSwitch_);
}

void OptionScene::cleanScene() {
    note("cleanScene");
    // Done and the credits row took the views down already.
    if (optionTable_ || titleBar_) removeScene();
    // The delegate is released only if it still points at this scene.
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance())
        if (facebook->delegate() == this) facebook->setDelegate(nullptr);
}

// ---------------------------------------------------------------- switches

void OptionScene::transitionSwitchAction(UISwitch* sender) {
    if (!sender) return;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The value is stored at once; synchronizeSoon leaves the write to disk for later.
    defaults.setBool(sender->isOn(), kDefaultsTransition);
    defaults.synchronizeSoon();
}

void OptionScene::soundSwitchAction(UISwitch* sender) {
    if (!sender) return;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(sender->isOn(), kDefaultsSoundIsOn);
    defaults.synchronizeSoon();
    // When a sound manager exists, the music follows the switch straight away: on starts cookieBGM
    // looping, off stops it.
    SoundManager* sound = sceneManager() ? sceneManager()->soundManager() : nullptr;
    if (!sound) return;
    if (sender->isOn())
        sound->playBGM("cookieBGM", true);
    else
        sound->stopBGM();
}

void OptionScene::vibrateSwitchAction(UISwitch* sender) {
    if (!sender) return;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(sender->isOn(), kDefaultsVibrate);
    defaults.synchronizeSoon();
}

// The switch comes back autoreleased, with its action bound through the member pointer; the cell
// that holds it and the ns_assign in tableViewCellForRowAtIndexPath keep it alive.
UISwitch* OptionScene::makeSwitch(bool on, void (OptionScene::*action)(UISwitch*)) {
    auto* s = new UISwitch(CGRectZero);
    s->setOn(on);
    s->addAction([this, action](UIControl* sender) { (this->*action)(static_cast<UISwitch*>(sender)); },
                 UIControlEventValueChanged);
    return ns_autorelease(s);
}

// ---------------------------------------------------------------- table

int OptionScene::numberOfSectionsInTableView(UITableView*) { return 4; }

int OptionScene::tableViewNumberOfRowsInSection(UITableView*, int section) {
    // The game options section shows the vibration row only when kDefaultsVibrator is true, giving
    // 3 rows then and 2 otherwise. That key decides only whether the row exists; the switch itself
    // reads kDefaultsVibrate.
    if (section == kGameOptionsSection)
        return NSUserDefaults::standardUserDefaults().boolForKey(kDefaultsVibrator) ? 3 : 2;
    // Each other section has one row, and a section number outside 0 to 3 has none.
    return section >= 0 && section < 4 ? 1 : 0;
}

std::string OptionScene::tableViewTitleForHeaderInSection(UITableView*, int section) {
    // Section numbers outside the four sections get an empty title.
    switch (section) {
        case kGameOptionsSection: return localized("Game Options");
        case kFacebookSection: return localized("Facebook");
        case kRateSection: return localized("Love Zuli's Cookies2?");
        case kCreditsSection: return localized("Credits");
        default: return {};
    }
}

UITableViewCell* OptionScene::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = UITableViewCell::cellWithStyle(UITableViewCellStyleDefault, kCellIdentifier);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    UISwitch* accessory = nullptr;
    std::string text;
    switch (indexPath.section()) {
        case kGameOptionsSection:
            // Row 0 is transitions, row 1 is sound, and any other row is vibration.
            if (indexPath.row() == 0) {
                text = localized("Scene Transitions:");
                accessory = makeSwitch(defaults.boolForKey(kDefaultsTransition), &OptionScene::transitionSwitchAction);
                // Each build of a switch row replaces the kept switch, so the field holds the
                // switch of whichever cell was built last.
                ns_assign(transitionSwitch_, accessory);
            } else if (indexPath.row() == 1) {
                text = localized("Sound:");
                accessory = makeSwitch(defaults.boolForKey(kDefaultsSoundIsOn), &OptionScene::soundSwitchAction);
                ns_assign(soundSwitch_, accessory);
            } else {
                text = "Vibration: ";
                accessory = makeSwitch(defaults.boolForKey(kDefaultsVibrate), &OptionScene::vibrateSwitchAction);
                ns_assign(vibrateSwitch_, accessory);
            }
            break;
        case kFacebookSection: {
            vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
            // The wording is fixed when the cell is built; the reloadData calls after a log-in or
            // log-out bring it up to date.
            text = localized(facebook && facebook->isLoggedIn() ? "Log out of your account" : "Log in with your account");
            break;
        }
        case kRateSection: text = localized("Rate this application"); break;
        case kCreditsSection: text = localized("View the people behind this"); break;
        default: break;
    }
    cell->textLabel()->setText(text);
    // A reused cell may still carry a switch from a switch row; it is hidden and taken off, so the
    // Facebook, rating and credits rows show none.
    if (accessory) {
        cell->setAccessoryView(accessory);
    } else if (cell->accessoryView()) {
        cell->accessoryView()->setHidden(true);
        cell->setAccessoryView(nullptr);
    }
    return cell;
}

// Tag kConnectionFailedAlertTag keeps this alert out of the log-out handling in
// alertViewClickedButtonAtIndex.
void OptionScene::connectionFailed() {
    showConnectionFailedAlert(kConnectionFailedAlertTag);
}

void OptionScene::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    switch (indexPath.section()) {
        case kFacebookSection: {
            bool online = false;
            // The connection is checked again before each log-in; with no network manager the row
            // counts as offline.
            if (NetworkManager* network = networkManager()) {
                network->loadCheckConnection();
                online = network->internetActive();
            }
            // The table reloads before acting, so the row's log-in or log-out text is current.
            tableView->reloadData();
            if (online)
                loginToFacebook();
            else
                connectionFailed();
            break;
        }
        case kRateSection:
            tableView->reloadData();
            // A rating page that cannot be opened is reported as a failed connection.
            if (!UIApplication::sharedApplication()->openURL(kRatingPageURL)) connectionFailed();
            break;
        case kCreditsSection:
            // As with Done, the change is asked for first and the views are taken down at once.
            if (sceneManager()) sceneManager()->changeSceneWithKey("CreditScene");
            removeScene();
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- Facebook

void OptionScene::loginToFacebook() {
    vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
    if (!facebook) return;
    // When already logged in, the row asks before logging out. The alert's first button, index 0,
    // is YES.
    if (facebook->isLoggedIn()) {
        UIAlertView* alert = UIAlertView::alertWithTitle(localized("Facebook"),
                                                         localized("Are you sure you want to logout Facebook?"), this,
                                                         localized("YES"), {localized("NO")});
        alert->setTag(kLogoutAlertTag);
        alert->show();
        return;
    }
    // Marks the log-in as the row's own, so that didLoginError reports its failure.
    loginAsked_ = true;
    facebook->loginWithPermissions({}, kFacebookUrlSchemeSuffix);
}

void OptionScene::alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) {
    // Only YES, index 0, on the log-out alert logs out; the connection alerts carry tag
    // kConnectionFailedAlertTag and fall through.
    if (!alertView || alertView->tag() != kLogoutAlertTag || buttonIndex != 0) return;
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance()) facebook->logout();
    // Reloading makes the row offer log-in again.
    if (optionTable_) optionTable_->reloadData();
}

void OptionScene::didLoginError(bool, const FacebookError& error) {
    // Only the answer to the row's own log-in is told, and only once.
    const bool asked = loginAsked_;
    loginAsked_ = false;
    vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
    // A call that finds the session logged in only refreshes the row, and no alert shows.
    if (facebook && facebook->isLoggedIn()) {
        if (optionTable_) optionTable_->reloadData();
        return;
    }
    // The failure alert shares the connection alert's tag, so dismissing it never logs out.
    if (asked) showFacebookLoginFailedAlert(error, kConnectionFailedAlertTag);
}
