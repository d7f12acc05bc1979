#pragma once
// The game's one door to Facebook: starts the session at launch, signs the
// player in and out, hands the sign-in's return URL to the session, opens the
// feed dialog, uploads photos and keeps the signed-in player's record
// (vnFacebookUser). Results go to one delegate. The session itself belongs to
// the FacebookClient; the manager always asks it whether it is open.
//
// Main thread only, apart from the delegate property, which may be read and
// written from any thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "services/FacebookClient.h"

class vnFacebookRequest;
class vnFacebookRequestUploadPhoto;
class vnFacebookUser;

// All optional; not owned by the manager.
class vnFacebookManagerDelegate {
public:
    virtual ~vnFacebookManagerDelegate() = default;
    virtual void didLoginError(bool loggedIn, const FacebookError& error) {}
    virtual void didFetchUserDetailsError(bool fetched, const FacebookError& error) {}
    virtual void didFetchLikedAppsError(const PlistValue::Array& likedApps, const FacebookError& error) {}
    virtual void didFinishUploadingPhotoUploadStateError(vnFacebookRequestUploadPhoto* request, bool uploaded,
                                                         const FacebookError& error) {}
    virtual void didFinishGraphRequestRequestFinishedError(const PlistValue::Dict& graphObject, bool finished,
                                                           const FacebookError& error) {}
    virtual void didFinishShareRequestError(bool shared, const FacebookError& error) {}
};

class vnFacebookManager : public NSObject {
public:
    // Made with init on first use.
    static vnFacebookManager* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    vnFacebookManager() = default;
    bool init() { return true; }

    // The client of the session: an HttpFacebookClient unless one was set first (tests).
    FacebookClient* client();
    void setClient(FacebookClient* client);

    const std::string& fbAppId() const { return fbAppId_; }
    vnFacebookManagerDelegate* delegate() const { return delegate_.load(); }
    void setDelegate(vnFacebookManagerDelegate* delegate) { delegate_.store(delegate); }
    // May be null (after a log-out or a closed session).
    vnFacebookUser* user() const { return user_; }
    bool isLoggedIn();
    const std::string& facebookUrl() const { return facebookUrl_; }
    void setFacebookUrl(const std::string& url) { facebookUrl_ = url; }

    // At launch: a new session that opens silently from a cached token.
    void startFacebookWithUrlSchemeSuffix(const std::string& urlSchemeSuffix);
    // The same on the session there is.
    void startFacebook();
    // Only URLs of the scheme "fb<app id><suffix>" reach the session; any other answers NO.
    bool handleOpenURL(const std::string& url);

    // A new session, opened with the log-in; the outcome reaches didLoginError.
    void loginWithPermissions(const std::vector<std::string>& permissions, const std::string& urlSchemeSuffix);
    void loginWithPermissions(const std::vector<std::string>& permissions);
    // Answers whether the session opened at once (from a cached token).
    bool loginWithPermissionAllowLoginUI(const std::vector<std::string>& permissions, bool allowLoginUI);
    void requestAdditionalPermissions(const std::vector<std::string>& permissions);
    // Closes the session, clears its cached token, deletes the archive, drops the user.
    void logout();

    void shareOnFeed(vnFacebookRequest* request);
    void shareOnUserFeed(const std::string& userId, const PlistValue::Dict& parameters);
    void uploadPhoto(vnFacebookRequestUploadPhoto* request);
    void uploadPhotoToAlbum(vnFacebookRequestUploadPhoto* request, const std::string& graphPath);
    void postOnFeed(const PlistValue::Dict& parameters);
    void postStatusUpdate(const std::string& message);
    void postOnUserFeed(const std::string& userId, const PlistValue::Dict& parameters);
    void requestForLikedApps();
    void postOnActivityGraph(const std::string& nameSpace, const std::string& action, const std::string& objectKey,
                             const std::string& objectURL);
    void viewApp();
    void getUser();

    // A state change of the session being opened.
    void sessionStateChanged(FacebookSessionState state, const FacebookError& error);

protected:
    ~vnFacebookManager() override;

private:
    void openWithLoginUI();
    void dropUser();
    // Completions check it, so a purged manager hears nothing.
    std::weak_ptr<bool> aliveToken();

    FacebookClient* client_ = nullptr;  // retained
    std::string fbAppId_;
    std::string urlSchemeSuffix_;
    std::atomic<vnFacebookManagerDelegate*> delegate_{nullptr};
    vnFacebookUser* user_ = nullptr;  // retained
    std::string facebookUrl_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
