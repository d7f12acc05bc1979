#include "scenes/OptionScene.h"

void OptionScene::setNetworkManager(NetworkManager* manager) { storeNetworkManager(manager); }
