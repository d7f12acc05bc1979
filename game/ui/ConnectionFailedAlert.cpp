#include "ui/ConnectionFailedAlert.h"

#include <string>

#include "foundation/NSBundle.h"
#include "ui/UIAlertView.h"

void showConnectionFailedAlert(int tag) {
    auto localized = [](const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key); };
    UIAlertView* alert = UIAlertView::alertWithTitle(localized("Connection Failed"),
                                                     localized("No internet connection found"), nullptr,
                                                     localized("Dismiss"), {});
    if (!alert) return;
    alert->setTag(tag);
    alert->show();
}
