#include "ui/FacebookFailedAlert.h"

#include "foundation/Log.h"
#include "services/FacebookClient.h"
#include "ui/ConnectionFailedAlert.h"

void showFacebookFailedAlert(int tag) { showDismissAlert("Network Error", "Failed to connect to Facebook", tag); }

bool showFacebookLoginFailedAlert(const FacebookError& error, int tag) {
    if (error.code == FacebookError::kLoginCancelled || error.code == FacebookError::kLoginDenied) return false;
    // The description may come from the service: a short piece of it is enough.
    NSLog("Facebook log-in failed (%d): %.200s", error.code, error.description.c_str());
    showFacebookFailedAlert(tag);
    return true;
}
