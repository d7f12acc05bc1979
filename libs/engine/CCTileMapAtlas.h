#pragma once
// A tile map stored in a TGA picture: every pixel is one cell, and its red
// value names the tile drawn there from a picture of equal tiles in rows
// (0 is an empty cell, n the n-th tile counted row by row from the top left).
// One quad per non-empty cell, in column-major order; cell (x, y) counts from
// the bottom-left pixel. Green and blue are kept with the cell but not drawn.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "CCAtlasNode.h"
#include "Support/TGAlib.h"

// What the initialiser raises when the map picture cannot be used.
struct CCTileMapAtlasException : std::runtime_error {
    CCTileMapAtlasException(std::string exceptionName, std::string exceptionReason)
        : std::runtime_error(exceptionName + ": " + exceptionReason),
          name(std::move(exceptionName)),
          reason(std::move(exceptionReason)) {}
    std::string name;
    std::string reason;
};

class CCTileMapAtlas : public CCAtlasNode {
public:
    // Autoreleased; nullptr when refused. Throws CCTileMapAtlasException
    // ("TileMapAtlasLoadTGA") when the map picture cannot be loaded.
    static CCTileMapAtlas* tileMapAtlasWithTileFile(const std::string& tile, const std::string& mapFile,
                                                    int tileWidth, int tileHeight);

    CCTileMapAtlas() = default;
    using CCAtlasNode::initWithTileFile;
    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The map picture; null after releaseMap().
    const sImageTGA* tgaInfo() const { return tgaInfo_; }
    int32_t itemsToRender() const { return itemsToRender_; }

    void loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValues() override;
    void updateAtlasValueAt(ccGridSize pos, ccColor3B value, uint32_t index);

    // Only a cell that has a tile can change it; red 0 is refused.
    void setTile(ccColor3B tile, ccGridSize position);
    ccColor3B tileAt(ccGridSize position);
    // Ends tile access; the quads keep drawing.
    void releaseMap();

    // The quad index of a drawn cell, or -1.
    int64_t atlasIndexAt(ccGridSize position) const;

protected:
    ~CCTileMapAtlas() override;

private:
    unsigned char* cellAt(ccGridSize position) const;
    static std::string keyFor(ccGridSize position);

    sImageTGA* tgaInfo_ = nullptr;  // owned
    bool hasPosToAtlasIndex_ = false;
    std::unordered_map<std::string, uint32_t> posToAtlasIndex_;
    int32_t itemsToRender_ = 0;
};
