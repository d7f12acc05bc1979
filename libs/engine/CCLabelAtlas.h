#pragma once
// A label drawn from a character map: a picture of equal cells in character
// order from mapStartChar. Each byte of the text picks cell (byte - start)
// modulo 256, and the cells are laid side by side, itemWidth apart.
#include <cstdint>
#include <string>

#include "CCAtlasNode.h"
#include "CCLabelTTF.h"

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCLabelAtlas* labelWithString(const std::string& string, const std::string& charMapFile,
                                         uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap);

    CCLabelAtlas() = default;
    // Cells in points; the atlas starts with one quad per byte of the text.
    bool initWithString(const std::string& string, const std::string& charMapFile, uint32_t itemWidth,
                        uint32_t itemHeight, uint8_t startCharMap);

    // Grows the atlas when the text is longer than its capacity, never shrinks it.
    void setString(const std::string& string) override;
    const std::string& string() const override { return string_; }
    void updateAtlasValues() override;

    uint8_t mapStartChar() const { return mapStartChar_; }

protected:
    ~CCLabelAtlas() override = default;

private:
    std::string string_;
    uint8_t mapStartChar_ = 0;
};
