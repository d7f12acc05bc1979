#pragma once
// The two grid meshes. CCGrid3D shares its vertices between neighbouring cells,
// so it bends smoothly; CCTiledGrid3D gives every tile four corners of its own,
// so tiles move apart. Both keep the undeformed mesh beside the current one:
// effects read the original and write the current vertices every frame.
//
// Indices are 16 bits wide: a CCGrid3D addresses at most 65536 vertices and a
// CCTiledGrid3D at most 16384 tiles; larger grids are refused when made.
#include <GLES2/gl2.h>

#include <vector>

#include "CCGridBase.h"
#include "actions/CCAction.h"

// The four corners of a tile.
struct ccQuad3 {
    ccVertex3F bl, br, tl, tr;
};
using _ccQuad3 = ccQuad3;

// The factories every grid offers, answering grids of the class itself
// (autoreleased; nullptr when the initialiser refuses).
#define CC_GRID_FACTORY(Class)                                                                        \
public:                                                                                               \
    static Class* gridWithSize(ccGridSize gridSize) {                                                 \
        return cc_make<Class>([&](Class* g) { return g->initWithSize(gridSize); });                   \
    }                                                                                                 \
    static Class* gridWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flippedTexture) {      \
        return cc_make<Class>([&](Class* g) { return g->initWithSize(gridSize, texture, flippedTexture); }); \
    }

// What both meshes keep and how they are drawn and reused.
class CCGridMesh : public CCGridBase {
public:
    void blit() override;
    // Takes the current vertices as the original ones while reuses are left.
    void reuse() override;

    // The mesh as flat arrays, laid out as each grid says.
    const std::vector<GLfloat>& vertices() const { return vertices_; }
    const std::vector<GLfloat>& originalVertices() const { return originalVertices_; }
    const std::vector<GLfloat>& texCoordinates() const { return texCoordinates_; }
    const std::vector<GLushort>& indices() const { return indices_; }

protected:
    std::vector<GLfloat> texCoordinates_;
    std::vector<GLfloat> vertices_;
    std::vector<GLfloat> originalVertices_;
    std::vector<GLushort> indices_;
};

class CCGrid3D : public CCGridMesh {
    CC_GRID_FACTORY(CCGrid3D)

public:
    using CCGridBase::initWithSize;

    // The vertex at column x (0..gridSize.x) and row y (0..gridSize.y); a
    // position outside the mesh is a precondition failure and answers (0, 0, 0).
    ccVertex3F vertex(ccGridSize pos) const;
    ccVertex3F originalVertex(ccGridSize pos) const;
    // A position outside the mesh is a precondition failure and writes nothing.
    void setVertex(ccGridSize pos, const ccVertex3F& vertex);

    CCGrid3D* asGrid3D() override { return this; }
    // Lays the mesh out: three floats per vertex (vertex (i, j) is number
    // i * (gridSize.y + 1) + j), two per texture coordinate, six indices per cell.
    void calculateVertexPoints() override;

protected:
    bool fitsIndices(ccGridSize gridSize) const override;

private:
    // Number of the vertex at pos, or -1 (after a failed precondition) outside the mesh.
    long indexOf(ccGridSize pos) const;
};

class CCTiledGrid3D : public CCGridMesh {
    CC_GRID_FACTORY(CCTiledGrid3D)

public:
    using CCGridBase::initWithSize;

    // The corners of the tile at column x (0..gridSize.x - 1) and row y
    // (0..gridSize.y - 1); a position outside the grid is a precondition
    // failure and answers a tile of zeros.
    ccQuad3 tile(ccGridSize pos) const;
    ccQuad3 originalTile(ccGridSize pos) const;
    // A position outside the grid is a precondition failure and writes nothing.
    void setTile(ccGridSize pos, const ccQuad3& coords);

    CCTiledGrid3D* asTiledGrid3D() override { return this; }
    // Lays the mesh out: twelve floats per tile (corners bl, br, tl, tr; tile
    // (i, j) is number i * gridSize.y + j), eight texture coordinates and six
    // indices per tile.
    void calculateVertexPoints() override;

protected:
    bool fitsIndices(ccGridSize gridSize) const override;

private:
    long indexOf(ccGridSize pos) const;
};
