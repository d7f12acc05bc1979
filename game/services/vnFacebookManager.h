#pragma once
// The Facebook session.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>
#include <vector>

#include "foundation/NSObject.h"

// Told how a log-in ended. Optional; not owned by the manager.
class vnFacebookManagerDelegate {
public:
    virtual ~vnFacebookManagerDelegate() = default;
    // An empty error text: the log-in went through.
    virtual void didLoginError(bool loggedIn, const std::string& error) {}
};

class vnFacebookManager : public NSObject {
public:
    // Made with init on first use.
    static vnFacebookManager* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    vnFacebookManager() = default;
    bool init() { return true; }

    // Starts the session with the URL-scheme suffix of the sign-in's return URL.
    void startFacebookWithUrlSchemeSuffix(const std::string& suffix);
    // Whether the session handled the URL (the stand-in has none: NO, unless a
    // test set another answer).
    bool handleOpenURL(const std::string& url);
    void setOpenURLAnswer(bool answer) { openURLAnswer_ = answer; }

    vnFacebookManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(vnFacebookManagerDelegate* delegate) { delegate_ = delegate; }
    bool isLoggedIn() const { return loggedIn_; }
    // Starts a log-in; the stand-in has no session, so nothing answers unless a
    // test calls finishLogin.
    void loginWithPermissions(const std::vector<std::string>& permissions, const std::string& urlSchemeSuffix);
    void logout();
    // Tests: a log-in ends (the delegate is told).
    void finishLogin(bool loggedIn, const std::string& error = "");

protected:
    ~vnFacebookManager() override = default;

private:
    bool openURLAnswer_ = false;
    bool loggedIn_ = false;
    vnFacebookManagerDelegate* delegate_ = nullptr;
};
