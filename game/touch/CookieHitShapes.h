#pragma once
// Whether a tap lands on the cookie itself and not merely inside the square of
// its picture. The outline of the cookie's shape (a bundle property list of
// convex polygons per shape name) becomes polygon shapes on one static
// Chipmunk body placed at the cookie's centre; a tap is tested against every
// polygon, so a point on an edge shared by two polygons hits twice. No space is
// ever made or stepped: Chipmunk only holds the polygons and answers the test.
//
// The topping and the eating scene each own one: build it when the scene
// enters (addChipmunkVerticesToWorld), test every tap
// (checkChipmunkVerticesWithLocation answers the number of hits), free it on
// the way out (freeShapes; freeing twice is harmless).
//
// Outline file: root dictionary, shape name -> array of polygons, each a
// dictionary whose "points" is an array of [x, y] (numbers or numeric
// strings) in outline units relative to the cookie's centre, y up. Shape id k
// names the k-th name in case-insensitive order. A shape id outside the list,
// an outline of more than kMaxShapes polygons or no outline at all is logged
// once and builds nothing, so every tap misses.
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

struct cpBody;
struct cpShape;

// Which scene the body is placed for: they stand the cookie at different offsets.
enum class CookieHitScene { Topping, Eating };

class CookieHitShapes : public NSObject {
public:
    static constexpr const char* kOutlineFile = "vertexFinal";
    static constexpr const char* kOutlineFilePackage2 = "vertexFinalPkg2";
    // The size of the shape table; a longer outline is refused.
    static constexpr int kMaxShapes = 999;

    CookieHitShapes() = default;
    bool init() { return true; }

    // "vertexFinalPkg2" when only the second content package is downloaded
    // (user defaults "downloadedPremiumPackage2" on, "downloadedPremiumPackage1"
    // off), else "vertexFinal".
    static std::string outlineFileName();
    // The scale from outline units to points: 0.5 on device classes 1 and 2, 0.9 on class 3.
    static float scaleForDeviceClass(int deviceClass);
    // The cookie's centre for a scene: on the topping scene's plate, or on
    // the eating scene's.
    static CGPoint bodyPositionForScene(CookieHitScene scene, CGSize windowSize, int deviceClass);
    // The outline names in case-insensitive order (the order of the shape ids).
    static std::vector<std::string> sortedShapeNames(const PlistValue& outlines);

    // Where the body stands (points, GL coordinates); set it before building.
    void setBodyPosition(CGPoint position) { bodyPosition_ = position; }
    CGPoint bodyPosition() const { return bodyPosition_; }
    // The device class whose scale the next build uses (the asset manager's by default).
    void setDeviceResolution(int deviceClass) { deviceClass_ = deviceClass; }
    int deviceResolution() const;

    // Builds the outline of `shapeId` from the file chosen by the user
    // defaults. Answers whether any polygon was built.
    bool addChipmunkVerticesToWorld(int shapeId);
    // The same from an outline list already read.
    bool addChipmunkVerticesToWorld(int shapeId, const PlistValue& outlines);
    // Builds the outline stored under `key` (replacing what was built before).
    bool addNewChipmunkVertices(const std::string& key);
    bool addNewChipmunkVertices(const std::string& key, const PlistValue& outlines);

    // The number of polygons that hold `location` (GL points) taken relative to
    // `scenePosition`, the testing scene's own position.
    int checkChipmunkVerticesWithLocation(CGPoint location, CGPoint scenePosition = CGPointZero) const;
    // Frees the body and its polygons; nothing after the first call.
    void freeShapes();

    // The number of polygons built.
    int numberOfVertices() const { return static_cast<int>(shapes_.size()); }
    // The scale the last build used.
    float scaleVertexResolution() const { return scaleVertexResolution_; }
    // The outline name the last build used ("" when nothing was built).
    const std::string& shapeKey() const { return shapeKey_; }

protected:
    ~CookieHitShapes() override;

private:
    cpBody* shapesBody_ = nullptr;
    std::vector<cpShape*> shapes_;
    CGPoint bodyPosition_ = CGPointZero;
    int deviceClass_ = 0;  // 0: ask the asset manager
    float scaleVertexResolution_ = 0.5f;
    std::string shapeKey_;
};
