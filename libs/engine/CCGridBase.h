#pragma once
// A grid draws its node in two passes: while active, the node's visit renders
// the whole subtree into a window-sized texture (beforeDraw .. afterDraw), and
// afterDraw then draws that texture over a mesh whose vertices the grid
// actions move, in a 3D perspective. The meshes themselves are CCGrid3D
// (shared vertices) and CCTiledGrid3D (independent tiles), in CCGrid.h.
//
// The node tree only needs active(), beforeDraw() and afterDraw(); the rest is
// for the meshes and the grid actions.
#include <string>

#include "ccTypes.h"
#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class CCGrabber;
class CCGrid3D;
class CCNode;
class CCTiledGrid3D;
class CCTexture2D;
class GLProgram;

class CCGridBase : public NSObject {
public:
    CCGridBase() = default;

    // Makes a texture the size of the window (a power of two on each side,
    // RGB565 when the GL view is) and continues with the designated
    // initialiser. Refuses, without a message, when the texture cannot be had.
    virtual bool initWithSize(ccGridSize gridSize);
    // Designated: inactive, no reuse, holds the texture, one cell's step from
    // the texture's size in points, a grabber on the texture, the
    // "ShaderPositionTexture" program, and the mesh built. Refuses, with a log
    // line, a size the mesh cannot index with 16 bits.
    virtual bool initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flippedTexture);

    // "<Class = ADDRESS | Dimensions = XxY>"
    std::string description() const override;

    virtual bool active() const { return active_; }
    // Turning a grid off puts the director's current projection back.
    virtual void setActive(bool active);

    bool isTextureFlipped() const { return isTextureFlipped_; }
    // A new value rebuilds the mesh (and loses any deformation).
    void setIsTextureFlipped(bool flipped);

    int reuseGrid() const { return reuseGrid_; }
    void setReuseGrid(int times) { reuseGrid_ = times; }
    ccGridSize gridSize() const { return gridSize_; }
    CGPoint step() const { return step_; }
    void setStep(CGPoint step) { step_ = step; }
    CCTexture2D* texture() const { return texture_; }
    void setTexture(CCTexture2D* texture);
    CCGrabber* grabber() const { return grabber_; }
    void setGrabber(CCGrabber* grabber);
    GLProgram* shaderProgram() const { return shaderProgram_; }
    void setShaderProgram(GLProgram* program) { shaderProgram_ = program; }

    // While the node is drawn into the texture: an orthographic projection over
    // the window, with the node's ancestors left out.
    void set2DProjection();
    // While the mesh is drawn: the director's 3D perspective.
    void set3DProjection();

    // Sent by the node's visit after its matrix push and before its transform:
    // switch to the 2D projection and start capturing.
    virtual void beforeDraw();
    // Sent after the node and its children are drawn, before the matrix pop:
    // stop capturing and draw the captured picture through the mesh, applying
    // the node's camera only when it changed since it was last applied.
    virtual void afterDraw(CCNode* target);

    // The grid as one of the two meshes, or nullptr: a cheap check for the
    // effects, which reach the mesh once per vertex.
    virtual CCGrid3D* asGrid3D() { return nullptr; }
    virtual CCTiledGrid3D* asTiledGrid3D() { return nullptr; }

    // Provided by the meshes; the base is a precondition failure
    // ("Abstract class needs implementation").
    virtual void blit();
    // When reuseGrid > 0: the current mesh becomes the undeformed one and the count drops by 1.
    virtual void reuse();
    virtual void calculateVertexPoints();

protected:
    ~CCGridBase() override;

    // Whether a mesh of this size can be indexed with 16-bit indices; the base
    // accepts every size that is not negative.
    virtual bool fitsIndices(ccGridSize gridSize) const;

    bool active_ = false;
    int reuseGrid_ = 0;
    ccGridSize gridSize_{};
    CCTexture2D* texture_ = nullptr;  // retained
    CGPoint step_{};
    CCGrabber* grabber_ = nullptr;  // retained
    bool isTextureFlipped_ = false;
    GLProgram* shaderProgram_ = nullptr;  // owned by the shader cache
};
