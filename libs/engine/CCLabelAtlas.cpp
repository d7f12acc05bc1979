/*
 * Builds and refreshes a label cut from a character map. initWithString sizes the tile atlas to
 * the text's byte count and stores the start character. setString keeps the text, has
 * updateAtlasValues rewrite one quad per byte, then sets the content size and the number of quads
 * to draw.
 */
#include "CCLabelAtlas.h"

#include "CCTexture2D.h"
#include "CCTextureAtlas.h"

CCLabelAtlas* CCLabelAtlas::labelWithString(const std::string& string, const std::string& charMapFile,
                                            uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap) {
    auto* label = new CCLabelAtlas();
    if (!label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->release();
        return nullptr;
    }
    return ns_autorelease(label);
}

bool CCLabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, uint32_t itemWidth,
                                  uint32_t itemHeight, uint8_t startCharMap) {
    if (!initWithTileFile(charMapFile, itemWidth, itemHeight, uint32_t(string.size()))) return false;
    // mapStartChar_ is set before setString, so the first layout already uses it.
    mapStartChar_ = startCharMap;
    setString(string);
    return true;
}

void CCLabelAtlas::updateAtlasValues() {
    // One quad per byte: a character outside ASCII shows the cells of its UTF-8 bytes.
    const auto n = uint32_t(string_.size());
    // Nothing is written for an empty text, a missing atlas or zero cells per row; a zero row
    // length would make the division below impossible.
    if (n == 0 || !textureAtlas_ || itemsPerRow_ == 0) return;
    CCTexture2D* texture = textureAtlas_->texture();
    if (!texture || texture->pixelsWide() == 0 || texture->pixelsHigh() == 0) return;

    const float k = textureScale();
    const float W = float(texture->pixelsWide());
    const float H = float(texture->pixelsHigh());
    const float w = float(itemWidth_);
    const float h = float(itemHeight_);
    const ccColor4B c{color_.r, color_.g, color_.b, opacity_};

    for (uint32_t i = 0; i < n; ++i) {
        // The subtraction wraps in 8 bits: with start '0' (48), byte '5' gives cell 5 and byte '/'
        // (47) gives cell 255.
        const uint8_t cell = uint8_t(uint8_t(string_[i]) - mapStartChar_);
        const uint32_t column = cell % itemsPerRow_;
        const uint32_t row = cell / itemsPerRow_;

        // Texture coordinates are fractions of the texture's pixel size, with the cell's point
        // size scaled to pixels by textureScale. For 16-point cells, scale 2, a 256-pixel texture
        // and column 3, left is 3*16*2/256 = 0.375 and right is 0.5.
        const float left = column * w * k / W;
        const float right = left + w * k / W;
        const float top = row * h * k / H;
        const float bottom = top + h * k / H;

        ccV3F_C4B_T2F_Quad quad{};
        quad.tl.texCoords = {left, top};
        quad.tr.texCoords = {right, top};
        quad.bl.texCoords = {left, bottom};
        quad.br.texCoords = {right, bottom};

        // Vertices are in points: cell i spans x from i*itemWidth to one item further and y from 0
        // to itemHeight.
        quad.bl.vertices = {i * w, 0, 0};
        quad.br.vertices = {i * w + w, 0, 0};
        quad.tl.vertices = {i * w, h, 0};
        quad.tr.vertices = {i * w + w, h, 0};

        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = c;
        textureAtlas_->updateQuad(&quad, i);
    }
}

void CCLabelAtlas::setString(const std::string& string) {
    const auto n = uint32_t(string.size());
    if (!textureAtlas_) return;
    if (n > textureAtlas_->capacity() && !textureAtlas_->resizeCapacity(n)) {
        // Out of memory: the atlas is empty now, so nothing may be drawn from it.
        CCLOG("engine: CCLabelAtlas: no room for a text of %u characters", n);
        string_.clear();
        quadsToDraw_ = 0;
        setContentSize(CGSizeMake(0, float(itemHeight_)));
        return;
    }
    string_ = string;
    updateAtlasValues();
    setContentSize(CGSizeMake(float(n) * float(itemWidth_), float(itemHeight_)));
    // The draw count equals the byte count, which matches the quads updateAtlasValues just wrote.
    quadsToDraw_ = n;
}
