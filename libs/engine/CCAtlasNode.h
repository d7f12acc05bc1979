#pragma once
// The base of nodes that draw many equal cells cut from one picture: the
// picture is a grid of itemWidth x itemHeight cells, a subclass fills the quads
// of a texture atlas, and the node draws the first quadsToDraw of them in one
// call, tinted by a colour uniform (so tinting or fading rewrites no quad).
#include <cstdint>
#include <string>

#include "CCNode.h"
#include "CCProtocols.h"
#include "actions/CCActionTargets.h"

class CCTexture2D;
class CCTextureAtlas;

class CCAtlasNode : public CCNode, public CCRGBAProtocol, public CCTextureProtocol {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCAtlasNode* atlasWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                          uint32_t itemsToRender);

    CCAtlasNode() = default;
    // Refused: a precondition failure ("Not supported - Use initWtihTileFile instead"), false.
    bool init() override;
    // Cells in points; capacity in quads. False when the picture does not load,
    // or (a precondition failure) when a cell is empty or wider than the picture.
    virtual bool initWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                  uint32_t itemsToRender);

    // Cells per row and column from the texture's size in points.
    void calculateMaxItems();
    // Pixels of the texture per point: 2 for a picture loaded in its "-hd"
    // form, 1 for one loaded in its plain form (also one still cached from
    // content scale 1), the content scale for a texture of unknown origin.
    float textureScale() const;
    // Fills the quads; subclasses override it (the base is a precondition failure).
    virtual void updateAtlasValues();

    void draw() override;

    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas);
    uint32_t quadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(uint32_t n) { quadsToDraw_ = n; }
    uint32_t itemsPerRow() const { return itemsPerRow_; }
    uint32_t itemsPerColumn() const { return itemsPerColumn_; }
    uint32_t itemWidth() const { return itemWidth_; }
    uint32_t itemHeight() const { return itemHeight_; }
    // The colour the shader gets: the set colour scaled by opacity when opacity modifies RGB.
    ccColor3B shaderColor() const { return color_; }
    // Location of "u_color" in the program.
    GLint uniformColor() const { return uniformColor_; }

    // --- CCRGBAProtocol
    ccColor3B color() const override;
    void setColor(ccColor3B color) override;
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }
    void updateOpacityModifyRGB();

    // --- CCTextureProtocol
    CCTexture2D* texture() const override;
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }
    void updateBlendFunc();

protected:
    ~CCAtlasNode() override;

    CCTextureAtlas* textureAtlas_ = nullptr;  // owned
    uint32_t itemsPerRow_ = 0;
    uint32_t itemsPerColumn_ = 0;
    uint32_t itemWidth_ = 0;
    uint32_t itemHeight_ = 0;
    uint32_t quadsToDraw_ = 0;
    ccBlendFunc blendFunc_{};
    GLubyte opacity_ = 255;
    ccColor3B color_{255, 255, 255};
    ccColor3B colorUnmodified_{255, 255, 255};
    bool opacityModifyRGB_ = true;
    GLint uniformColor_ = -1;
};
