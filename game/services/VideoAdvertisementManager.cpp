#include "services/VideoAdvertisementManager.h"

#include "device/UIScreen.h"
#include "services/ServiceCallLog.h"
#include "ui/UIColor.h"

bool VideoAdvertisementManager::init() {
    if (!UIViewController::init()) return false;
    ServiceCallLog::shared().record("VideoAdvertisementManager init");
    return true;
}

void VideoAdvertisementManager::loadView() {
    UIView* view = UIView::viewWithFrame(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::clearColor());
    view->setOpaque(false);
    // Touches go through to the game below.
    view->setUserInteractionEnabled(false);
    setView(view);
}
