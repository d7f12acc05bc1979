/*
 * Sets up and draws a node whose picture is a grid of equal cells. initWithTileFile loads the
 * texture atlas, takes the blend function and the opacity mode from whether the texture has
 * premultiplied alpha, and counts whole cells per row and column in points. draw binds the
 * program, sends the tint and alpha as one uniform colour, and draws the first quadsToDraw_ quads
 * in a single call. The colour is kept twice: colorUnmodified_ as set, and color_ as sent to the
 * shader, which is scaled by opacity when opacityModifyRGB_ holds, so the colour setters must keep
 * the two in step.
 */
#include "CCAtlasNode.h"

#include <cmath>

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "ccGLStateCache.h"

CCAtlasNode* CCAtlasNode::atlasWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                            uint32_t itemsToRender) {
    auto* node = new CCAtlasNode();
    if (!node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        // The reference from new is still held here, so a refused node is released rather than
        // autoreleased.
        node->release();
        return nullptr;
    }
    return ns_autorelease(node);
}

bool CCAtlasNode::init() {
    NSAssert(false, "Not supported - Use initWtihTileFile instead");
    return false;
}

bool CCAtlasNode::initWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                   uint32_t itemsToRender) {
    if (!CCNode::init()) return false;
    // The cell arithmetic divides by these.
    NSAssert(tileWidth > 0 && tileHeight > 0, "CCAtlasNode: item width and height must be greater than 0");
    // Refused as well as asserted, so the node never keeps a zero cell size.
    if (tileWidth == 0 || tileHeight == 0) return false;

    itemWidth_ = tileWidth;
    itemHeight_ = tileHeight;
    opacity_ = 255;
    color_ = colorUnmodified_ = ccWHITE;
    opacityModifyRGB_ = true;
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};

    CCTextureAtlas* atlas = CCTextureAtlas::textureAtlasWithFile(tile, itemsToRender);
    if (!atlas) return false;
    ns_assign(textureAtlas_, atlas);

    // These three read the atlas's texture, so they run only after the atlas is assigned.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    CCAssert(itemsPerRow_ > 0, "CCAtlasNode: the picture %s is narrower than one item of width %u", tile.c_str(),
             tileWidth);
    // A picture 30 points wide with cells 32 points wide gives floor(30 / 32) = 0 cells per row
    // and is refused.
    if (itemsPerRow_ == 0) return false;

    quadsToDraw_ = itemsToRender;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor));
    // -1 when there is no program; GL silently ignores a uniform call at location -1.
    uniformColor_ = shaderProgram_ ? glGetUniformLocation(shaderProgram_->program_, kCCUniformColor_s) : -1;
    return true;
}

CCAtlasNode::~CCAtlasNode() { CC_SAFE_RELEASE(textureAtlas_); }

void CCAtlasNode::calculateMaxItems() {
    // Without a texture or with a zero cell size the counts are 0, so no division by zero happens.
    if (!textureAtlas_ || !textureAtlas_->texture() || itemWidth_ == 0 || itemHeight_ == 0) {
        itemsPerRow_ = itemsPerColumn_ = 0;
        return;
    }
    // The picture's own size in points: a plain picture at content scale 2 is not half its size.
    CCTexture2D* texture = textureAtlas_->texture();
    const float k = textureScale();
    // A 512-pixel-wide texture loaded in its "-hd" form has k = 2, so it is 256 points wide; with
    // 16-point cells that gives 16 per row.
    CGSize s = CGSizeMake(float(texture->pixelsWide()) / k, float(texture->pixelsHigh()) / k);
    itemsPerColumn_ = uint32_t(std::max(0.0f, std::floor(s.height / float(itemHeight_))));
    itemsPerRow_ = uint32_t(std::max(0.0f, std::floor(s.width / float(itemWidth_))));
}

float CCAtlasNode::textureScale() const {
    CCTexture2D* texture = textureAtlas_ ? textureAtlas_->texture() : nullptr;
    if (!texture) return ccContentScaleFactor;
    switch (texture->resolutionType()) {
        case kCCResolutioniPhoneRetinaDisplay: return 2.0f;
        case kCCResolutioniPhone:
        case kCCResolutioniPad: return 1.0f;
        default: return ccContentScaleFactor;
    }
}

void CCAtlasNode::updateAtlasValues() { NSAssert(false, "updateAtlasValue not overriden"); }

void CCAtlasNode::draw() {
    if (!shaderProgram_ || !textureAtlas_) return;
    ccGLStateEnableServerFlags(unsigned(glServerState_));
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    ccGLStateSetBlendFunc(blendFunc_.src, blendFunc_.dst);
    // Colour and opacity are sent as 0..1 floats, so a fade changes only this uniform and no quad.
    glUniform4f(uniformColor_, color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, opacity_ / 255.0f);
    textureAtlas_->drawNumberOfQuads(quadsToDraw_, 0);
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* atlas) { ns_assign(textureAtlas_, atlas); }

// ---------------------------------------------------------------- colour

ccColor3B CCAtlasNode::color() const { return opacityModifyRGB_ ? colorUnmodified_ : color_; }

void CCAtlasNode::setColor(ccColor3B c) {
    colorUnmodified_ = c;
    color_ = c;
    if (opacityModifyRGB_) {
        // Integer scaling, e.g. r = 200 at opacity 128 gives 200 * 128 / 255 = 100.
        color_.r = GLubyte(c.r * opacity_ / 255);
        color_.g = GLubyte(c.g * opacity_ / 255);
        color_.b = GLubyte(c.b * opacity_ / 255);
    }
}

void CCAtlasNode::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    // The scaling starts again from the unmodified colour, so repeated fades do not compound;
    // without the mode, opacity reaches the shader only as alpha.
    if (opacityModifyRGB_) setColor(colorUnmodified_);
}

void CCAtlasNode::setOpacityModifyRGB(bool modify) {
    // Read before the flag changes, so the colour the user set survives the switch rather than the
    // scaled one.
    ccColor3B old = color();
    opacityModifyRGB_ = modify;
    setColor(old);
}

void CCAtlasNode::updateOpacityModifyRGB() {
    CCTexture2D* t = texture();
    opacityModifyRGB_ = t && t->hasPremultipliedAlpha();
}

// ---------------------------------------------------------------- texture

CCTexture2D* CCAtlasNode::texture() const { return textureAtlas_ ? textureAtlas_->texture() : nullptr; }

void CCAtlasNode::setTexture(CCTexture2D* texture) {
    if (!textureAtlas_) return;
    // A new texture may differ in premultiplication, so the blend function and the opacity mode
    // are derived again.
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::updateBlendFunc() {
    CCTexture2D* t = texture();
    // Only straight alpha switches the blend function; a premultiplied texture keeps whatever
    // blend function is already set.
    if (t && !t->hasPremultipliedAlpha()) blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}
