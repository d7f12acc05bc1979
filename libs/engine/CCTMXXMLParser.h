#pragma once
// Reads a TMX tile map (XML) into plain records: the map's orientation and
// geometry, its tilesets, its layers with their decoded cells, its object
// groups, and the properties of the map, layers, groups, objects and tiles.
// The record is the delegate of the event-driven XML reader; a little parse
// state says where the next "property" belongs.
//
// Cells are global tile ids (GIDs): bit 31 flips the tile horizontally, bit 30
// vertically, the low 30 bits number the tile across all tilesets; 0 is empty.
//
// Documents that break the format are refused with a precondition failure; a
// refused document leaves `refused()` true and its initialiser answers false.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "CCTMXObjectGroup.h"
#include "Support/CCArray.h"
#include "Support/NSXMLParser.h"
#include "foundation/CGGeometry.h"

enum {
    kCCTMXOrientationOrtho = 0,
    kCCTMXOrientationHex = 1,
    kCCTMXOrientationIso = 2,
};

inline constexpr uint32_t kCCTMXTileHorizontalFlag = 0x80000000u;
inline constexpr uint32_t kCCTMXTileVerticalFlag = 0x40000000u;
inline constexpr uint32_t kCCTMXFlippedMask = 0x3FFFFFFFu;  // the GID without its flip bits

// How the current "data" element is stored (bits).
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// Which record the next "property" element belongs to.
enum {
    TMXPropertyNone = 0,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

// A layer's cells take 4 bytes each; larger layers are refused before any allocation.
inline constexpr uint64_t kCCTMXMaxLayerCells = 16u * 1024u * 1024u;
// External tilesets read inside external tilesets: a file that names itself stops here.
inline constexpr int kCCTMXMaxTilesetDepth = 4;

class CCTMXLayerInfo : public NSObject {
public:
    CCTMXLayerInfo() = default;

    std::string name;
    CGSize layerSize{};
    bool visible = true;
    uint8_t opacity = 255;
    bool ownTiles = true;  // the record frees `tiles` when it goes
    uint32_t minGID = 100000;
    uint32_t maxGID = 0;
    CCTMXProperties properties;
    CGPoint offset{};  // in tiles

    // width x height GIDs, row after row from the top row; null until the data is read.
    uint32_t* tiles() const { return tiles_; }
    // Takes the malloc buffer (freeing an owned earlier one).
    void setTiles(uint32_t* tiles);
    // Width x height, or 0 for a size that is not a whole positive count.
    uint64_t cellCount() const;

protected:
    ~CCTMXLayerInfo() override;

private:
    uint32_t* tiles_ = nullptr;
};

class CCTMXTilesetInfo : public NSObject {
public:
    CCTMXTilesetInfo() = default;

    std::string name;
    uint32_t firstGid = 0;
    CGSize tileSize{};  // pixels
    uint32_t spacing = 0;
    uint32_t margin = 0;
    std::string sourceImage;
    CGSize imageSize{};  // pixels; set when a layer loads the picture

    // Tiles in one row of the picture; 0 when the picture is narrower than one tile.
    uint32_t tilesPerRow() const;
    // Pixels inside the picture; the flip bits never change it. The zero
    // rectangle when no tile fits in a row.
    CGRect rectForGID(uint32_t gid) const;
};

class CCTMXMapInfo : public NSObject, public NSXMLParserDelegate {
public:
    // Autoreleased; nullptr when the document is refused.
    static CCTMXMapInfo* formatWithTMXFile(const std::string& tmxFile);
    static CCTMXMapInfo* formatWithXML(const std::string& tmxString, const std::string& resourcePath);

    CCTMXMapInfo() = default;
    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

    // Each answers false when the document is refused. A file that cannot be
    // read is not refused: it only adds nothing.
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);
    // The reader's error (code 0: none).
    NSXMLParserError parseXMLData(const void* data, size_t length);

    int orientation() const { return orientation_; }
    void setOrientation(int o) { orientation_ = o; }
    CGSize mapSize() const { return mapSize_; }
    void setMapSize(CGSize s) { mapSize_ = s; }
    CGSize tileSize() const { return tileSize_; }
    void setTileSize(CGSize s) { tileSize_ = s; }
    // Of CCTMXLayerInfo, CCTMXTilesetInfo and CCTMXObjectGroup, in document order.
    CCArray* layers() const { return layers_; }
    CCArray* tilesets() const { return tilesets_; }
    CCArray* objectGroups() const { return objectGroups_; }
    const std::string& filename() const { return filename_; }
    const std::string& resources() const { return resources_; }
    CCTMXProperties& properties() { return properties_; }
    const CCTMXProperties& properties() const { return properties_; }
    // GID -> that tile's properties.
    std::map<uint32_t, CCTMXProperties>& tileProperties() { return tileProperties_; }
    const std::map<uint32_t, CCTMXProperties>& tileProperties() const { return tileProperties_; }

    // A precondition of the format failed while reading.
    bool refused() const { return refused_; }
    int parentElement() const { return parentElement_; }
    int layerAttribs() const { return layerAttribs_; }

    // --- NSXMLParserDelegate
    void parserDidStartElement(NSXMLParser* parser, const std::string& elementName,
                               const NSXMLAttributes& attributes) override;
    void parserDidEndElement(NSXMLParser* parser, const std::string& elementName) override;
    void parserFoundCharacters(NSXMLParser* parser, const char* text, size_t length) override;
    void parserParseErrorOccurred(NSXMLParser* parser, const NSXMLParserError& error) override {}

protected:
    ~CCTMXMapInfo() override;

private:
    void refuse(NSXMLParser* parser);
    void startExternalTileset(NSXMLParser* parser, const NSXMLAttributes& attributes);
    void finishData(NSXMLParser* parser);
    CCTMXLayerInfo* lastLayer() const;
    CCTMXTilesetInfo* lastTileset() const;
    CCTMXObjectGroup* lastObjectGroup() const;
    // The folder that relative names in the document being read start from.
    std::string folderOfDocument(const std::string& documentPath) const;

    int orientation_ = kCCTMXOrientationOrtho;
    CGSize mapSize_{};
    CGSize tileSize_{};
    CCArray* layers_ = nullptr;        // owned
    CCArray* tilesets_ = nullptr;      // owned
    CCArray* objectGroups_ = nullptr;  // owned
    std::string filename_;
    std::string resources_;
    CCTMXProperties properties_;
    std::map<uint32_t, CCTMXProperties> tileProperties_;

    // parse state
    std::string currentString_;
    bool storingCharacters_ = false;
    int layerAttribs_ = TMXLayerAttribNone;
    int parentElement_ = TMXPropertyNone;
    uint32_t parentGID_ = 0;
    bool refused_ = false;
    int tilesetDepth_ = 0;
    std::string currentFolder_;                // folder of the document being read
    std::optional<uint32_t> externalFirstGid_;  // set while an external tileset is read
};
