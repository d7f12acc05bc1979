/*
 * Builds and edits one drawable TMX layer. initWithTilesetInfo takes the parsed cell array and
 * settings from the layer and map records, then setupTiles writes one atlas quad per non-empty
 * cell in ascending cell order through the reused sprite and lists each cell in atlasIndexArray_.
 * Later edits pass through checkedCell, then insert, rewrite or remove a quad while keeping
 * atlasIndexArray_ sorted, so a cell's position in it stays its quad's atlas index; child sprites'
 * atlas indexes are shifted to match. tileAt turns a cell into a real child sprite on demand, and
 * later changes to that cell go to the sprite. setupTiles must run after init and before any edit,
 * and releaseMap ends all tile queries and changes.
 */
#include "CCTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "actions/CCAction.h"
#include "ccMacros.h"
#include "foundation/Assert.h"

CCTMXLayer* CCTMXLayer::layerWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo,
                                             CCTMXMapInfo* mapInfo) {
    return cc_make<CCTMXLayer>(
        [&](CCTMXLayer* layer) { return layer->initWithTilesetInfo(tileset, layerInfo, mapInfo); });
}

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    NSAssert(layerInfo != nullptr && mapInfo != nullptr, "Argument must be non-nil");
    if (!layerInfo || !mapInfo) return false;

    CCTexture2D* texture = nullptr;
    // Only a tileset that names a picture gets a texture. A tileless layer starts with a null
    // texture, which setupTiles accepts as long as every cell is empty.
    if (tileset && !tileset->sourceImage.empty())
        texture = CCTextureCache::sharedTextureCache()->addImage(tileset->sourceImage);

    const uint64_t cells = layerInfo->cellCount();
    // This is the same cell limit the parser applies to each layer element. The initial atlas
    // capacity below is cells * 0.35 + 1, so 100 cells give 36 quads and 0 cells still give 1.
    if (cells > kCCTMXMaxLayerCells) return false;
    // About a third of the cells fit before the atlas grows.
    if (!initWithTexture(texture, uint32_t(double(cells) * 0.35 + 1))) return false;

    layerName_ = layerInfo->name;
    // cellCount is 0 when either side is not positive, and such a layer gets a zero size, so
    // setupTiles visits no cell and the content size is zero.
    layerSize_ = cells ? layerInfo->layerSize : CGSizeZero;
    // The layer takes the cells over; a layer whose data never came is all empty.
    tiles_ = layerInfo->tiles();
    // With ownTiles cleared, the layer record's destructor no longer frees the array that this
    // layer now frees in its destructor and in releaseMap.
    layerInfo->ownTiles = false;
    if (!tiles_) {
        // A layer whose data never decoded gets a zeroed array, so every cell reads as empty. At
        // least one element is allocated so calloc never sees a zero count.
        tiles_ = static_cast<uint32_t*>(std::calloc(std::max<uint64_t>(cells, 1), sizeof(uint32_t)));
        if (!tiles_) return false;
    }
    // These start from the record's values, and setupTiles widens them with every non-empty cell
    // it finds.
    minGID_ = layerInfo->minGID;
    maxGID_ = layerInfo->maxGID;
    opacity_ = layerInfo->opacity;
    properties_ = layerInfo->properties;
    ns_assign(tileset_, tileset);
    mapTileSize_ = mapInfo->tileSize();
    layerOrientation_ = mapInfo->orientation();

    // The document offset is in tiles. calculateLayerOffset converts it to pixels using the
    // orientation and tile size set just above, so those two must be assigned first.
    CGPoint offset = calculateLayerOffset(layerInfo->offset);
    setPosition(CC_POINT_PIXELS_TO_POINTS(offset));

    atlasIndexArray_.clear();
    // At most 4096 entries are reserved up front. setupTiles pushes one per non-empty cell, and
    // the vector grows past this when needed.
    atlasIndexArray_.reserve(size_t(std::max<uint64_t>(1, std::min<uint64_t>(cells, 4096))));

    // The content size is the layer in tiles times the map's tile size, converted to points: 10x8
    // tiles of 32x32 pixels give 320x256 pixels.
    setContentSize(CC_SIZE_PIXELS_TO_POINTS(
        CGSizeMake(layerSize_.width * mapTileSize_.width, layerSize_.height * mapTileSize_.height)));
    return true;
}

// The cell array is freed with free, matching calloc and the parser's decoded buffer. After
// releaseMap tiles_ is null, and free on null does nothing.
CCTMXLayer::~CCTMXLayer() {
    CC_SAFE_RELEASE(tileset_);
    CC_SAFE_RELEASE(reusedTile_);
    std::free(tiles_);
}

bool CCTMXLayer::setupTiles() {
    if (!tiles_) return false;
    const uint32_t width = uint32_t(layerSize_.width);
    const uint32_t height = uint32_t(layerSize_.height);

    bool anyTile = false;
    // The first pass only asks whether any cell is non-empty and stops at the first one. A cell
    // whose only set bits are flip bits counts as empty.
    for (uint64_t i = 0, n = uint64_t(width) * height; i < n && !anyTile; ++i)
        anyTile = (tiles_[i] & kCCTMXFlippedMask) != 0;

    CCTexture2D* tex = texture();
    // Only a layer that has tiles needs a tileset and a loaded picture; an all-empty layer passes
    // with neither.
    if (anyTile) {
        // Cells without a tileset cannot be drawn: the map gives every layer with tiles one.
        NSAssert(tileset_ != nullptr, "TMXLayer: layer '%s' has tiles but no tileset", layerName_.c_str());
        if (!tileset_) return false;
        NSAssert(tex != nullptr, "TMX: the tileset picture '%s' could not be loaded", tileset_->sourceImage.c_str());
        if (!tex) return false;
    }
    if (tileset_ && tex) {
        // tilesPerRow and rectForGID both compute from imageSize, so the picture's pixel size must
        // be stored before any quad is built.
        tileset_->imageSize = tex->contentSizeInPixels();
        tex->setAliasTexParameters();
    }
    // The cc_vertexz check runs even for a layer without tiles, so that property refuses any
    // layer.
    if (!parseInternalProperties()) return false;
    if (!anyTile) return true;

    // rectForGID divides by the tiles in a row.
    bool fits = tileset_->tilesPerRow() > 0;
    NSAssert(fits, "TMX: the tileset picture '%s' is narrower than one tile", tileset_->sourceImage.c_str());
    if (!fits) return false;

    // Rows are walked top to bottom with x fastest, so cells arrive in ascending z and
    // appendTileForGID can push to the end of atlasIndexArray_ without searching.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The index is computed in 64 bits so that width * y cannot wrap.
            uint32_t& gid = tiles_[x + uint64_t(y) * width];
            if ((gid & kCCTMXFlippedMask) == 0) {
                gid = 0;  // flip bits of an empty cell mean nothing
                continue;
            }
            // The GID is passed with its flip bits so the quad is drawn flipped. The cell keeps
            // those bits too.
            appendTileForGID(gid, CGPointMake(float(x), float(y)));
            // Flip bits are not part of the tile number.
            uint32_t plain = gid & kCCTMXFlippedMask;
            minGID_ = std::min(plain, minGID_);
            maxGID_ = std::max(plain, maxGID_);
        }
    }

    // Any cell GID below the tileset's first GID pulls minGID_ below it and refuses the layer.
    // With firstGid 5 and a cell of 3, minGID_ is at most 3, so the check fails.
    bool oneTileset = maxGID_ >= tileset_->firstGid && minGID_ >= tileset_->firstGid;
    NSAssert(oneTileset, "TMX: Only 1 tilset per layer is supported");
    return oneTileset;
}

bool CCTMXLayer::parseInternalProperties() {
    // The key's presence alone refuses the layer, whatever its value.
    bool vertexZ = properties_.count("cc_vertexz") != 0;
    NSAssert(!vertexZ, "this engine doesn't support cc_vertez");
    return !vertexZ;
}

// Only the cells and the index list are dropped. The quads stay in the atlas, so drawing goes on,
// while checkedCell refuses every later tile call.
void CCTMXLayer::releaseMap() {
    std::free(tiles_);
    tiles_ = nullptr;
    atlasIndexArray_.clear();
    atlasIndexArray_.shrink_to_fit();
}

// ---------------------------------------------------------------- cells

std::optional<uint32_t> CCTMXLayer::checkedCell(CGPoint pos) {
    // Fractional positions inside the layer are accepted and truncated below. In a 10-wide layer,
    // (2.7, 1.2) gives z = 2 + 1 * 10 = 12.
    bool inside = pos.x >= 0 && pos.x < layerSize_.width && pos.y >= 0 && pos.y < layerSize_.height;
    NSAssert(inside, "TMXLayer: invalid position");
    if (!inside) return std::nullopt;
    NSAssert(tiles_ != nullptr, "TMXLayer: the tiles map has been released");
    if (!tiles_) return std::nullopt;
    return uint32_t(pos.x) + uint32_t(pos.y) * uint32_t(layerSize_.width);
}

// An out-of-range position, or a map that was released, reads as 0, the same as an empty cell.
uint32_t CCTMXLayer::tileGIDAt(CGPoint pos) {
    std::optional<uint32_t> z = checkedCell(pos);
    return z ? tiles_[*z] & kCCTMXFlippedMask : 0;
}

// tileAt tags each sprite with its cell index, so a linear scan of the children by tag finds the
// sprite for cell z. The result is nullptr when none was made.
CCSprite* CCTMXLayer::tileSpriteForCell(uint32_t z) const {
    if (!children_) return nullptr;
    for (CCNode* child : children_->as<CCNode>())
        if (child->tag() == int(z)) return static_cast<CCSprite*>(child);
    return nullptr;
}

CGRect CCTMXLayer::tileRectInPoints(uint32_t gid) const {
    // Without a tileset the rectangle is zero. rectForGID also gives zero for a picture narrower
    // than one tile.
    CGRect rect = tileset_ ? tileset_->rectForGID(gid) : CGRectZero;
    return CC_RECT_PIXELS_TO_POINTS(rect);
}

CCSprite* CCTMXLayer::tileAt(CGPoint pos) {
    std::optional<uint32_t> z = checkedCell(pos);
    if (!z) return nullptr;
    uint32_t gid = tiles_[*z];
    // Flip bits alone do not make a tile, so such a cell gets no sprite.
    if ((gid & kCCTMXFlippedMask) == 0) return nullptr;
    // A repeated request returns the same sprite, so each cell has at most one child.
    if (CCSprite* tile = tileSpriteForCell(*z)) return tile;

    CGRect rect = tileRectInPoints(gid);
    auto* tile = new CCSprite();
    // The sprite joins this batch with the GID's texture rectangle. It is registered below at the
    // cell's existing atlas index, not appended.
    if (!tile->initWithBatchNode(this, rect)) {
        tile->release();
        return nullptr;
    }
    // The anchor is zero because positionAt gives the cell's bottom-left corner.
    tile->setPosition(positionAt(pos));
    tile->setAnchorPoint(CGPointZero);
    tile->setOpacity(opacity_);
    // The sprite shows the cell as the quad did, flips included.
    tile->setFlipX((gid & kCCTMXTileHorizontalFlag) != 0);
    tile->setFlipY((gid & kCCTMXTileVerticalFlag) != 0);
    // The cell's quad index is its position in atlasIndexArray_. A miss returns size(), which is
    // refused here.
    uint32_t index = atlasIndexForExistantZ(*z);
    if (index >= atlasIndexArray_.size()) {
        tile->release();
        return nullptr;
    }
    // The tag is the cell index, which tileSpriteForCell matches later.
    addSpriteWithoutQuad(tile, index, int(*z));
    tile->release();
    return tile;
}

void CCTMXLayer::setTileGID(uint32_t gid, CGPoint pos) {
    std::optional<uint32_t> z = checkedCell(pos);
    if (!z) return;
    // A non-zero GID needs a tileset whose first GID it reaches, a loaded texture and at least one
    // whole tile per row, the same conditions setupTiles demanded. GID 0 passes on its own.
    const uint32_t plain = gid & kCCTMXFlippedMask;
    bool valid = plain == 0 || (tileset_ && plain >= tileset_->firstGid && texture() && tileset_->tilesPerRow() > 0);
    NSAssert(valid, "TMXLayer: invalid gid");
    if (!valid) return;

    // Compared with the flip bits, so that flipping a tile in place rewrites it.
    const uint32_t current = tiles_[*z];
    if (current == gid) return;
    // The cases, in order: clearing the cell; filling an empty cell with a new quad in cell order;
    // retargeting the cell's sprite child; or rewriting the existing quad in place.
    if (plain == 0) {
        removeTileAt(pos);
    } else if ((current & kCCTMXFlippedMask) == 0) {
        insertTileForGID(gid, pos);
    } else if (CCSprite* tile = tileSpriteForCell(*z)) {
        CGRect rect = tileRectInPoints(gid);
        tile->setFlipX((gid & kCCTMXTileHorizontalFlag) != 0);
        tile->setFlipY((gid & kCCTMXTileVerticalFlag) != 0);
        // Only this branch writes tiles_ itself. insertTileForGID and updateTileForGID store the
        // GID, and removeTileAt clears it.
        tile->setTextureRect(rect, false, rect.size);
        tiles_[*z] = gid;
    } else {
        updateTileForGID(gid, pos);
    }
}

void CCTMXLayer::removeTileAt(CGPoint pos) {
    std::optional<uint32_t> z = checkedCell(pos);
    if (!z) return;
    if ((tiles_[*z] & kCCTMXFlippedMask) == 0) return;

    // A miss returns size(), and the call then changes nothing.
    uint32_t atlasIndex = atlasIndexForExistantZ(*z);
    if (atlasIndex >= atlasIndexArray_.size()) return;
    // The cell and its list entry are cleared before the quad or sprite goes, so the list matches
    // the atlas again once the quad is gone.
    tiles_[*z] = 0;
    atlasIndexArray_.erase(atlasIndexArray_.begin() + atlasIndex);

    if (CCSprite* tile = tileSpriteForCell(*z)) {
        // The batch's removeChild is called directly, skipping this class's override, because the
        // cell and list entry have already been cleared above.
        CCSpriteBatchNode::removeChild(tile, true);
    } else {
        // The quad is removed here, and every child sprite whose quad sat at or after it moves
        // down one: removing index 4 turns a child at 6 into 5.
        textureAtlas_->removeQuadAtIndex(atlasIndex);
        if (children_)
            for (CCSprite* child : children_->as<CCSprite>())
                if (child->atlasIndex() >= atlasIndex) child->setAtlasIndex(child->atlasIndex() - 1);
    }
}

void CCTMXLayer::removeChild(CCNode* node, bool cleanup) {
    if (!node) return;
    bool mine = children_ && children_->containsObject(node);
    NSAssert(mine, "Tile does not belong to TMXLayer");
    if (!mine) return;

    auto* sprite = static_cast<CCSprite*>(node);
    // The sprite's atlas index locates its cell in atlasIndexArray_. The cell is emptied and its
    // entry dropped before the batch removes the sprite.
    uint32_t atlasIndex = sprite->atlasIndex();
    // After releaseMap there are no cells, so only the sprite itself is removed.
    if (tiles_ && atlasIndex < atlasIndexArray_.size()) {
        uint32_t z = atlasIndexArray_[atlasIndex];
        tiles_[z] = 0;
        atlasIndexArray_.erase(atlasIndexArray_.begin() + atlasIndex);
    }
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

void CCTMXLayer::addChild(CCNode* child, int z, int tag) {
    // Every child is refused; with assertions off, the call does nothing.
    NSAssert(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

// Naming CCNode's version skips CCSpriteBatchNode's override.
void CCTMXLayer::sortAllChildren() { CCNode::sortAllChildren(); }

// ---------------------------------------------------------------- quads through the reused sprite

void CCTMXLayer::setupReusedTile(CGPoint pos, uint32_t gid) {
    CGRect rect = tileRectInPoints(gid);
    // The reused sprite is made once and kept for the layer's life; the destructor releases it.
    if (!reusedTile_) {
        reusedTile_ = new CCSprite();
        reusedTile_->initWithBatchNode(this, rect);
    }
    // No atlas index while it is set up: the setters must not write a quad yet.
    reusedTile_->setAtlasIndex(CCSpriteIndexNotInitialized);
    reusedTile_->setFlipX((gid & kCCTMXTileHorizontalFlag) != 0);
    reusedTile_->setFlipY((gid & kCCTMXTileVerticalFlag) != 0);
    reusedTile_->setTextureRect(rect, false, rect.size);
    reusedTile_->setPosition(positionAt(pos));
    reusedTile_->setAnchorPoint(CGPointZero);
    reusedTile_->setOpacity(opacity_);
}

// This works only while cells arrive in ascending order, as in setupTiles. The quad goes at the
// end and the cell is pushed to match. tiles_ already holds the GID, so it is not written.
CCSprite* CCTMXLayer::appendTileForGID(uint32_t gid, CGPoint pos) {
    uint32_t z = uint32_t(pos.x) + uint32_t(pos.y) * uint32_t(layerSize_.width);
    setupReusedTile(pos, gid);
    uint32_t index = uint32_t(atlasIndexArray_.size());
    addQuadFromSprite(reusedTile_, index);
    atlasIndexArray_.push_back(z);
    return reusedTile_;
}

// The index is the number of listed cells below z. The quad and z are inserted there, and child
// sprites at or after it move up one. List [3, 7, 9] with z 8 gives index 2 and list [3, 7, 8, 9].
CCSprite* CCTMXLayer::insertTileForGID(uint32_t gid, CGPoint pos) {
    uint32_t z = uint32_t(pos.x) + uint32_t(pos.y) * uint32_t(layerSize_.width);
    setupReusedTile(pos, gid);
    uint32_t index = atlasIndexForNewZ(z);
    addQuadFromSprite(reusedTile_, index);
    atlasIndexArray_.insert(atlasIndexArray_.begin() + index, z);
    if (children_)
        for (CCSprite* child : children_->as<CCSprite>())
            if (child->atlasIndex() >= index) child->setAtlasIndex(child->atlasIndex() + 1);
    tiles_[z] = gid;
    return reusedTile_;
}

// The existing quad is rewritten: the reused sprite is set up for the new GID, pointed at that
// quad's index and marked dirty, so updateTransform writes that quad. The index must be set after
// setupReusedTile, which clears it.
CCSprite* CCTMXLayer::updateTileForGID(uint32_t gid, CGPoint pos) {
    uint32_t z = uint32_t(pos.x) + uint32_t(pos.y) * uint32_t(layerSize_.width);
    uint32_t index = atlasIndexForExistantZ(z);
    if (index >= atlasIndexArray_.size()) return reusedTile_;
    setupReusedTile(pos, gid);
    reusedTile_->setAtlasIndex(index);
    reusedTile_->setDirty(true);
    reusedTile_->updateTransform();
    tiles_[z] = gid;
    return reusedTile_;
}

uint32_t CCTMXLayer::atlasIndexForExistantZ(uint32_t z) {
    // lower_bound over the sorted list finds the cell: list [3, 7, 9] with z 7 gives 1. A missing
    // cell asserts and returns size(), which each caller in this file checks.
    auto it = std::lower_bound(atlasIndexArray_.begin(), atlasIndexArray_.end(), z);
    bool found = it != atlasIndexArray_.end() && *it == z;
    NSAssert(found, "TMX atlas index not found. Shall not happen");
    return found ? uint32_t(it - atlasIndexArray_.begin()) : uint32_t(atlasIndexArray_.size());
}

uint32_t CCTMXLayer::atlasIndexForNewZ(uint32_t z) const {
    // upper_bound is used for a cell not yet listed; it then equals the count of smaller cells.
    return uint32_t(std::upper_bound(atlasIndexArray_.begin(), atlasIndexArray_.end(), z) - atlasIndexArray_.begin());
}

// ---------------------------------------------------------------- positions

CGPoint CCTMXLayer::positionAt(CGPoint pos) {
    CGPoint p = CGPointZero;
    switch (layerOrientation_) {
        case kCCTMXOrientationOrtho: p = positionForOrthoAt(pos); break;
        case kCCTMXOrientationIso: p = positionForIsoAt(pos); break;
        case kCCTMXOrientationHex: p = positionForHexAt(pos); break;
        // Any other orientation places the tile at the origin.
        default: break;
    }
    return CC_POINT_PIXELS_TO_POINTS(p);
}

CGPoint CCTMXLayer::positionForOrthoAt(CGPoint pos) const {
    // y is flipped because cells count down from the top while the node counts up. With 32-pixel
    // tiles in a 10-high layer, cell (2, 0) sits at (64, 288).
    return CGPointMake(pos.x * mapTileSize_.width, (layerSize_.height - pos.y - 1) * mapTileSize_.height);
}

CGPoint CCTMXLayer::positionForIsoAt(CGPoint pos) const {
    // For 64x32 tiles in a 10x10 layer, cell (0, 0) sits at (32 * 9, 16 * 18) = (288, 288).
    return CGPointMake(mapTileSize_.width / 2 * (layerSize_.width + pos.x - pos.y - 1),
                       mapTileSize_.height / 2 * (layerSize_.height * 2 - pos.x - pos.y - 2));
}

CGPoint CCTMXLayer::positionForHexAt(CGPoint pos) const {
    // Odd columns sit half a tile lower.
    float diffY = std::fmod(std::trunc(pos.x), 2.0f) != 0 ? mapTileSize_.height / 2 : 0;
    // Columns overlap, so x advances three quarters of a tile. With 64x32 tiles in a 10-high
    // layer, cell (1, 0) sits at (48, 288 - 16) = (48, 272).
    return CGPointMake(pos.x * mapTileSize_.width * 3 / 4,
                       (layerSize_.height - pos.y - 1) * mapTileSize_.height - diffY);
}

CGPoint CCTMXLayer::calculateLayerOffset(CGPoint offset) const {
    switch (layerOrientation_) {
        case kCCTMXOrientationOrtho:
            // y is negated because document offsets grow downward: offset (1, 2) on 32x32 tiles
            // gives (32, -64).
            return CGPointMake(offset.x * mapTileSize_.width, -offset.y * mapTileSize_.height);
        case kCCTMXOrientationIso:
            return CGPointMake(mapTileSize_.width / 2 * (offset.x - offset.y),
                               mapTileSize_.height / 2 * (-offset.x - offset.y));
        case kCCTMXOrientationHex:
            NSAssert(offset.x == 0 && offset.y == 0, "offset for hexagonal map not implemented yet");
            // Any hexagonal offset is placed at zero.
            return CGPointZero;
        default:
            return CGPointZero;
    }
}

std::optional<std::string> CCTMXLayer::propertyNamed(const std::string& name) const {
    // A missing name gives nullopt; a present one returns a copy of its value.
    auto it = properties_.find(name);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
}
