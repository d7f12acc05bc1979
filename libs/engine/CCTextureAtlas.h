#pragma once
// A growable array of textured quads on one texture, mirrored in a GL vertex
// buffer with a fixed index buffer; any run of them is drawn in one call. The
// owner chooses the program and blend function before asking for a draw.
//
// The used quads are always the first totalQuads() of the array. The GL copy
// is refreshed lazily: a draw uploads the span of used quads changed since the
// last upload, when anything marked the atlas.
// Quads are indexed with 16 bits, so runs longer than kCCTextureAtlasQuadsPerDraw
// quads are drawn in several calls, each from its own base vertex.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "ccTypes.h"
#include "foundation/NSObject.h"

class CCTexture2D;

// Quads reachable by one draw call with 16-bit indices.
inline constexpr uint32_t kCCTextureAtlasQuadsPerDraw = 16384;

class CCTextureAtlas : public NSObject {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCTextureAtlas* textureAtlasWithFile(const std::string& file, uint32_t capacity);
    static CCTextureAtlas* textureAtlasWithTexture(CCTexture2D* texture, uint32_t capacity);

    CCTextureAtlas() = default;
    // The texture comes from the shared texture cache; false when it cannot be loaded.
    bool initWithFile(const std::string& file, uint32_t capacity);
    // False when the arrays cannot be allocated.
    bool initWithTexture(CCTexture2D* texture, uint32_t capacity);

    // The quad array. Every caller is treated as a writer: the atlas is marked for upload.
    ccV3F_C4B_T2F_Quad* quads();
    // Replaces the array (of capacity() quads, from malloc); the atlas frees it.
    void setQuads(ccV3F_C4B_T2F_Quad* quads);
    // Read-only view that leaves the upload flag alone.
    const ccV3F_C4B_T2F_Quad* quadsForReading() const { return quads_; }
    const uint16_t* indices() const { return indices_; }

    CCTexture2D* texture() const { return texture_; }
    void setTexture(CCTexture2D* texture);
    uint32_t totalQuads() const { return totalQuads_; }
    uint32_t capacity() const { return capacity_; }
    // The quads changed since the last upload.
    bool isDirty() const { return dirty_; }
    // Whether this atlas records its attribute set-up in a vertex-array object.
    bool usesVertexArrayObject() const { return VAOname_ != 0; }

    // "<CCTextureAtlas = ADDRESS | totalQuads =  N>"
    std::string description() const override;

    // --- quads
    void updateQuad(const ccV3F_C4B_T2F_Quad* quad, uint32_t index);
    // The quad at the index for writing in place, marked for upload; for
    // writers that rewrite many quads a frame (batched sprites write only the
    // corners). The caller keeps the index below capacity.
    ccV3F_C4B_T2F_Quad& quadForWriting(uint32_t index) {
        totalQuads_ = totalQuads_ > index ? totalQuads_ : index + 1;
        changedFrom_ = changedFrom_ < index ? changedFrom_ : index;
        changedTo_ = changedTo_ > index ? changedTo_ : index + 1;
        dirty_ = true;
        return quads_[index];
    }
    void updateQuadInPlace(const ccV3F_C4B_T2F_Quad& quad, uint32_t index) { quadForWriting(index) = quad; }
    void insertQuad(const ccV3F_C4B_T2F_Quad* quad, uint32_t index);
    void insertQuads(const ccV3F_C4B_T2F_Quad* quads, uint32_t index, uint32_t amount);
    void insertQuadFromIndex(uint32_t oldIndex, uint32_t newIndex);
    void moveQuadsFromIndex(uint32_t oldIndex, uint32_t amount, uint32_t newIndex);
    // Moves the used quads from oldIndex on so that they start at newIndex; the count stays.
    void moveQuadsFromIndex(uint32_t oldIndex, uint32_t newIndex);
    void removeQuadAtIndex(uint32_t index);
    void removeQuadsAtIndex(uint32_t index, uint32_t amount);
    void removeAllQuads();
    // Unchecked: the caller keeps within capacity.
    void fillWithEmptyQuadsFromIndex(uint32_t index, uint32_t amount);
    void increaseTotalQuadsWith(uint32_t amount);
    // False when memory runs out; the atlas is then empty with capacity 0.
    bool resizeCapacity(uint32_t newCapacity);

    // --- drawing (binds the texture; program, MVP and blend are the owner's)
    void drawQuads();
    void drawNumberOfQuads(uint32_t n);
    void drawNumberOfQuads(uint32_t n, uint32_t start);

protected:
    ~CCTextureAtlas() override;

private:
    void initIndices();
    void setupBuffers();
    void mapBuffers();
    // Widens the span of quads whose GL copy is stale to take in [from, to).
    void changed(uint32_t from, uint32_t to);

    uint32_t totalQuads_ = 0;
    uint32_t capacity_ = 0;
    ccV3F_C4B_T2F_Quad* quads_ = nullptr;  // owned (malloc)
    uint16_t* indices_ = nullptr;          // owned (malloc)
    CCTexture2D* texture_ = nullptr;       // owned
    GLuint VAOname_ = 0;
    GLuint buffersVBO_[2] = {0, 0};
    bool dirty_ = false;
    // Quads [changedFrom_, changedTo_) differ from the GL copy; nothing is
    // {UINT32_MAX, 0}, so that widening the span needs no test for empty.
    void clearChanged() {
        changedFrom_ = UINT32_MAX;
        changedTo_ = 0;
    }
    uint32_t changedFrom_ = UINT32_MAX, changedTo_ = 0;
};
