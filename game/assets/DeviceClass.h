#pragma once
#include "assets/AssetManager.h"

// The device class the pictures are chosen for (kAssetDevice...).
inline int deviceClass() { return AssetManager::sharedInstance()->deviceResolution(); }

// Before the asset manager exists nothing is laid out for a tablet.
inline bool isTablet() {
    AssetManager* assets = AssetManager::sharedInstance();
    return assets && assets->deviceResolution() == kAssetDeviceTablet;
}
