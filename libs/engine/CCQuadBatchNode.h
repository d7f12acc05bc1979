#pragma once
// What the sprite batch and the particle batch share: a texture atlas of their
// children's quads, one blend function, and a visit that draws the whole atlas
// in one call instead of visiting the children one by one.
#include <cstdint>
#include <string>

#include "CCNode.h"
#include "CCProtocols.h"

class CCTexture2D;
class CCTextureAtlas;

class CCQuadBatchNode : public CCNode, public CCTextureProtocol {
public:
    // "<ClassName = ADDRESS | Tag = T>"
    std::string description() const override;

    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas);

    void draw() override;

    // --- CCTextureProtocol (setTexture is each batch's own)
    CCTexture2D* texture() const override;
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }
    // A texture without premultiplied alpha blends by its alpha.
    void updateBlendFunc();

protected:
    explicit CCQuadBatchNode(ccBlendFunc blendFunc) : blendFunc_(blendFunc) {}
    ~CCQuadBatchNode() override;

    // A new atlas of that capacity on the texture replaces the old one; false
    // (the old one kept) when it cannot be made.
    bool initAtlas(CCTexture2D* texture, uint32_t capacity);
    // Transform and draw, inside the node's grid when one is active.
    void visitAtlas();
    // Lets the children bring their quads up to date, between setting the
    // program and drawing.
    virtual void updateQuads() {}

    CCTextureAtlas* textureAtlas_ = nullptr;  // owned
    ccBlendFunc blendFunc_;
};
