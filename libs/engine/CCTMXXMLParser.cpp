/*
 * Parses a TMX document into CCTMXMapInfo through NSXMLParser delegate callbacks. Element starts
 * create tileset, layer, object-group and object records and note which record later property
 * elements belong to. Character data is gathered only inside base64 data elements, and each data
 * end decodes, optionally inflates, size-checks and byte-orders the cells into the last layer.
 * External tilesets are parsed recursively into the same record, with the folder and first GID
 * saved and restored around each nesting. Any refusal sets refused_, aborts the parser and makes
 * every later callback return at once.
 */
#include "CCTMXXMLParser.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Support/CCFileUtils.h"
#include "actions/CCAction.h"
#include "Support/ZipUtils.h"
#include "Support/base64.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"

namespace {
const std::string* attribute(const NSXMLAttributes& a, const char* key) {
    auto it = a.find(key);
    return it == a.end() ? nullptr : &it->second;
}

// The leading integer of the value, 0 when absent; clamped to 32 bits.
int64_t intAttribute(const NSXMLAttributes& a, const char* key) {
    const std::string* s = attribute(a, key);
    if (!s) return 0;
    errno = 0;
    // Parsing stops at the first non-digit, so "12px" gives 12 and "abc" gives 0. Overflow
    // saturates, and the clamps below cut the value to 32 bits.
    long long v = std::strtoll(s->c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return v;
}

// The leading decimal number, whatever the process's locale; 0 when there is none.
double floatValue(const std::string& s) {
    const char* p = s.c_str();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p < end && *p == '+') ++p;
    double v = 0;
    // from_chars ignores the locale, so "0.5" reads as one half everywhere. Range errors,
    // infinities and NaN read as 0.
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

// Truncation toward zero that stays defined for any double.
int64_t truncated(double v) {
    if (std::isnan(v)) return 0;
    // Values beyond ±9e18 clamp there, inside int64's range, because converting an out-of-range
    // double to an integer is undefined.
    if (v >= 9.0e18) return INT64_C(9000000000000000000);
    if (v <= -9.0e18) return -INT64_C(9000000000000000000);
    return int64_t(v);
}

// A negative value wraps modulo 2^32, so -1 becomes 4294967295.
uint32_t uintAttribute(const NSXMLAttributes& a, const char* key) { return uint32_t(intAttribute(a, key)); }
}  // namespace

// ---------------------------------------------------------------- layer record

CCTMXLayerInfo::~CCTMXLayerInfo() {
    // The cells are freed only while this record still owns them; a layer that took them has
    // cleared ownTiles.
    if (ownTiles) std::free(tiles_);
}

void CCTMXLayerInfo::setTiles(uint32_t* tiles) {
    if (tiles_ == tiles) return;
    // An owned old array is freed, and the record owns the new one.
    if (ownTiles) std::free(tiles_);
    tiles_ = tiles;
    ownTiles = true;
}

uint64_t CCTMXLayerInfo::cellCount() const {
    // The sizes are tested as !(x > 0) so that NaN also counts as empty.
    if (!(layerSize.width > 0) || !(layerSize.height > 0)) return 0;
    return uint64_t(layerSize.width) * uint64_t(layerSize.height);
}

// ---------------------------------------------------------------- tileset record

uint32_t CCTMXTilesetInfo::tilesPerRow() const {
    double step = double(tileSize.width) + double(spacing);
    if (!(step > 0)) return 0;
    // Whole tiles are counted across the picture width minus both margins, adding one spacing
    // because n tiles have only n - 1 gaps. A 100-pixel picture with 32-pixel tiles, margin 1 and
    // spacing 2 gives (100 - 2 + 2) / 34 = 2.94, so 2.
    double n = (double(imageSize.width) - 2.0 * double(margin) + double(spacing)) / step;
    // Less than one whole tile, or NaN, gives 0, which setupTiles and setTileGID refuse.
    if (!(n >= 1)) return 0;
    return n >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(n);
}

CGRect CCTMXTilesetInfo::rectForGID(uint32_t gid) const {
    uint32_t perRow = tilesPerRow();
    if (perRow == 0) return CGRectZero;
    // The id counts from the tileset's first GID. With firstGid 1, GID 5, 3 tiles per row, margin
    // 1, spacing 2 and 32x32 tiles, id 4 is column 1, row 1, and the origin is (35, 35).
    uint32_t id = (gid & kCCTMXFlippedMask) - firstGid;
    CGRect rect;
    rect.size = tileSize;
    rect.origin.x = float(double(margin) + (double(tileSize.width) + spacing) * double(id % perRow));
    rect.origin.y = float(double(margin) + (double(tileSize.height) + spacing) * double(id / perRow));
    return rect;
}

// ---------------------------------------------------------------- map record

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const std::string& tmxFile) {
    return cc_make<CCTMXMapInfo>([&](CCTMXMapInfo* info) { return info->initWithTMXFile(tmxFile); });
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return cc_make<CCTMXMapInfo>([&](CCTMXMapInfo* info) { return info->initWithXML(tmxString, resourcePath); });
}

bool CCTMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    // Every field is reset before parsing. The map file's folder becomes the base for relative
    // tileset and image paths.
    internalInit(tmxFile, "");
    return parseXMLFile(tmxFile);
}

bool CCTMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    // For a string, the resource path serves as the base folder.
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

void CCTMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    // Any earlier array is released and replaced by an empty one.
    auto makeArray = [](CCArray*& a) {
        CC_SAFE_RELEASE(a);
        a = new CCArray();
        a->initWithCapacity(4);
    };
    makeArray(tilesets_);
    makeArray(layers_);
    makeArray(objectGroups_);
    properties_.clear();
    tileProperties_.clear();
    filename_ = tmxFileName;
    resources_ = resourcePath;
    currentString_.clear();
    currentString_.reserve(1024);
    storingCharacters_ = false;
    layerAttribs_ = TMXLayerAttribNone;
    parentElement_ = TMXPropertyNone;
    refused_ = false;
    tilesetDepth_ = 0;
    externalFirstGid_.reset();
    currentFolder_ = filename_.empty() ? resources_ : ccpath::deletingLastPathComponent(filename_);
}

CCTMXMapInfo::~CCTMXMapInfo() {
    CC_SAFE_RELEASE(tilesets_);
    CC_SAFE_RELEASE(layers_);
    CC_SAFE_RELEASE(objectGroups_);
}

std::string CCTMXMapInfo::folderOfDocument(const std::string& documentPath) const {
    return ccpath::deletingLastPathComponent(documentPath);
}

bool CCTMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    std::string path = CCFileUtils::fullPathFromRelativePath(xmlFilename);
    unsigned char* data = nullptr;
    // An empty full path skips the read. A read failure is logged and returns !refused_, so the
    // unreadable file alone does not fail the parse here.
    long length = path.empty() ? -1 : ccLoadFileIntoMemory(path.c_str(), &data);
    if (length < 0) {
        CCLOG("engine: TMX: cannot read '%s'", xmlFilename.c_str());
        return !refused_;
    }
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(data, &std::free);
    NSXMLParserError error = parseXMLData(data, size_t(length));
    // The file data is freed as soon as parsing ends.
    owned.reset();
    // refused_ is checked first because a callback, including one in a nested tileset file, may
    // already have refused the document.
    if (refused_) return false;
    if (error.code != 0) {
        NSAssert(false, "Error parsing TMX file: %s, %s (%d).", xmlFilename.c_str(), error.description.c_str(),
                 error.code);
        refused_ = true;
        return false;
    }
    return true;
}

bool CCTMXMapInfo::parseXMLString(const std::string& xmlString) {
    NSXMLParserError error = parseXMLData(xmlString.data(), xmlString.size());
    if (refused_) return false;
    if (error.code != 0) {
        NSAssert(false, "Error parsing TMX data: %s.", xmlString.c_str());
        refused_ = true;
        return false;
    }
    return true;
}

NSXMLParserError CCTMXMapInfo::parseXMLData(const void* data, size_t length) {
    // Each call gets its own parser with this record as delegate, so a nested tileset file is
    // parsed by a second parser into the same record. External entities are not resolved.
    NSXMLParser parser(data, length);
    parser.setDelegate(this);
    parser.setShouldProcessNamespaces(false);
    parser.setShouldReportNamespacePrefixes(false);
    parser.setShouldResolveExternalEntities(false);
    parser.parse();
    return parser.parserError();
}

void CCTMXMapInfo::refuse(NSXMLParser* parser) {
    refused_ = true;
    // Character collection also stops so that no partial data is kept.
    storingCharacters_ = false;
    if (parser) parser->abortParsing();
}

CCTMXLayerInfo* CCTMXMapInfo::lastLayer() const {
    // The last records receive the nested elements and properties that follow them.
    return layers_->count() ? static_cast<CCTMXLayerInfo*>(layers_->lastObject()) : nullptr;
}
CCTMXTilesetInfo* CCTMXMapInfo::lastTileset() const {
    return tilesets_->count() ? static_cast<CCTMXTilesetInfo*>(tilesets_->lastObject()) : nullptr;
}
CCTMXObjectGroup* CCTMXMapInfo::lastObjectGroup() const {
    return objectGroups_->count() ? static_cast<CCTMXObjectGroup*>(objectGroups_->lastObject()) : nullptr;
}

// ---------------------------------------------------------------- element starts

void CCTMXMapInfo::startExternalTileset(NSXMLParser* parser, const NSXMLAttributes& a) {
    // Nesting depth is limited; reaching kCCTMXMaxTilesetDepth refuses the document.
    bool tooDeep = tilesetDepth_ >= kCCTMXMaxTilesetDepth;
    NSAssert(!tooDeep, "TMX: external tilesets nested too deeply (%s)", attribute(a, "source")->c_str());
    if (tooDeep) return refuse(parser);

    // The source is resolved against the folder of the document that holds this element.
    std::string path = ccpath::appendingPathComponent(currentFolder_, *attribute(a, "source"));
    // The map numbers the tileset's tiles from the referencing element's first GID.
    std::optional<uint32_t> firstGid = attribute(a, "firstgid") ? std::optional(uintAttribute(a, "firstgid"))
                                                                 : externalFirstGid_;
    // The folder and first GID are saved and restored so that after the nested file, relative
    // paths and first GIDs again refer to the outer document.
    std::string savedFolder = currentFolder_;
    std::optional<uint32_t> savedFirstGid = externalFirstGid_;
    currentFolder_ = folderOfDocument(path);
    // Inside the nested file the first GID always has a value, 0 when neither this element nor an
    // outer reference gave one, so the nested tileset element's own firstgid is ignored.
    externalFirstGid_ = firstGid ? firstGid : std::optional<uint32_t>(0);
    ++tilesetDepth_;
    bool ok = parseXMLFile(path);
    --tilesetDepth_;
    currentFolder_ = savedFolder;
    externalFirstGid_ = savedFirstGid;
    // A nested file that fails refuses the outer document too.
    if (!ok) refuse(parser);
}

void CCTMXMapInfo::parserDidStartElement(NSXMLParser* parser, const std::string& elementName,
                                         const NSXMLAttributes& a) {
    if (refused_) return;

    if (elementName == "map") {
        const std::string* o = attribute(a, "orientation");
        // A missing or unknown orientation is orthogonal.
        orientation_ = kCCTMXOrientationOrtho;
        if (o && *o == "isometric") orientation_ = kCCTMXOrientationIso;
        else if (o && *o == "hexagonal") orientation_ = kCCTMXOrientationHex;
        mapSize_ = CGSizeMake(float(intAttribute(a, "width")), float(intAttribute(a, "height")));
        tileSize_ = CGSizeMake(float(intAttribute(a, "tilewidth")), float(intAttribute(a, "tileheight")));
        parentElement_ = TMXPropertyMap;
    } else if (elementName == "tileset") {
        // A tileset with a source attribute is read from its own file, and no record is created
        // here.
        if (attribute(a, "source")) return startExternalTileset(parser, a);
        auto* tileset = new CCTMXTilesetInfo();
        tileset->name = attribute(a, "name") ? *attribute(a, "name") : std::string();
        // An external file's own first GID means nothing to the map that uses it.
        tileset->firstGid = externalFirstGid_ ? *externalFirstGid_ : uintAttribute(a, "firstgid");
        tileset->spacing = uintAttribute(a, "spacing");
        tileset->margin = uintAttribute(a, "margin");
        tileset->tileSize = CGSizeMake(float(intAttribute(a, "tilewidth")), float(intAttribute(a, "tileheight")));
        tilesets_->addObject(tileset);
        tileset->release();
    } else if (elementName == "tile") {
        CCTMXTilesetInfo* tileset = lastTileset();
        if (!tileset) {
            // A tile before any tileset gets no record, and its properties are dropped.
            parentElement_ = TMXPropertyNone;
            return;
        }
        // Tile ids are local to the last tileset, so its first GID is added: firstGid 10 with id 3
        // keys the properties under GID 13.
        uint32_t gid = tileset->firstGid + uintAttribute(a, "id");
        parentGID_ = gid;
        // A repeated tile element starts its properties afresh.
        tileProperties_[gid] = CCTMXProperties();
        parentElement_ = TMXPropertyTile;
    } else if (elementName == "layer") {
        auto* layer = new CCTMXLayerInfo();
        // The record is added before the size check, so a refused layer stays in the list.
        layers_->addObject(layer);
        layer->release();
        layer->name = attribute(a, "name") ? *attribute(a, "name") : std::string();
        int64_t w = intAttribute(a, "width"), h = intAttribute(a, "height");
        // Both sides must be non-negative and their product at most kCCTMXMaxLayerCells. Each side
        // is at most INT32_MAX, so the 64-bit product cannot overflow.
        bool sizeOK = w >= 0 && h >= 0 && uint64_t(w) * uint64_t(h) <= kCCTMXMaxLayerCells;
        NSAssert(sizeOK, "TMX: layer '%s' has an unsupported size of %lld x %lld tiles", layer->name.c_str(),
                 (long long)w, (long long)h);
        if (!sizeOK) return refuse(parser);
        layer->layerSize = CGSizeMake(float(w), float(h));
        const std::string* visible = attribute(a, "visible");
        // Only the exact text "0" hides a layer.
        layer->visible = !(visible && *visible == "0");
        if (const std::string* opacity = attribute(a, "opacity")) {
            // The opacity fraction is scaled to 0..255 and clamped: "0.5" gives 127, "2" gives 255
            // and "-1" gives 0.
            int64_t o = truncated(255.0 * floatValue(*opacity));
            layer->opacity = uint8_t(o < 0 ? 0 : o > 255 ? 255 : o);
        } else {
            layer->opacity = 255;
        }
        // The offset stays in tiles; the layer node converts it with calculateLayerOffset.
        layer->offset = CGPointMake(float(intAttribute(a, "x")), float(intAttribute(a, "y")));
        parentElement_ = TMXPropertyLayer;
    } else if (elementName == "objectgroup") {
        auto* group = new CCTMXObjectGroup();
        group->setGroupName(attribute(a, "name") ? *attribute(a, "name") : std::string());
        // The offset is converted to pixels with the tile size set by the map element, which is
        // zero if no map element came first.
        group->setPositionOffset(CGPointMake(float(intAttribute(a, "x")) * tileSize_.width,
                                             float(intAttribute(a, "y")) * tileSize_.height));
        objectGroups_->addObject(group);
        group->release();
        parentElement_ = TMXPropertyObjectGroup;
    } else if (elementName == "image") {
        CCTMXTilesetInfo* tileset = lastTileset();
        const std::string* source = attribute(a, "source");
        // The image path is relative to the current document's folder. An image seen before any
        // tileset is ignored.
        if (tileset && source) tileset->sourceImage = ccpath::appendingPathComponent(currentFolder_, *source);
    } else if (elementName == "data") {
        // The flags are reset for each data element. Only base64 is accepted, optionally with gzip
        // or zlib, and anything else refuses the document.
        layerAttribs_ = TMXLayerAttribNone;
        const std::string* encoding = attribute(a, "encoding");
        const std::string* compression = attribute(a, "compression");
        if (encoding && *encoding == "base64") {
            layerAttribs_ |= TMXLayerAttribBase64;
            storingCharacters_ = true;
            currentString_.clear();
            if (compression) {
                if (*compression == "gzip") {
                    layerAttribs_ |= TMXLayerAttribGzip;
                } else if (*compression == "zlib") {
                    layerAttribs_ |= TMXLayerAttribZlib;
                } else {
                    NSAssert(false, "TMX: unsupported compression method");
                    return refuse(parser);
                }
            }
        } else {
            NSAssert(false, "TMX tile map: Only base64 and/or gzip/zlib maps are supported");
            return refuse(parser);
        }
    } else if (elementName == "object") {
        CCTMXObjectGroup* group = lastObjectGroup();
        if (!group) {
            parentElement_ = TMXPropertyNone;
            return;
        }
        CCTMXObject object;
        // name and type are stored only when present, so objectNamed never matches an unnamed
        // object.
        if (const std::string* name = attribute(a, "name")) object["name"] = *name;
        if (const std::string* type = attribute(a, "type")) object["type"] = *type;
        int64_t x = intAttribute(a, "x"), y = intAttribute(a, "y"), h = intAttribute(a, "height");
        CGPoint offset = group->positionOffset();
        object["x"] = truncated(double(offset.x) + double(x));
        // Documents count y downwards from the top; objects count it upwards from the bottom.
        double mapHeight = double(mapSize_.height) * double(tileSize_.height);
        // A 10-tile-high map of 32-pixel tiles is 320 pixels high, so an object at y 64 with
        // height 32 and no group offset gets 320 - 64 - 32 = 224, its bottom edge counted from the
        // map's bottom.
        object["y"] = truncated(mapHeight - double(truncated(double(y) + double(offset.y))) - double(h));
        // width and height stay as the attribute text.
        if (const std::string* width = attribute(a, "width")) object["width"] = *width;
        if (const std::string* height = attribute(a, "height")) object["height"] = *height;
        group->objects().push_back(std::move(object));
        parentElement_ = TMXPropertyObject;
    } else if (elementName == "property") {
        const std::string* nameAttr = attribute(a, "name");
        std::string name = nameAttr ? *nameAttr : std::string();
        const std::string* value = attribute(a, "value");
        auto store = [&](auto& dict, auto makeValue) {
            // A property without a value removes any earlier property of the same name.
            if (value)
                dict[name] = makeValue(*value);
            else
                dict.erase(name);
        };
        auto asString = [](const std::string& v) { return v; };
        // Object properties go into the object's own dictionary as plist strings, beside its "x"
        // and "y".
        auto asPlist = [](const std::string& v) { return PlistValue(v); };
        // parentElement_ routes each property to the record opened last. Once an element end has
        // reset it to none, properties are dropped.
        switch (parentElement_) {
            case TMXPropertyMap:
                store(properties_, asString);
                break;
            case TMXPropertyLayer:
                if (CCTMXLayerInfo* layer = lastLayer()) store(layer->properties, asString);
                break;
            case TMXPropertyObjectGroup:
                if (CCTMXObjectGroup* group = lastObjectGroup()) store(group->properties(), asString);
                break;
            case TMXPropertyObject:
                if (CCTMXObjectGroup* group = lastObjectGroup(); group && !group->objects().empty())
                    store(group->objects().back(), asPlist);
                break;
            case TMXPropertyTile:
                store(tileProperties_[parentGID_], asString);
                break;
            default:
                break;
        }
    }
}

// ---------------------------------------------------------------- element ends

void CCTMXMapInfo::finishData(NSXMLParser* parser) {
    // Collection stops, and the gathered text is moved out, leaving a fresh buffer for the next
    // data element.
    storingCharacters_ = false;
    std::string text;
    text.swap(currentString_);
    currentString_.reserve(1024);

    CCTMXLayerInfo* layer = lastLayer();
    // Data with no layer before it is dropped.
    if (!layer) return;
    // The decoder takes an unsigned length, so longer text is refused.
    if (text.size() > UINT_MAX) {
        NSAssert(false, "TMX: layer '%s' has too much data", layer->name.c_str());
        return refuse(parser);
    }
    // Each cell is four bytes.
    const uint64_t expected = layer->cellCount() * 4;  // at most kCCTMXMaxLayerCells * 4

    unsigned char* buffer = nullptr;
    int length = base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size()), &buffer);
    // Undecodable data is logged and skipped without refusing the map. The layer keeps no cells,
    // and the layer node later gives it empty ones.
    if (!buffer) {
        CCLOG("engine: TMX: layer '%s': its data does not decode", layer->name.c_str());
        return;
    }
    uint64_t bytes = uint64_t(length);

    if (layerAttribs_ & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        unsigned char* inflated = nullptr;
        // The inflater gets the expected byte count as a size hint, never less than 1.
        unsigned hint = unsigned(expected > 0 ? expected : 1);
        unsigned inflatedLength = ccInflateBufferWithHint(buffer, unsigned(length), &inflated, hint);
        std::free(buffer);
        if (!inflated) {
            CCLOG("engine: TMX: layer '%s': its data does not inflate", layer->name.c_str());
            return;
        }
        buffer = inflated;
        bytes = inflatedLength;
        // The inflated size must be exactly four bytes per cell: a 10x10 layer needs 400.
        bool fits = bytes == expected;
        NSAssert(fits, "CCTMXXMLParser: Hint failed!");
        if (!fits) {
            std::free(buffer);
            return refuse(parser);
        }
    } else {
        // Uncompressed data must also be exactly four bytes per cell.
        bool fits = bytes == expected;
        NSAssert(fits, "TMX: layer '%s' holds %llu bytes of tiles where %llu are expected", layer->name.c_str(),
                 (unsigned long long)bytes, (unsigned long long)expected);
        if (!fits) {
            std::free(buffer);
            return refuse(parser);
        }
    }

    auto* tiles = reinterpret_cast<uint32_t*>(buffer);
    // Cells are stored little-endian. On a big-endian host each four bytes are reassembled in
    // place; on a little-endian host the bytes are already the values.
    if constexpr (std::endian::native == std::endian::big) {
        for (uint64_t i = 0; i < bytes / 4; ++i) {
            const unsigned char* b = buffer + i * 4;
            tiles[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        }
    }
    // The layer record owns the buffer from here on.
    layer->setTiles(tiles);
}

void CCTMXMapInfo::parserDidEndElement(NSXMLParser* parser, const std::string& elementName) {
    if (refused_) return;
    if (elementName == "data") {
        // Only a base64 data element has collected text; the buffer is cleared either way.
        if (layerAttribs_ & TMXLayerAttribBase64) finishData(parser);
        currentString_.clear();
    } else if (elementName == "map" || elementName == "layer" || elementName == "objectgroup" ||
               elementName == "object" || elementName == "tile" || elementName == "tileset") {
        // After a tile or tileset, later properties must not land in that tile.
        parentElement_ = TMXPropertyNone;
    }
}

void CCTMXMapInfo::parserFoundCharacters(NSXMLParser* parser, const char* text, size_t length) {
    // Text is appended only between the start and end of a base64 data element.
    if (storingCharacters_) currentString_.append(text, length);
}
