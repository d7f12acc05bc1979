#pragma once
// One layer of a TMX map, drawn with one texture in one batch. Every non-empty
// cell is a quad in the batch's atlas, written through a single reused sprite;
// a real sprite child exists only for a cell the application asks for
// (tileAt), so that it can be moved, tinted or animated.
//
// Cells are (x, y) from the top-left cell, y downwards; the cell index is
// z = x + y * width. The atlas holds one quad per non-empty cell in ascending
// cell order, and atlasIndexArray() lists those cells in the same order, so the
// position of a cell in that list is the atlas index of its quad.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CCSpriteBatchNode.h"
#include "CCTMXXMLParser.h"

class CCSprite;

class CCTMXLayer : public CCSpriteBatchNode {
public:
    // Autoreleased; nullptr when refused.
    static CCTMXLayer* layerWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo,
                                            CCTMXMapInfo* mapInfo);

    CCTMXLayer() = default;
    // `tileset` may be null for a layer without tiles.
    bool initWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    // Writes a quad for every non-empty cell. False (after a precondition
    // failure) when the layer cannot be shown: a picture that does not load or
    // holds no whole tile, a second tileset, a "cc_vertexz" property.
    bool setupTiles();
    // Frees the cells; drawing goes on, tile queries and changes are refused.
    void releaseMap();

    // The GID without its flip bits; 0 for an empty cell.
    uint32_t tileGIDAt(CGPoint pos);
    // The cell's sprite, made on first request; nullptr for an empty cell.
    CCSprite* tileAt(CGPoint pos);
    // The GID may carry flip bits; 0 removes the tile.
    void setTileGID(uint32_t gid, CGPoint pos);
    void removeTileAt(CGPoint pos);

    // Points.
    CGPoint positionAt(CGPoint pos);
    // Pixels.
    CGPoint positionForOrthoAt(CGPoint pos) const;
    CGPoint positionForIsoAt(CGPoint pos) const;
    CGPoint positionForHexAt(CGPoint pos) const;
    // Offset in tiles -> pixels.
    CGPoint calculateLayerOffset(CGPoint offset) const;

    std::optional<std::string> propertyNamed(const std::string& name) const;

    const std::string& layerName() const { return layerName_; }
    CGSize layerSize() const { return layerSize_; }
    CGSize mapTileSize() const { return mapTileSize_; }
    // Null after releaseMap().
    const uint32_t* tiles() const { return tiles_; }
    CCTMXTilesetInfo* tileset() const { return tileset_; }
    int layerOrientation() const { return layerOrientation_; }
    const CCTMXProperties& properties() const { return properties_; }
    GLubyte opacity() const { return opacity_; }
    // Smallest and largest non-empty GID at set-up, flip bits cleared.
    uint32_t minGID() const { return minGID_; }
    uint32_t maxGID() const { return maxGID_; }
    const std::vector<uint32_t>& atlasIndexArray() const { return atlasIndexArray_; }

    // --- node: tiles are not added as children
    using CCSpriteBatchNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    // A tile sprite: the cell becomes empty.
    void removeChild(CCNode* child, bool cleanup) override;
    // The atlas follows the cells, not the children: no renumbering.
    void sortAllChildren() override;

protected:
    ~CCTMXLayer() override;

private:
    CCSprite* appendTileForGID(uint32_t gid, CGPoint pos);
    CCSprite* insertTileForGID(uint32_t gid, CGPoint pos);
    CCSprite* updateTileForGID(uint32_t gid, CGPoint pos);
    void setupReusedTile(CGPoint pos, uint32_t gid);
    // Binary search; the cell must have a quad.
    uint32_t atlasIndexForExistantZ(uint32_t z);
    // Cells listed below z.
    uint32_t atlasIndexForNewZ(uint32_t z) const;
    bool parseInternalProperties();
    // The tile's rectangle in the picture, in points.
    CGRect tileRectInPoints(uint32_t gid) const;
    // Position and map preconditions shared by the tile operations; the cell index when they hold.
    std::optional<uint32_t> checkedCell(CGPoint pos);
    CCSprite* tileSpriteForCell(uint32_t z) const;

    std::string layerName_;
    CGSize layerSize_{};
    CGSize mapTileSize_{};
    uint32_t* tiles_ = nullptr;            // owned (malloc)
    CCTMXTilesetInfo* tileset_ = nullptr;  // held
    int layerOrientation_ = kCCTMXOrientationOrtho;
    CCTMXProperties properties_;
    GLubyte opacity_ = 255;
    uint32_t minGID_ = 100000;
    uint32_t maxGID_ = 0;
    CCSprite* reusedTile_ = nullptr;  // held
    std::vector<uint32_t> atlasIndexArray_;
};
