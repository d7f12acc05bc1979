/*
 * Lays out, edits and draws the two grid meshes. calculateVertexPoints fills the vertex,
 * texture-coordinate and 16-bit index arrays from gridSize_, step_ and the texture, then copies
 * the vertices into originalVertices_. Effects read the originals and write through setVertex or
 * setTile. blit draws whatever the current arrays hold. fitsIndices refuses sizes whose vertex
 * count is beyond what a GLushort index can reach.
 */
#include "CCGrid.h"

#include <algorithm>
#include <cstdint>

#include "CCGLProgram.h"
#include "CCTexture2D.h"
#include "ccGLStateCache.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"

namespace {
// The vertex numbers a 16-bit index reaches.
constexpr int64_t kMaxIndexedVertices = 65536;

// Texture sizes the mesh maps onto: the GL texture in pixels, and the
// picture's height within it (for flipped textures).
struct TextureFrame {
    // The defaults of 1 keep the texture-coordinate divisions finite when there is no texture or a
    // zero pixel size.
    float wide = 1, high = 1, imageHigh = 0;
};

TextureFrame frameOf(const CCTexture2D* texture) {
    TextureFrame f;
    if (!texture) return f;
    if (texture->pixelsWide() > 0) f.wide = float(texture->pixelsWide());
    if (texture->pixelsHigh() > 0) f.high = float(texture->pixelsHigh());
    f.imageHigh = texture->contentSizeInPixels().height;
    return f;
}

}  // namespace

// --- both meshes ------------------------------------------------------------------

void CCGridMesh::blit() {
    // With no program, or a mesh with no cells (empty indices), nothing is drawn.
    if (!shaderProgram_ || indices_.empty()) return;
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    // A stride of 0 means tightly packed data. The pointers refer to the vectors' memory, so the
    // arrays must not be resized between these calls and the draw.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, vertices_.data());
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoordinates_.data());
    glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
}

void CCGridMesh::reuse() {
    // Each remaining reuse turns the current deformation into the new original, so the next effect
    // starts from the deformed mesh.
    if (reuseGrid_ > 0) {
        originalVertices_ = vertices_;
        --reuseGrid_;
    }
}

// --- CCGrid3D -------------------------------------------------------------------

bool CCGrid3D::fitsIndices(ccGridSize gridSize) const {
    if (!CCGridBase::fitsIndices(gridSize)) return false;
    // There is one more vertex than cells along each side. For example, 255x255 cells give 256*256
    // = 65536 vertices and are accepted, while 256x255 cells give 257*256 = 65792 and are refused.
    // The 64-bit arithmetic keeps this product from overflowing.
    int64_t count = (int64_t(gridSize.x) + 1) * (int64_t(gridSize.y) + 1);
    if (count > kMaxIndexedVertices) {
        CCLOG("engine: CCGrid3D: refused a grid of %dx%d cells: %lld vertices, 16-bit indices reach %lld",
              gridSize.x, gridSize.y, (long long)count, (long long)kMaxIndexedVertices);
        return false;
    }
    return true;
}

long CCGrid3D::indexOf(ccGridSize pos) const {
    // The upper bounds are inclusive because vertices run from 0 to gridSize on each axis.
    bool inside = pos.x >= 0 && pos.y >= 0 && pos.x <= gridSize_.x && pos.y <= gridSize_.y;
    NSAssert(inside, "CCGrid3D: vertex (%d,%d) is outside the %dx%d grid", pos.x, pos.y, gridSize_.x, gridSize_.y);
    if (!inside) return -1;
    // The answer is a float offset. For example, on a 10x5 grid vertex (2,3) is number 2*6+3 = 15,
    // at offset 45.
    return (long(pos.x) * (gridSize_.y + 1) + pos.y) * 3;
}

ccVertex3F CCGrid3D::vertex(ccGridSize pos) const {
    long i = indexOf(pos);
    // The size check also covers a mesh that has not been laid out yet, whose arrays are empty.
    if (i < 0 || size_t(i) + 3 > vertices_.size()) return {};
    return {vertices_[i], vertices_[i + 1], vertices_[i + 2]};
}

ccVertex3F CCGrid3D::originalVertex(ccGridSize pos) const {
    long i = indexOf(pos);
    if (i < 0 || size_t(i) + 3 > originalVertices_.size()) return {};
    return {originalVertices_[i], originalVertices_[i + 1], originalVertices_[i + 2]};
}

void CCGrid3D::setVertex(ccGridSize pos, const ccVertex3F& vertex) {
    long i = indexOf(pos);
    if (i < 0 || size_t(i) + 3 > vertices_.size()) return;
    vertices_[i] = vertex.x;
    vertices_[i + 1] = vertex.y;
    vertices_[i + 2] = vertex.z;
}

void CCGrid3D::calculateVertexPoints() {
    const TextureFrame tex = frameOf(texture_);
    const int gx = gridSize_.x > 0 ? gridSize_.x : 0;
    // Negative sizes are clamped to 0. A 0x0 grid then gets one vertex and no indices, so blit
    // draws nothing.
    const int gy = gridSize_.y > 0 ? gridSize_.y : 0;
    const size_t vertexCount = size_t(gx + 1) * size_t(gy + 1);

    vertices_.assign(vertexCount * 3, 0.0f);
    texCoordinates_.assign(vertexCount * 2, 0.0f);
    indices_.assign(size_t(gx) * size_t(gy) * 6, 0);

    for (int x = 0; x < gx; ++x) {
        for (int y = 0; y < gy; ++y) {
            const float x1 = float(x) * step_.x;
            const float x2 = x1 + step_.x;
            const float y1 = float(y) * step_.y;
            const float y2 = y1 + step_.y;
            // Vertices are numbered column by column, cells row by row.
            const GLushort a = GLushort(x * (gy + 1) + y);
            const GLushort b = GLushort((x + 1) * (gy + 1) + y);
            const GLushort c = GLushort((x + 1) * (gy + 1) + (y + 1));
            const GLushort d = GLushort(x * (gy + 1) + (y + 1));

            // The loops run column by column, but the cell slots are row by row, so the slot is
            // computed from y*gx + x rather than advanced in step.
            GLushort* idx = &indices_[size_t(6) * (size_t(y) * gx + x)];
            // The two triangles a-b-d and b-c-d share the diagonal b-d. Here a is bottom-left, b
            // bottom-right, c top-right and d top-left.
            idx[0] = a;
            idx[1] = b;
            idx[2] = d;
            idx[3] = b;
            idx[4] = c;
            idx[5] = d;

            const GLushort corner[4] = {a, b, c, d};
            const float cx[4] = {x1, x2, x2, x1};
            const float cy[4] = {y1, y1, y2, y2};
            // A vertex shared by several cells is written by each of them with the same values, so
            // the repeated writes agree.
            for (int k = 0; k < 4; ++k) {
                GLfloat* v = &vertices_[size_t(corner[k]) * 3];
                v[0] = cx[k];
                v[1] = cy[k];
                v[2] = 0.0f;
                GLfloat* t = &texCoordinates_[size_t(corner[k]) * 2];
                t[0] = cx[k] / tex.wide;
                // The coordinate is the position divided by the texture's pixel size. For example,
                // x2 = 64 on a 256-pixel-wide texture gives 0.25. When the texture is flipped, y
                // is mirrored within the picture's height first.
                t[1] = (isTextureFlipped_ ? tex.imageHigh - cy[k] : cy[k]) / tex.high;
            }
        }
    }
    originalVertices_ = vertices_;
}

// --- CCTiledGrid3D --------------------------------------------------------------

bool CCTiledGrid3D::fitsIndices(ccGridSize gridSize) const {
    if (!CCGridBase::fitsIndices(gridSize)) return false;
    // Each tile has four corners of its own. For example, 128x128 tiles give exactly 65536
    // vertices and are accepted, while 129x128 tiles are refused.
    int64_t count = int64_t(gridSize.x) * int64_t(gridSize.y) * 4;
    if (count > kMaxIndexedVertices) {
        CCLOG("engine: CCTiledGrid3D: refused a grid of %dx%d tiles: %lld vertices, 16-bit indices reach %lld",
              gridSize.x, gridSize.y, (long long)count, (long long)kMaxIndexedVertices);
        return false;
    }
    return true;
}

long CCTiledGrid3D::indexOf(ccGridSize pos) const {
    // Tiles equal cells, so the upper bounds are exclusive here.
    bool inside = pos.x >= 0 && pos.y >= 0 && pos.x < gridSize_.x && pos.y < gridSize_.y;
    NSAssert(inside, "CCTiledGrid3D: tile (%d,%d) is outside the %dx%d grid", pos.x, pos.y, gridSize_.x,
             gridSize_.y);
    if (!inside) return -1;
    // For example, in a 10x5 grid, tile (2,3) is number 2*5+3 = 13, at float offset 156.
    return (long(pos.x) * gridSize_.y + pos.y) * 12;
}

namespace {
ccQuad3 quadAt(const std::vector<GLfloat>& array, long i) {
    ccQuad3 q;
    if (i < 0 || size_t(i) + 12 > array.size()) return q;
    // The struct must be exactly twelve floats so that it can be copied to and from the flat
    // array.
    static_assert(sizeof(ccQuad3) == 12 * sizeof(GLfloat));
    std::copy_n(&array[i], 12, reinterpret_cast<GLfloat*>(&q));
    return q;
}
}  // namespace

ccQuad3 CCTiledGrid3D::tile(ccGridSize pos) const { return quadAt(vertices_, indexOf(pos)); }

ccQuad3 CCTiledGrid3D::originalTile(ccGridSize pos) const { return quadAt(originalVertices_, indexOf(pos)); }

void CCTiledGrid3D::setTile(ccGridSize pos, const ccQuad3& coords) {
    long i = indexOf(pos);
    if (i < 0 || size_t(i) + 12 > vertices_.size()) return;
    std::copy_n(reinterpret_cast<const GLfloat*>(&coords), 12, &vertices_[i]);
}

void CCTiledGrid3D::calculateVertexPoints() {
    const TextureFrame tex = frameOf(texture_);
    const int gx = gridSize_.x > 0 ? gridSize_.x : 0;
    const int gy = gridSize_.y > 0 ? gridSize_.y : 0;
    const size_t tiles = size_t(gx) * size_t(gy);

    vertices_.assign(tiles * 12, 0.0f);
    texCoordinates_.assign(tiles * 8, 0.0f);
    indices_.assign(tiles * 6, 0);

    // The tiles are written in loop order, so tile (x,y) is number x*gy + y, which matches
    // indexOf.
    GLfloat* v = vertices_.data();
    GLfloat* t = texCoordinates_.data();
    for (int x = 0; x < gx; ++x) {
        for (int y = 0; y < gy; ++y) {
            const float x1 = float(x) * step_.x;
            const float x2 = x1 + step_.x;
            const float y1 = float(y) * step_.y;
            const float y2 = y1 + step_.y;
            // Corners bl, br, tl, tr.
            const float cx[4] = {x1, x2, x1, x2};
            const float cy[4] = {y1, y1, y2, y2};
            for (int k = 0; k < 4; ++k) {
                *v++ = cx[k];
                *v++ = cy[k];
                *v++ = 0.0f;
                *t++ = cx[k] / tex.wide;
                *t++ = (isTextureFlipped_ ? tex.imageHigh - cy[k] : cy[k]) / tex.high;
            }
        }
    }
    for (size_t n = 0; n < tiles; ++n) {
        GLushort* idx = &indices_[n * 6];
        // Tile n owns vertices 4n to 4n+3. Its two triangles are bl-br-tl and br-tl-tr, which
        // share the br-tl edge.
        const GLushort base = GLushort(n * 4);
        idx[0] = base;
        idx[1] = GLushort(base + 1);
        idx[2] = GLushort(base + 2);
        idx[3] = GLushort(base + 1);
        idx[4] = GLushort(base + 2);
        idx[5] = GLushort(base + 3);
    }
    originalVertices_ = vertices_;
}
