#pragma once
// The Facebook session.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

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

protected:
    ~vnFacebookManager() override = default;

private:
    bool openURLAnswer_ = false;
};
