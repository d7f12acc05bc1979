/*
 * Shows alerts with only a dismiss button. Their title, message and button text are looked up in
 * the main bundle's localized strings, and the tag lets the scene recognise the alert.
 */
#include "ui/ConnectionFailedAlert.h"

#include "foundation/NSBundle.h"
#include "ui/UIAlertView.h"

void showDismissAlert(const std::string& titleKey, const std::string& messageKey, int tag) {
    auto localized = [](const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key); };
    UIAlertView* alert =
        UIAlertView::alertWithTitle(localized(titleKey), localized(messageKey), nullptr, localized("Dismiss"), {});
    if (!alert) return;
    alert->setTag(tag);
    alert->show();
}

void showConnectionFailedAlert(int tag) { showDismissAlert("Connection Failed", "No internet connection found", tag); }
