#include "scenes/TwitterScene.h"

void TwitterScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
