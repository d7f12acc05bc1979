#pragma once
// The node that shows a TMX map: one CCTMXLayer child per visible layer, with
// z-order and tag both the layer's number among the visible layers, and the
// map's geometry, object groups and properties kept for lookups.
#include <optional>
#include <string>

#include "CCNode.h"
#include "CCTMXXMLParser.h"

class CCTMXLayer;

class CCTMXTiledMap : public CCNode {
public:
    // Autoreleased; nullptr when the map is refused.
    static CCTMXTiledMap* tiledMapWithTMXFile(const std::string& tmxFile);
    static CCTMXTiledMap* tiledMapWithXML(const std::string& tmxString, const std::string& resourcePath);

    CCTMXTiledMap() = default;
    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    CGSize mapSize() const { return mapSize_; }
    CGSize tileSize() const { return tileSize_; }
    int mapOrientation() const { return mapOrientation_; }
    // Of CCTMXObjectGroup.
    CCArray* objectGroups() const { return objectGroups_; }
    const CCTMXProperties& properties() const { return properties_; }

    CCTMXLayer* layerNamed(const std::string& layerName) const;
    CCTMXObjectGroup* objectGroupNamed(const std::string& groupName) const;
    std::optional<std::string> propertyNamed(const std::string& propertyName) const;
    // Keys are plain GIDs: flip bits are cleared before the lookup.
    const CCTMXProperties* propertiesForGID(uint32_t gid) const;

    // The tileset a layer draws with: the one with the highest first GID not
    // above the layer's GIDs; none for a layer without tiles.
    static CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

protected:
    ~CCTMXTiledMap() override;

private:
    bool buildWithMapInfo(CCTMXMapInfo* mapInfo);
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    CGSize mapSize_{};
    CGSize tileSize_{};
    int mapOrientation_ = kCCTMXOrientationOrtho;
    CCArray* objectGroups_ = nullptr;  // held
    CCTMXProperties properties_;
    std::map<uint32_t, CCTMXProperties> tileProperties_;
};
