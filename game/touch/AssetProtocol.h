#pragma once
// Objects built from an entry of the asset catalogue.
#include <string>

class Asset;

class AssetProtocol {
public:
    virtual ~AssetProtocol() = default;
    // The entry of the key (variants and the fallback included), then initWithAsset.
    virtual bool initWithAssetKey(const std::string& key) = 0;
    // False for a null asset.
    virtual bool initWithAsset(Asset* asset) = 0;
};
