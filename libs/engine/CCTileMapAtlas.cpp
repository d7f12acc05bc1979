/*
 * Loads a TGA map, counts its cells with a non-zero red value, and sizes the atlas node for
 * exactly that many quads. It then fills one quad per counted cell and records each cell's quad
 * index under an "x,y" string key. initWithTileFile must run loadTGAfile and
 * calculateItemsToRender before CCAtlasNode::initWithTileFile, because the quad capacity is that
 * count. setTile rewrites a cell's pixel in place and refreshes its quad through the recorded
 * index. releaseMap frees the picture and the index, which ends cell access while the quads
 * already in the atlas keep drawing.
 */
#include "CCTileMapAtlas.h"

#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "Support/CCFileUtils.h"
#include "actions/CCAction.h"
#include "ccMacros.h"
#include "foundation/Assert.h"
#include "foundation/Format.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLoadExceptionName = "TileMapAtlasLoadTGA";
constexpr const char* kLoadExceptionReason = "TileMapAtas cannot load TGA file";
}  // namespace

CCTileMapAtlas* CCTileMapAtlas::tileMapAtlasWithTileFile(const std::string& tile, const std::string& mapFile,
                                                         int tileWidth, int tileHeight) {
    return cc_make<CCTileMapAtlas>(
        [&](CCTileMapAtlas* atlas) { return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

bool CCTileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                      int tileHeight) {
    // The map is loaded (throwing on failure) and counted before the tile size is checked, since
    // the atlas capacity passed below is the number of non-empty cells.
    loadTGAfile(mapFile);
    calculateItemsToRender();
    if (tileWidth <= 0 || tileHeight <= 0) {
        NSAssert(false, "CCAtlasNode: item width and height must be greater than 0");
        return false;
    }
    if (!CCAtlasNode::initWithTileFile(tile, uint32_t(tileWidth), uint32_t(tileHeight), uint32_t(itemsToRender_)))
        return false;

    setColor(ccWHITE);
    // The index is rebuilt with room for one entry per quad; hasPosToAtlasIndex_ marks it usable
    // for setTile.
    posToAtlasIndex_.clear();
    posToAtlasIndex_.reserve(size_t(itemsToRender_));
    hasPosToAtlasIndex_ = true;
    updateAtlasValues();
    // Content size is map cells times tile size; for example, a 20 by 15 map of 32 by 32 tiles is
    // 640 by 480.
    setContentSize(
        CGSizeMake(float(tgaInfo_->width) * float(itemWidth_), float(tgaInfo_->height) * float(itemHeight_)));
    return true;
}

CCTileMapAtlas::~CCTileMapAtlas() { ccTGAFreeImage(tgaInfo_); }

void CCTileMapAtlas::loadTGAfile(const std::string& file) {
    NSAssert(!file.empty(), "file must be non-nil");
    std::string path = file.empty() ? std::string() : CCFileUtils::fullPathFromRelativePath(file);
    // Any earlier picture is freed first, so calling this again replaces the map.
    ccTGAFreeImage(tgaInfo_);
    tgaInfo_ = ccTGALoadFile(path.empty() ? nullptr : path.c_str());
    if (!tgaInfo_ || tgaInfo_->status != TGA_OK)
        throw CCTileMapAtlasException(kLoadExceptionName, kLoadExceptionReason);
    // Cells are read as red, green, blue (and alpha): narrower pixels hold no tile numbers.
    int bpp = tgaInfo_->bitsPerPixel;
    if (bpp != 24 && bpp != 32) {
        CCLOG("engine: TileMapAtlas: '%s' has %d bits per pixel; a map needs 24 or 32", file.c_str(), bpp);
        throw CCTileMapAtlasException(kLoadExceptionName, kLoadExceptionReason);
    }
}

void CCTileMapAtlas::calculateItemsToRender() {
    NSAssert(tgaInfo_ != nullptr, "tgaInfo must be non-nil");
    itemsToRender_ = 0;
    if (!tgaInfo_) return;
    for (int y = 0; y < tgaInfo_->height; ++y)
        for (int x = 0; x < tgaInfo_->width; ++x)
            if (cellAt(ccg(x, y))[0] != 0) ++itemsToRender_;
}

unsigned char* CCTileMapAtlas::cellAt(ccGridSize p) const {
    size_t bytesPerPixel = size_t(tgaInfo_->bitsPerPixel / 8);
    // Cells lie bytesPerPixel apart, row after row, with no bounds check; for example, cell (3, 2)
    // of a 10-wide 32-bit map starts at (3 + 2 * 10) * 4 = 92.
    return tgaInfo_->pixels + (size_t(p.x) + size_t(p.y) * size_t(tgaInfo_->width)) * bytesPerPixel;
}

std::string CCTileMapAtlas::keyFor(ccGridSize p) { return ns::format("%d,%d", p.x, p.y); }

void CCTileMapAtlas::updateAtlasValues() {
    NSAssert(tgaInfo_ != nullptr, "tgaInfo must be non-nil");
    if (!tgaInfo_) return;
    uint32_t total = 0;
    for (int x = 0; x < tgaInfo_->width; ++x) {
        // x outer and y inner give the column-major quad order, so non-empty cells (0,0), (0,1)
        // and (1,1) get quads 0, 1 and 2; total never passes the count the atlas was sized for.
        for (int y = 0; y < tgaInfo_->height && total < uint32_t(itemsToRender_); ++y) {
            const unsigned char* cell = cellAt(ccg(x, y));
            if (cell[0] == 0) continue;
            updateAtlasValueAt(ccg(x, y), ccc3(cell[0], cell[1], cell[2]), total);
            posToAtlasIndex_[keyFor(ccg(x, y))] = total;
            ++total;
        }
    }
}

void CCTileMapAtlas::updateAtlasValueAt(ccGridSize pos, ccColor3B value, uint32_t index) {
    // An index beyond the atlas capacity, a missing atlas, or a texture with no size is ignored.
    if (!textureAtlas_ || itemsPerRow_ == 0 || index >= textureAtlas_->capacity()) return;
    CCTexture2D* texture = textureAtlas_->texture();
    if (!texture || texture->pixelsWide() == 0 || texture->pixelsHigh() == 0) return;

    const float s = ccContentScaleFactor;
    const float W = float(texture->pixelsWide());
    const float H = float(texture->pixelsHigh());
    const float tw = float(itemWidth_);
    const float th = float(itemHeight_);
    // The red value picks the tile by column and row in the tile picture; with 8 tiles a row, red
    // 10 is column 2, row 1.
    const uint32_t column = value.r % itemsPerRow_;
    const uint32_t row = value.r / itemsPerRow_;

    // Texture coordinates are fractions of the texture's pixels, so point tile sizes are scaled by
    // the content scale factor: 32-point tiles at scale 2 in a 512-pixel texture give left 2 * 32
    // * 2 / 512 = 0.25 and right 0.375 for column 2.
    const float left = float(column) * tw * s / W;
    const float right = left + tw * s / W;
    const float top = float(row) * th * s / H;
    const float bottom = top + th * s / H;
    // Vertices stay in points, with the cell's lower-left corner at its position times the tile
    // size.
    const float x = float(pos.x) * tw;
    const float y = float(pos.y) * th;

    ccV3F_C4B_T2F_Quad quad{};
    // Texture rows count down from the top while vertex y counts up, so the top texture edge is
    // put on the upper vertices.
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    quad.bl.vertices = {x, y, 0};
    quad.br.vertices = {x + tw, y, 0};
    quad.tl.vertices = {x, y + th, 0};
    quad.tr.vertices = {x + tw, y + th, 0};
    // Every corner takes the node's colour and opacity.
    const ccColor4B c{color_.r, color_.g, color_.b, opacity_};
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = c;
    textureAtlas_->updateQuad(&quad, index);
}

void CCTileMapAtlas::setTile(ccColor3B tile, ccGridSize position) {
    NSAssert(tgaInfo_ != nullptr, "tgaInfo must not be nil");
    if (!tgaInfo_) return;
    NSAssert(hasPosToAtlasIndex_, "posToAtlasIndex must not be nil");
    if (!hasPosToAtlasIndex_) return;
    bool xInside = position.x >= 0 && position.x < tgaInfo_->width;
    NSAssert(xInside, "Invalid position.x");
    bool yInside = position.y >= 0 && position.y < tgaInfo_->height;
    NSAssert(yInside, "Invalid position.y");
    NSAssert(tile.r != 0, "R component must be non 0");
    if (!xInside || !yInside || tile.r == 0) return;

    unsigned char* cell = cellAt(position);
    // The quad count was fixed from the non-empty cells at load time, so an empty cell has no quad
    // to show a tile; red 0 is refused above for the same reason.
    if (cell[0] == 0) {
        CCLOG("engine: CCTileMapAtlas: the cell %d,%d is empty and cannot take a tile", position.x, position.y);
        return;
    }
    // The picture changes before the index lookup, so tileAt reports the new tile even when no
    // quad is found.
    cell[0] = tile.r;
    cell[1] = tile.g;
    cell[2] = tile.b;
    auto it = posToAtlasIndex_.find(keyFor(position));
    if (it == posToAtlasIndex_.end()) return;
    updateAtlasValueAt(position, tile, it->second);
}

ccColor3B CCTileMapAtlas::tileAt(ccGridSize position) {
    NSAssert(tgaInfo_ != nullptr, "tgaInfo must not be nil");
    if (!tgaInfo_) return ccc3(0, 0, 0);
    bool xInside = position.x >= 0 && position.x < tgaInfo_->width;
    NSAssert(xInside, "Invalid position.x");
    bool yInside = position.y >= 0 && position.y < tgaInfo_->height;
    NSAssert(yInside, "Invalid position.y");
    // Positions outside the map read as black, the same as an empty cell.
    if (!xInside || !yInside) return ccc3(0, 0, 0);
    const unsigned char* cell = cellAt(position);
    return ccc3(cell[0], cell[1], cell[2]);
}

void CCTileMapAtlas::releaseMap() {
    ccTGAFreeImage(tgaInfo_);
    tgaInfo_ = nullptr;
    // With the map gone, setTile and tileAt return early and atlasIndexAt answers -1 for every
    // cell; the quads in the atlas are left as they are.
    posToAtlasIndex_.clear();
    hasPosToAtlasIndex_ = false;
}

int64_t CCTileMapAtlas::atlasIndexAt(ccGridSize position) const {
    auto it = posToAtlasIndex_.find(keyFor(position));
    return it == posToAtlasIndex_.end() ? -1 : int64_t(it->second);
}
