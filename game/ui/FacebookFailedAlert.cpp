#include "ui/FacebookFailedAlert.h"

#include <string>

#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "services/FacebookClient.h"
#include "ui/UIAlertView.h"

void showFacebookFailedAlert(int tag) {
    auto localized = [](const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key); };
    UIAlertView* alert = UIAlertView::alertWithTitle(localized("Network Error"), localized("Failed to connect to Facebook"),
                                                     nullptr, localized("Dismiss"), {});
    if (!alert) return;
    alert->setTag(tag);
    alert->show();
}

bool showFacebookLoginFailedAlert(const FacebookError& error, int tag) {
    if (error.code == FacebookError::kLoginCancelled || error.code == FacebookError::kLoginDenied) return false;
    // The description may come from the service: a short piece of it is enough.
    NSLog("Facebook log-in failed (%d): %.200s", error.code, error.description.c_str());
    showFacebookFailedAlert(tag);
    return true;
}
