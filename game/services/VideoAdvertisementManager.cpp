/*
 * Runs one video-ad request for a game section. It shows an overlay view above the game and asks
 * its frequency rule. Then it either plays an ad through a client from the factory (or the no-ad
 * client), or posts the remove notification at once. While an ad runs, music is paused, the busy
 * agent is set and a spinner appears after a delay. The client's reports lead to adPlayerShutdown,
 * which undoes all of this and ends in _nextScene. playing_ keeps the shutdown from running twice,
 * and a time-out ends the request when the server gave no response.
 */
#include "services/VideoAdvertisementManager.h"

#include <cmath>

#include "CCDirector.h"
#include "Platforms/Linux/EAGLView.h"
#include "SimpleAudioEngine.h"
#include "device/UIScreen.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "services/AnalyticsClient.h"
#include "services/NoVideoAdClient.h"
#include "services/VarnelConfigs.h"
#include "ui/BusyAgent.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIColor.h"

namespace {
void analytics(const std::string& event) { AnalyticsClient::shared().logEvent(event); }

// A rotation by half a turn, used for the landscape pad layout.
const CGAffineTransform kHalfTurn{-1, 0, 0, -1, 0, 0};
}  // namespace

VideoAdvertisementManager::VideoAdvertisementManager()
    : rule_(PopUpFrequencyRule::User::VideoAd, [this] { return connected(); }) {}

VideoAdvertisementManager::~VideoAdvertisementManager() {
    // Scheduled spinner and time-out calls are cancelled so they cannot reach a destroyed object.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    dropClient();
    if (spinner_) spinner_->removeFromSuperview();
    CC_SAFE_RELEASE(spinner_);
}

bool VideoAdvertisementManager::init() {
    if (!UIViewController::init()) return false;
    pending_ = false;
    return true;
}

bool VideoAdvertisementManager::isPad() { return NSUserDefaults::standardUserDefaults().boolForKey(kDefaultsIsPad); }
bool VideoAdvertisementManager::isPortrait() {
    return NSUserDefaults::standardUserDefaults().boolForKey(kDefaultsPortrait);
}

bool VideoAdvertisementManager::connected() const {
    // Without an injected function, the reachability monitor decides.
    return connected_ ? connected_() : PopUpFrequencyRule::connectedToInternet();
}

void VideoAdvertisementManager::loadView() {
    UIView* view = UIView::viewWithFrame(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::clearColor());
    view->setOpaque(false);
    // Touches go through to the game below.
    view->setUserInteractionEnabled(false);
    view->setHidden(true);
    // On a pad in landscape the whole overlay is turned half a turn.
    if (isPad() && !isPortrait()) view->setTransform(kHalfTurn);
    setView(view);
}

std::string VideoAdvertisementManager::appId() const {
    NSLogDebug("appId, %s", kAdAppId);
    return kAdAppId;
}

bool VideoAdvertisementManager::testMode() const {
    NSLogDebug("testMode is %d", 0);
    // Test mode is always off here.
    return false;
}

std::string VideoAdvertisementManager::playedCounterKey(const std::string& name, const std::string& section) {
    return name + "PlayedCounter_" + section;
}

void VideoAdvertisementManager::playVideoAdforSection(const std::string& section) {
    view()->setHidden(false);
    pending_ = false;
    // For the video ad, check counts a chance on every call, even when no ad then plays.
    const bool show = rule_.check(section);
    if (connected()) NSLogDebug("hasInternet");
    if (!show) {
        NSLogDebug("No adds");
        pending_ = false;
        // With no ad, the waiting scene moves on at once.
        _nextScene();
        return;
    }
    PlistValue priority = VarnelConfigs::sharedInstance()->getPriorityForSection(section);
    const PlistValue::Array& pair = priority.asArray();
    // After a yes from the rule the array holds both entries, since check requires two. The
    // fallbacks only cover a shorter array.
    const std::string name = pair.size() >= 1 ? pair[0].asString() : section;
    const std::string enabled = pair.size() >= 2 ? pair[1].asString() : "";
    // Set before showAds, which may end the request at once.
    pending_ = true;
    showAds(name, section, enabled);
}

void VideoAdvertisementManager::showAds(const std::string& name, const std::string& section,
                                        const std::string& isEnable) {
    analytics("ShowAds");
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    const std::string key = playedCounterKey(name, section);
    // The played counter is raised for every section before the rhythm test. It is saved by the
    // synchronize in _nextScene or later, and check removes it on didReset.
    defaults.incrementIntegerForKey(key);
    // Only a name equal to kRhythmSection, enabled with "true", plays a movie.
    if (name == kRhythmSection && isEnable == "true") {
        analytics("ShowRhythm");
        playMovie();
        return;
    }
    // Nothing plays for other sections; the waiting scene must still move on.
    _nextScene();
}

void VideoAdvertisementManager::playMovie() {
    NSLogDebug("playMovie");
    // A previous client is dropped first so its reports cannot reach this request.
    dropClient();
    if (musicPause_)
        musicPause_(true);
    else
        SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    // The spinner appears only if the ad is still loading after kSpinnerDelay; _nextScene cancels
    // it otherwise.
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(VideoAdvertisementManager::showLoadingSpinner),
                                              kSpinnerDelay);
    analytics("PlayMovie");
    BusyAgent::defaultAgent()->makeBusy(true);
    // Set before the client is made, because the no-client path ends through adPlayerShutdown,
    // which does nothing unless playing_ is true.
    playing_ = true;

    VideoAdClient* client = factory_ ? factory_(appId(), testMode()) : NoVideoAdClient::create();
    if (!client) {
        NSLog("VideoAdvertisementManager: no ad client");
        adPlayerShutdown();
        return;
    }
    // The factory returns the client autoreleased; this retain is given back in dropClient.
    client->retain();
    client_ = client;
    client_->setDelegate(this);
    // Reset per request; only a preloaded player makes the shutdown log "playerShutdown".
    playerShown_ = false;

    UIView* player = client_->playerView();
    if (player) {
        CGRect bounds = view()->bounds();
        if (isPad()) {
            player->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
            if (!isPortrait()) player->setTransform(kHalfTurn);
        } else {
            player->setFrame(bounds);
        }
        player->setClipsToBounds(true);
    }
    client_->startPlaying();
}

void VideoAdvertisementManager::dropClient() {
    if (!client_) return;
    // The delegate is cleared before the release, so the client no longer points at this manager.
    client_->setDelegate(nullptr);
    if (UIView* player = client_->playerView()) player->removeFromSuperview();
    CC_SAFE_RELEASE_NULL(client_);
}

void VideoAdvertisementManager::endBusy() { BusyAgent::defaultAgent()->makeBusy(false); }

void VideoAdvertisementManager::_nextScene() {
    // Also drops a spinner still to come and the no-response time-out.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    hideLoadingSpinner();
    pending_ = false;
    // isViewLoaded keeps _nextScene from loading the view just to hide it.
    if (isViewLoaded()) view()->setHidden(true);
    NSNotificationCenter::defaultCenter()->postNotificationName(kRemoveMeNowNotification, nullptr);
    // Saves counters raised without a synchronize of their own, such as the played counter.
    NSUserDefaults::standardUserDefaults().synchronize();
}

void VideoAdvertisementManager::showLoadingSpinner() {
    // At most one spinner exists; it is owned here and released in hideLoadingSpinner or the
    // destructor.
    if (spinner_) return;
    spinner_ = new UIActivityIndicatorView(UIActivityIndicatorViewStyleWhiteLarge);
    CGRect bounds = view()->bounds();
    spinner_->setCenter(CGPointMake(bounds.size.width / 2, bounds.size.height / 2));
    view()->addSubview(spinner_);
    spinner_->startAnimating();
}

void VideoAdvertisementManager::hideLoadingSpinner() {
    if (!spinner_) return;
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
    CC_SAFE_RELEASE_NULL(spinner_);
}

// ---------------------------------------------------------------- ad client

void VideoAdvertisementManager::adPreloaded() {
    analytics("preloadComplete");
    // The player goes onto the OpenGL view when the director has one, otherwise onto the overlay.
    if (client_ && client_->playerView()) {
        if (EAGLView* glView = CCDirector::sharedDirector()->openGLView())
            glView->addSubview(client_->playerView());
        else
            view()->addSubview(client_->playerView());
    }
    playerShown_ = true;
    NSLogDebug("preloadComplete");
}

void VideoAdvertisementManager::adPlayerShutdown() {
    // A request already ended by the time-out hears nothing more.
    if (!playing_) return;
    playing_ = false;
    // Paired with the release at the end, so this object lives through the cleanup even if
    // something called here releases it.
    retain();
    if (playerShown_) analytics("playerShutdown");
    if (musicPause_)
        musicPause_(false);
    else
        SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    hideLoadingSpinner();
    endBusy();
    CCDirector::sharedDirector()->resume();
    dropClient();
    // On a pad the orientation lock is cleared here unless a landing page was shown; in that case
    // adDidDismissLandingPage clears it.
    if (!landingPageShown_ && isPad()) {
        NSUserDefaults::standardUserDefaults().setBool(false, kDefaultsOrientationLocked);
    }
    _nextScene();
    release();
}

void VideoAdvertisementManager::adServerDidNotRespond() {
    analytics("didNotReceiveServerResponse");
    NSLogDebug("No response from server");
    if (client_ && client_->playerView()) client_->playerView()->removeFromSuperview();
    // The client should still report its shutdown; the request ends without it after a while.
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(VideoAdvertisementManager::noResponseTimedOut),
                                              kNoResponseTimeout);
}

void VideoAdvertisementManager::noResponseTimedOut() {
    NSLog("VideoAdvertisementManager: no shutdown after the server gave no response, ending the request");
    // Ends through the normal shutdown; the playing_ test there turns a later shutdown from the
    // client into a no-op.
    adPlayerShutdown();
}

void VideoAdvertisementManager::adNotAvailable() {
    analytics("noAdAvailable");
    // Only logged; the request still ends when the client shuts down.
    NSLogDebug("noAdAvailable");
}

void VideoAdvertisementManager::adWillPresentLandingPage(int) {
    analytics("willPresentLandingPageForIndexPath");
    landingPageShown_ = true;
    NSLogDebug("willPresentLandingPageForIndexPath");
}

void VideoAdvertisementManager::adDidDismissLandingPage(int) {
    analytics("didDismissLandingPageForIndexPath");
    NSLogDebug("didDismissLandingPageForIndexPath");
    if (isPad()) NSUserDefaults::standardUserDefaults().setBool(false, kDefaultsOrientationLocked);
}

void VideoAdvertisementManager::adVideoStarted(int index) {
    analytics("videoAdStarted");
    NSLogDebug("videoAdStarted %d", index);
    // The busy state ends once playback starts, while the music stays paused until shutdown.
    endBusy();
}

void VideoAdvertisementManager::adVideoFinished(int index) {
    analytics("videoAdFinished");
    NSLogDebug("videoAdFinished %d", index);
    endBusy();
}

void VideoAdvertisementManager::adClientReported(const std::string& event) {
    analytics(event);
    NSLogDebug("%s", event.c_str());
    // Every report passed through here also ends the busy state.
    endBusy();
}
