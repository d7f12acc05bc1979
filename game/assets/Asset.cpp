/*
 * Builds an asset from a key and availability bits and describes it for logs; the catalogue fills
 * in the other fields afterwards.
 */
#include "assets/Asset.h"

#include "foundation/Format.h"

Asset* Asset::assetWithAssetKey(const std::string& key, int32_t resolution) {
    auto* asset = new Asset();
    if (!asset->initWithAssetKey(key, resolution)) {
        asset->release();
        return nullptr;
    }
    return ns_autorelease(asset);
}

bool Asset::initWithAssetKey(const std::string& key, int32_t resolution) {
    key_ = key;
    resolution_ = resolution;
    return true;
}

std::string Asset::description() const {
    // The float scale prints through %f, so 1.2 shows as 1.200000.
    return ns::format("%s | Key: %s | Scale: %f | Resolution : %d | Full Path: %s ", NSObject::description().c_str(),
                      key_.c_str(), scale_, resolution_, filePath_.c_str());
}
