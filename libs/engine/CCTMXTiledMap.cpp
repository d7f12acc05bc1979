/*
 * Builds the node for a TMX map from a parsed CCTMXMapInfo. Both init paths parse, insist on at
 * least one tileset, then buildWithMapInfo copies the map's geometry and properties and makes one
 * CCTMXLayer per visible layer through parseLayer. parseLayer picks the layer's tileset, builds
 * the layer and runs setupTiles. The content size grows to cover the largest layer, and later
 * lookups search the children, the held object-group array or the copied property maps.
 */
#include "CCTMXTiledMap.h"

#include <algorithm>

#include "CCTMXLayer.h"
#include "actions/CCAction.h"
#include "foundation/Assert.h"

CCTMXTiledMap* CCTMXTiledMap::tiledMapWithTMXFile(const std::string& tmxFile) {
    return cc_make<CCTMXTiledMap>([&](CCTMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

CCTMXTiledMap* CCTMXTiledMap::tiledMapWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return cc_make<CCTMXTiledMap>([&](CCTMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

bool CCTMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    NSAssert(!tmxFile.empty(), "TMXTiledMap: tmx file should not bi nil");
    if (tmxFile.empty()) return false;
    if (!CCNode::init()) return false;
    // The content size starts at zero so buildWithMapInfo can grow it to the widest and tallest
    // layer.
    setContentSize(CGSizeZero);

    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    if (!mapInfo) return false;
    // A map with no tilesets is refused, even one whose layers are all empty.
    bool found = mapInfo->tilesets()->count() != 0;
    NSAssert(found, "TMXTiledMap: Map not found. Please check the filename.");
    if (!found) return false;
    return buildWithMapInfo(mapInfo);
}

bool CCTMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    if (!CCNode::init()) return false;
    setContentSize(CGSizeZero);

    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithXML(tmxString, resourcePath);
    if (!mapInfo) return false;
    bool found = mapInfo->tilesets()->count() != 0;
    NSAssert(found, "TMXTiledMap: Map not found. Please check the filename.");
    if (!found) return false;
    return buildWithMapInfo(mapInfo);
}

CCTMXTiledMap::~CCTMXTiledMap() { CC_SAFE_RELEASE(objectGroups_); }

bool CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo) {
    mapSize_ = mapInfo->mapSize();
    tileSize_ = mapInfo->tileSize();
    mapOrientation_ = mapInfo->orientation();
    ns_assign(objectGroups_, mapInfo->objectGroups());
    properties_ = mapInfo->properties();
    tileProperties_ = mapInfo->tileProperties();

    int index = 0;
    for (CCTMXLayerInfo* layerInfo : mapInfo->layers()->as<CCTMXLayerInfo>()) {
        // Hidden layers get no node and take no number. With layers A (hidden), B and C, B gets
        // z-order and tag 0 and C gets 1.
        if (!layerInfo->visible) continue;
        CCTMXLayer* child = parseLayer(layerInfo, mapInfo);
        // One failing layer refuses the whole map.
        if (!child) return false;
        CCNode::addChild(child, index, index);
        ++index;

        CGSize size = contentSize_;
        CGSize layerSize = child->contentSize();
        // Layers of 320x256 and 400x200 points give a map content size of 400x256.
        setContentSize(CGSizeMake(std::max(size.width, layerSize.width), std::max(size.height, layerSize.height)));
    }
    return true;
}

CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::layerWithTilesetInfo(tileset, layerInfo, mapInfo);
    if (!layer) return nullptr;
    // The layer node owns the cells now.
    layerInfo->ownTiles = false;
    if (!layer->setupTiles()) return nullptr;
    return layer;
}

// Tilesets are tried from last to first, and for each one every cell is scanned for a non-empty
// GID at or above its first GID; the first match wins. With first GIDs 1 and 100 and cells 5 and
// 7, the second is skipped and the first is chosen.
CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    const uint32_t* tiles = layerInfo->tiles();
    if (!tiles) return nullptr;  // nothing to scan
    const uint64_t cells = layerInfo->cellCount();
    CCArray* tilesets = mapInfo->tilesets();
    // i-- > 0 walks from count - 1 down to 0 and does nothing for an empty array.
    for (uint32_t i = tilesets->count(); i-- > 0;) {
        auto* tileset = static_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        for (uint64_t z = 0; z < cells; ++z) {
            uint32_t gid = tiles[z] & kCCTMXFlippedMask;
            if (gid != 0 && gid >= tileset->firstGid) return tileset;
        }
    }
    // This happens when every cell is empty or every GID lies below every first GID.
    return nullptr;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const std::string& layerName) const {
    if (!children_) return nullptr;
    for (CCNode* child : children_->as<CCNode>()) {
        // dynamic_cast skips children that are not layers; the first name match is returned.
        auto* layer = dynamic_cast<CCTMXLayer*>(child);
        if (layer && layer->layerName() == layerName) return layer;
    }
    return nullptr;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const std::string& groupName) const {
    if (!objectGroups_) return nullptr;
    for (CCTMXObjectGroup* group : objectGroups_->as<CCTMXObjectGroup>())
        if (group->groupName() == groupName) return group;
    return nullptr;
}

std::optional<std::string> CCTMXTiledMap::propertyNamed(const std::string& propertyName) const {
    auto it = properties_.find(propertyName);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
}

const CCTMXProperties* CCTMXTiledMap::propertiesForGID(uint32_t gid) const {
    auto it = tileProperties_.find(gid & kCCTMXFlippedMask);
    return it == tileProperties_.end() ? nullptr : &it->second;
}
