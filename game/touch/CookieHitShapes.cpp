/*
 * Builds the cookie's tap outline and tests taps against it. An outline list is read from the
 * property list chosen by the user defaults, or passed in. A shape id picks a name by
 * case-insensitive order. Each of that name's polygons is scaled for the device class and becomes
 * a Chipmunk polygon on one static body at bodyPosition_. Every build first frees what the last
 * one made, and the body position and scale are read only at build time, so set them before
 * building. The destructor frees too.
 */
#include "touch/CookieHitShapes.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include <chipmunk/chipmunk.h>

#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "data/PlistHelper.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSUserDefaults.h"
#include "scenes/CookieComposer.h"

namespace {

// A polygon's vertices in points, or empty when the entry cannot be a polygon.
std::vector<cpVect> polygonVertices(const PlistValue& polygon, float scale) {
    // Vertices are scaled from outline units to points, so with scale 0.5 the vertex [40, -20]
    // becomes (20, -10).
    std::vector<cpVect> verts;
    for (const PlistValue& vertex : polygon["points"].asArray()) {
        cpFloat x = vertex[0].asFloat() * scale;
        cpFloat y = vertex[1].asFloat() * scale;
        // Chipmunk's hull cannot take non-finite numbers.
        if (!std::isfinite(x) || !std::isfinite(y)) return {};
        verts.push_back(cpv(x, y));
    }
    // Fewer than three points cannot enclose anything; the empty answer makes the caller skip this
    // polygon.
    if (verts.size() < 3) return {};
    return verts;
}

}  // namespace

CookieHitShapes::~CookieHitShapes() { freeShapes(); }

std::string CookieHitShapes::outlineFileName() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    bool package1 = defaults.boolForKey(CookiesConfig::kPackage1Key);
    bool package2 = defaults.boolForKey(CookiesConfig::kPackage2Key);
    // Both packages on, or neither, gives the default file; only package 2 without package 1 picks
    // the second file.
    return package2 && !package1 ? kOutlineFilePackage2 : kOutlineFile;
}

float CookieHitShapes::scaleForDeviceClass(int deviceClass) {
    // Every class but the tablet, including one the code does not know, gets 0.5.
    return deviceClass == kAssetDeviceTablet ? 0.9f : 0.5f;
}

CGPoint CookieHitShapes::bodyPositionForScene(CookieHitScene scene, CGSize windowSize, int deviceClass) {
    // The outline is centred as the shape picture is: on the cookie where the scene draws it.
    return scene == CookieHitScene::Topping ? CookieLayout::decoratingCentre(windowSize, deviceClass)
                                            : CookieLayout::eatingPlateCentre(windowSize, deviceClass);
}

std::vector<std::string> CookieHitShapes::sortedShapeNames(const PlistValue& outlines) {
    std::vector<std::string> names;
    for (const auto& entry : outlines.asDict()) names.push_back(entry.first);
    // Shape id k is names[k - 1]: "Star", "heart", "Circle" sort to Circle, heart, Star, so id 2
    // is heart. The stable sort keeps names that differ only in case in dictionary order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

int CookieHitShapes::deviceResolution() const {
    // Zero means no class was set, so the asset manager decides.
    if (deviceClass_ != 0) return deviceClass_;
    return AssetManager::sharedInstance()->deviceResolution();
}

bool CookieHitShapes::addChipmunkVerticesToWorld(int shapeId) {
    return addChipmunkVerticesToWorld(shapeId, PlistHelper::getDictionary(outlineFileName()));
}

bool CookieHitShapes::addChipmunkVerticesToWorld(int shapeId, const PlistValue& outlines) {
    std::vector<std::string> names = sortedShapeNames(outlines);
    // Ids start at 1, so 0, a negative id or one past the count is refused.
    if (shapeId < 1 || static_cast<size_t>(shapeId) > names.size()) {
        // A stored cookie from a larger catalogue, or a broken list: the cookie takes no taps.
        freeShapes();
        NSLog("CookieHitShapes: no outline for shape %d (%zu outlines)", shapeId, names.size());
        return false;
    }
    return addNewChipmunkVertices(names[static_cast<size_t>(shapeId) - 1], outlines);
}

bool CookieHitShapes::addNewChipmunkVertices(const std::string& key) {
    return addNewChipmunkVertices(key, PlistHelper::getDictionary(outlineFileName()));
}

bool CookieHitShapes::addNewChipmunkVertices(const std::string& key, const PlistValue& outlines) {
    // Freed first, so a refused build also leaves nothing built and shapeKey_ empty.
    freeShapes();
    scaleVertexResolution_ = scaleForDeviceClass(deviceResolution());
    NSLogDebug("SHAPE TYPE %s", key.c_str());

    const PlistValue::Array& polygons = outlines[key].asArray();
    if (polygons.size() > static_cast<size_t>(kMaxShapes)) {
        NSLog("CookieHitShapes: outline '%s' has %zu polygons, more than %d", key.c_str(), polygons.size(),
              kMaxShapes);
        // Refused before any body is made.
        return false;
    }

    shapesBody_ = cpBodyNewStatic();
    // Polygon vertices are relative to the body, so this places the outline on the cookie's
    // centre.
    cpBodySetPosition(shapesBody_, cpv(bodyPosition_.x, bodyPosition_.y));
    shapes_.reserve(polygons.size());
    for (size_t j = 0; j < polygons.size(); ++j) {
        std::vector<cpVect> verts = polygonVertices(polygons[j], scaleVertexResolution_);
        if (verts.empty()) {
            NSLog("CookieHitShapes: outline '%s' polygon %zu is not a polygon", key.c_str(), j);
            continue;
        }
        cpShape* shape = cpPolyShapeNew(shapesBody_, static_cast<int>(verts.size()), verts.data(),
                                        cpTransformIdentity, 0.0);
        // Without a space nothing moves the shape into place but this.
        cpShapeCacheBB(shape);
        shapes_.push_back(shape);
    }
    // If every polygon was skipped, the body still exists with no shapes; freeShapes releases it.
    shapeKey_ = shapes_.empty() ? std::string() : key;
    return !shapes_.empty();
}

int CookieHitShapes::checkChipmunkVerticesWithLocation(CGPoint location, CGPoint scenePosition) const {
    // The tap is moved into the body's frame: location (300, 200) with scenePosition (100, 0)
    // tests (200, 200).
    cpVect q = cpv(location.x - scenePosition.x, location.y - scenePosition.y);
    int hits = 0;
    // Every polygon counts, so a point on a shared edge hits twice.
    for (cpShape* shape : shapes_) {
        cpPointQueryInfo info;
        // Chipmunk answers a signed distance, negative inside the polygon, so zero counts a point
        // exactly on the edge as a hit.
        if (cpShapePointQuery(shape, q, &info) <= 0) ++hits;
    }
    return hits;
}

void CookieHitShapes::freeShapes() {
    // The shapes go before the body they were made on.
    for (cpShape* shape : shapes_) cpShapeFree(shape);
    shapes_.clear();
    if (shapesBody_) cpBodyFree(shapesBody_);
    shapesBody_ = nullptr;
    shapeKey_.clear();
}
