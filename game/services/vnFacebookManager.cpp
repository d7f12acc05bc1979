/*
 * Connects the game to Facebook through one retained FacebookClient, created on first use by
 * client(). Every session check asks that client. Opening a session leads through
 * sessionStateChanged to getUser, which replaces the retained vnFacebookUser and archives it.
 * Closing leads to logout. Asynchronous completions hold a weak alive token and return early once
 * the manager is destroyed. Results go to the delegate only if one is set at the moment a
 * completion runs.
 */
#include "services/vnFacebookManager.h"

#include "foundation/Log.h"
#include "services/FacebookSettings.h"
#include "services/HttpFacebookClient.h"
#include "services/vnFacebookRequest.h"
#include "services/vnFacebookUser.h"
#include "ui/UIApplication.h"

namespace {
vnFacebookManager* gSharedVnFacebookManager = nullptr;

// The caller gets the single reference and gives it back through dropUser.
vnFacebookUser* newUser() {
    auto* user = new vnFacebookUser();
    user->init();
    return user;
}
}  // namespace

vnFacebookManager* vnFacebookManager::sharedInstance() {
    if (!gSharedVnFacebookManager) {
        gSharedVnFacebookManager = new vnFacebookManager();
        // init always returns true here, so the release branch is never taken.
        if (!gSharedVnFacebookManager->init()) CC_SAFE_RELEASE_NULL(gSharedVnFacebookManager);
    }
    return gSharedVnFacebookManager;
}

// If this release destroys the manager, the destructor clears the alive flag and pending
// completions stay silent.
void vnFacebookManager::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gSharedVnFacebookManager); }

vnFacebookManager::~vnFacebookManager() {
    *alive_ = false;
    CC_SAFE_RELEASE_NULL(client_);
    CC_SAFE_RELEASE_NULL(user_);
}

std::weak_ptr<bool> vnFacebookManager::aliveToken() { return alive_; }

FacebookClient* vnFacebookManager::client() {
    // Made lazily with its one reference owned by the manager. Set a client before any call that
    // reaches client(), or the default one is created.
    if (!client_) {
        auto* client = new HttpFacebookClient();
        client->init();
        client_ = client;
    }
    return client_;
}

void vnFacebookManager::setClient(FacebookClient* client) { ns_assign(client_, client); }

bool vnFacebookManager::isLoggedIn() { return client()->isSessionOpen(); }

void vnFacebookManager::dropUser() { CC_SAFE_RELEASE_NULL(user_); }

// ---------------------------------------------------------------- session

void vnFacebookManager::startFacebookWithUrlSchemeSuffix(const std::string& urlSchemeSuffix) {
    // Unlike the other entry points, this one always reloads the app id from the bundle. The
    // session is created with no permissions.
    fbAppId_ = FacebookSettings::appIdFromBundle();
    urlSchemeSuffix_ = urlSchemeSuffix;
    client()->createSession(fbAppId_, {}, urlSchemeSuffix);
    startFacebook();
}

void vnFacebookManager::startFacebook() {
    if (fbAppId_.empty()) fbAppId_ = FacebookSettings::appIdFromBundle();
    dropUser();
    // A fresh, empty user replaces any earlier one before the silent open.
    user_ = newUser();
    client()->openSessionWithoutLoginUI();
    // If the session opens from a cached token and load finds no archived user, the record is
    // fetched from the server. If load succeeds, the archive serves as the user.
    if (client()->isSessionOpen() && !user_->load()) getUser();
}

bool vnFacebookManager::handleOpenURL(const std::string& url) {
    const std::string scheme = FacebookSettings::urlScheme(fbAppId_, urlSchemeSuffix_);
    if (!FacebookSettings::urlHasScheme(url, scheme)) {
        NSLog("vnFacebookManager: ignored a URL that is not the log-in's");
        return false;
    }
    return client()->handleOpenURL(url);
}

void vnFacebookManager::loginWithPermissions(const std::vector<std::string>& permissions,
                                             const std::string& urlSchemeSuffix) {
    if (fbAppId_.empty()) fbAppId_ = FacebookSettings::appIdFromBundle();
    // The suffix is kept for handleOpenURL and later logins without one.
    urlSchemeSuffix_ = urlSchemeSuffix;
    client()->createSession(fbAppId_, permissions, urlSchemeSuffix);
    openWithLoginUI();
}

void vnFacebookManager::loginWithPermissions(const std::vector<std::string>& permissions) {
    loginWithPermissionAllowLoginUI(permissions, true);
}

bool vnFacebookManager::loginWithPermissionAllowLoginUI(const std::vector<std::string>& permissions,
                                                       bool allowLoginUI) {
    if (fbAppId_.empty()) fbAppId_ = FacebookSettings::appIdFromBundle();
    client()->createSession(fbAppId_, permissions, urlSchemeSuffix_);
    // On a silent open the Open state is handled at once: the user is fetched and the delegate is
    // told, then the method returns true. Through the login UI it returns false, and the outcome
    // arrives later.
    if (client()->openSessionWithoutLoginUI()) {
        sessionStateChanged(FacebookSessionState::Open, {});
        return true;
    }
    if (allowLoginUI) openWithLoginUI();
    return false;
}

void vnFacebookManager::openWithLoginUI() {
    std::weak_ptr<bool> alive = aliveToken();
    // The completion may come after a purge; the token check drops it then.
    client()->openSessionWithLoginUI([this, alive](FacebookSessionState state, const FacebookError& error) {
        auto flag = alive.lock();
        if (flag && *flag) sessionStateChanged(state, error);
    });
}

void vnFacebookManager::requestAdditionalPermissions(const std::vector<std::string>& permissions) {
    // Does nothing, and notifies no one, while the session is closed.
    if (client()->isSessionOpen()) client()->requestNewPermissions(permissions);
}

void vnFacebookManager::logout() {
    // The token is cleared first, then the archived user, then the in-memory user. After this,
    // user() is null.
    client()->closeAndClearTokenInformation();
    vnFacebookUser::removeArchive();
    dropUser();
}

void vnFacebookManager::sessionStateChanged(FacebookSessionState state, const FacebookError& error) {
    switch (state) {
    case FacebookSessionState::Open:
        // The user fetch only starts here. Its result reaches didFetchUserDetailsError after
        // didLoginError has been called.
        getUser();
        if (vnFacebookManagerDelegate* d = delegate()) d->didLoginError(true, error);
        break;
    case FacebookSessionState::Closed:
    case FacebookSessionState::ClosedLoginFailed:
        // Both closed states log out fully before the delegate hears false.
        logout();
        if (vnFacebookManagerDelegate* d = delegate()) d->didLoginError(false, error);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- requests

void vnFacebookManager::shareOnFeed(vnFacebookRequest* request) {
    // A null request opens the dialog with no parameters. Any result other than Completed, such as
    // a cancel, is reported as false.
    PlistValue::Dict parameters = request ? request->parameters() : PlistValue::Dict{};
    std::weak_ptr<bool> alive = aliveToken();
    client()->openDialog("feed", parameters, [this, alive](FacebookDialogResult result, const FacebookError& error) {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        if (vnFacebookManagerDelegate* d = delegate())
            d->didFinishShareRequestError(result == FacebookDialogResult::Completed, error);
    });
}

void vnFacebookManager::shareOnUserFeed(const std::string& userId, const PlistValue::Dict& parameters) {
    // A copy gets "to", which replaces any "to" already in the parameters. No session check is
    // made and the result is ignored.
    PlistValue::Dict withRecipient = parameters;
    withRecipient["to"] = userId;
    client()->openDialog("feed", withRecipient, [](FacebookDialogResult, const FacebookError&) {});
}

void vnFacebookManager::uploadPhoto(vnFacebookRequestUploadPhoto* request) {
    uploadPhotoToAlbum(request, "me/photos");
}

void vnFacebookManager::uploadPhotoToAlbum(vnFacebookRequestUploadPhoto* request, const std::string& graphPath) {
    if (!client()->isSessionOpen()) {
        NSLog("vnFacebookManager: Unable to upload photo, there is no valid session");
        return;
    }
    PlistValue::Dict parameters = request ? request->parameters() : PlistValue::Dict{};
    ns_retain(request);  // held until the reply
    std::weak_ptr<bool> alive = aliveToken();
    client()->graphPost(graphPath, parameters, [this, alive, request](const PlistValue&, const FacebookError& error) {
        auto flag = alive.lock();
        if (flag && *flag)
            if (vnFacebookManagerDelegate* d = delegate())
                d->didFinishUploadingPhotoUploadStateError(request, !error.isError(), error);
        // The release runs even when the manager is gone, so the retain above is balanced on every
        // reply.
        if (request) request->release();
    });
}

void vnFacebookManager::postOnFeed(const PlistValue::Dict& parameters) {
    // Posts to the graph path "me", not "me/feed". Replies are ignored.
    client()->graphPost("me", parameters, [](const PlistValue&, const FacebookError&) {});
}

void vnFacebookManager::postStatusUpdate(const std::string& message) {
    client()->graphPost("me/feed", {{"message", message}}, [](const PlistValue&, const FacebookError&) {});
}

void vnFacebookManager::postOnUserFeed(const std::string& userId, const PlistValue::Dict& parameters) {
    if (!client()->isSessionOpen()) return;
    client()->graphPost(userId + "/feed", parameters, [](const PlistValue&, const FacebookError&) {});
}

void vnFacebookManager::requestForLikedApps() {
    if (!client()->isSessionOpen()) {
        NSLog("vnFacebookManager: Unable to request for liked apps, there is no valid session");
        return;
    }
    std::weak_ptr<bool> alive = aliveToken();
    client()->graphGet("me/likes", [this, alive](const PlistValue& result, const FacebookError& error) {
        auto flag = alive.lock();
        // On an error the delegate is not called at all. On success it gets the "data" array with
        // an empty error.
        if (!flag || !*flag || error.isError()) return;
        if (vnFacebookManagerDelegate* d = delegate()) d->didFetchLikedAppsError(result["data"].asArray(), {});
    });
}

void vnFacebookManager::postOnActivityGraph(const std::string& nameSpace, const std::string& action,
                                            const std::string& objectKey, const std::string& objectURL) {
    if (!client()->isSessionOpen()) {
        NSLog("vnFacebookManager: Unable to post on activity graph, there is no valid session");
        return;
    }
    PlistValue::Dict graphObject{{objectKey, objectURL}};
    std::weak_ptr<bool> alive = aliveToken();
    // For nameSpace "mygame" and action "cook", the path is "me/mygame:cook". The object
    // dictionary is captured so it can be handed back to the delegate.
    client()->graphPost("me/" + nameSpace + ":" + action, graphObject,
                        [this, alive, graphObject](const PlistValue&, const FacebookError& error) {
                            auto flag = alive.lock();
                            if (!flag || !*flag) return;
                            if (vnFacebookManagerDelegate* d = delegate())
                                d->didFinishGraphRequestRequestFinishedError(graphObject, !error.isError(), error);
                        });
}

void vnFacebookManager::viewApp() {
    // Does nothing when no URL was set.
    if (!facebookUrl_.empty()) UIApplication::sharedApplication()->openURL(facebookUrl_);
}

void vnFacebookManager::getUser() {
    std::weak_ptr<bool> alive = aliveToken();
    client()->graphGet("me", [this, alive](const PlistValue& result, const FacebookError& error) {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        FacebookError failure = error;
        // A reply that comes after a log-out must not bring the archive back.
        if (!failure.isError() && !client()->isSessionOpen())
            failure = {FacebookError::kNoSession, "The session closed before the user record came"};
        if (!failure.isError() && !result.isDict())
            failure = {FacebookError::kUnreadableReply, "The user record could not be read"};
        if (failure.isError()) {
            if (vnFacebookManagerDelegate* d = delegate()) d->didFetchUserDetailsError(false, failure);
            return;
        }
        // Only a readable reply from an open session replaces the user. The new record is saved
        // over the archive.
        dropUser();
        user_ = newUser();
        user_->initWithOpenGraphDetails(result.asDict());
        user_->save();
        if (vnFacebookManagerDelegate* d = delegate()) d->didFetchUserDetailsError(true, {});
    });
}
