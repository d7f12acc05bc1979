#include "scenes/LoadingScene.h"

#include "services/vnCrashLogger.h"

void LoadingScene::loadSystem() {
    GameScene::loadSystem();
    vnCrashLogger* crashLogger = vnCrashLogger::sharedInstance();
    crashLogger->setIsEnabled(true);
    crashLogger->processPendingLogs();
}
