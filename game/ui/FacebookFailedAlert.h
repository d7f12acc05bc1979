#pragma once
// The alert that tells the player a Facebook action could not reach the
// service: "Network Error", "Failed to connect to Facebook", one "Dismiss"
// button, no delegate.
struct FacebookError;

void showFacebookFailedAlert(int tag = 0);
// After a log-in the player asked for ended without a session: the alert
// above, unless the player ended it (cancelled, or declined on the page).
// Answers whether it was shown.
bool showFacebookLoginFailedAlert(const FacebookError& error, int tag = 0);
