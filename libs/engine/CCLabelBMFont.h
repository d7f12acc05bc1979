#pragma once
// Text in a bitmap font: a picture holding the glyphs and a text description
// (.fnt) of each glyph's rectangle, offsets and advance, the line height and
// kerning pairs. The label is a sprite batch node with one sprite per
// character (tag = the character's index in the laid-out text), so a whole
// text draws in one call. Parsed descriptions are shared through a cache
// keyed by file name. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "CCLabelTTF.h"
#include "CCSpriteBatchNode.h"
#include "actions/CCActionTargets.h"

// Glyph codes a font can describe: 0 ... kCCBMFontMaxChars - 1.
inline constexpr uint32_t kCCBMFontMaxChars = 2048;

// One glyph, in pixels.
struct ccBMFontDef {
    uint32_t charID = 0;
    CGRect rect{};  // in the font picture
    int32_t xOffset = 0;  // from the pen position
    int32_t yOffset = 0;  // from the top of the line to the top of the glyph
    int32_t xAdvance = 0;
};
using _BMFontDef = ccBMFontDef;

struct ccBMFontPadding {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
using _BMFontPadding = ccBMFontPadding;

class CCBMFontConfiguration : public NSObject {
public:
    // Autoreleased; nullptr when the file cannot be read or is refused.
    static CCBMFontConfiguration* configurationWithFNTFile(const std::string& fntFile);

    CCBMFontConfiguration() = default;
    // False (after a precondition failure naming the fault) for an unreadable or malformed file.
    bool initWithFNTfile(const std::string& fntFile);

    // "<CCBMFontConfiguration = ADDRESS | Kernings:%d | Image = %s>"
    std::string description() const override;

    void purgeKerningDictionary();
    bool parseConfigFile(const std::string& fntFile);
    // Each line parser answers false when the line is refused.
    bool parseImageFileName(const std::string& line, const std::string& fntFile);
    // Padding from an "info face" line (not called by the parser).
    bool parseInfoArguments(const std::string& line);
    bool parseCommonArguments(const std::string& line);
    bool parseCharacterDefinition(const std::string& line, ccBMFontDef* characterDefinition);
    void parseKerningCapacity(const std::string& line) {}
    bool parseKerningEntry(const std::string& line);

    // The stored amount for the pair, 0 when there is none. Pairs listed twice keep the first amount.
    int32_t kerningAmount(uint16_t first, uint16_t second) const;
    size_t kerningCount() const { return kerningDictionary_.size(); }
    const ccBMFontDef& fontDef(uint32_t charID) const { return BMFontArray_[charID < kCCBMFontMaxChars ? charID : 0]; }
    uint32_t commonHeight() const { return commonHeight_; }
    ccBMFontPadding padding() const { return padding_; }
    const std::string& atlasName() const { return atlasName_; }

protected:
    ~CCBMFontConfiguration() override;

private:
    // A precondition failure with the parse error, then false.
    bool refuse(const std::string& error);

    ccBMFontDef BMFontArray_[kCCBMFontMaxChars]{};
    uint32_t commonHeight_ = 0;
    ccBMFontPadding padding_{};
    std::string atlasName_;
    // Key: first << 16 | second, unsigned.
    std::unordered_map<uint32_t, int32_t> kerningDictionary_;
    uint32_t lineNumber_ = 0;
};

// The cached configuration of the file (by the name exactly as passed), parsed on first use.
CCBMFontConfiguration* ccLoadFNTConfiguration(const std::string& fntFile);

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // Empties the configuration cache; labels keep their own configurations.
    static void purgeCachedData();

    // Autoreleased; nullptr when the initialiser refuses.
    static CCLabelBMFont* labelWithString(const std::string& string, const std::string& fntFile);
    static CCLabelBMFont* labelWithString(const std::string& string, const std::string& fntFile, float width,
                                          int32_t alignment);

    CCLabelBMFont() = default;
    // No wrapping, left-aligned.
    bool initWithString(const std::string& string, const std::string& fntFile);
    // Wraps at `width` points when it is above 0; alignment 0 left, 1 centre, 2 right.
    bool initWithString(const std::string& string, const std::string& fntFile, float width, int32_t alignment);

    // Lays out the caller's text, then wraps and aligns it.
    void updateLabel();
    int32_t kerningAmountForFirst(uint16_t first, uint16_t second) const;
    // Places one sprite per character of string(), left-aligned; sets the content size.
    void createFontChars();

    // --- CCLabelProtocol
    void setString(const std::string& string) override;
    // fromUpdate: the laid-out text (wrapping's result), else the caller's text, laid out then wrapped.
    void setString(const std::string& string, bool fromUpdate);
    // The laid-out text, with the line breaks that wrapping inserted.
    const std::string& string() const override { return string_; }
    bool respondsToSetCString() const override { return true; }
    void setCString(const char* string) override;

    const std::string& initialString() const { return initialString_; }
    float width() const { return width_; }
    void setWidth(float width);
    int32_t alignment() const { return alignment_; }
    void setAlignment(int32_t alignment);
    CCBMFontConfiguration* configuration() const { return configuration_; }

    // Lays the characters out again, left-aligned (wrapping and alignment are not re-run).
    void setAnchorPoint(CGPoint point) override;

    // --- CCRGBAProtocol
    ccColor3B color() const override { return color_; }
    void setColor(ccColor3B color) override;
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }

protected:
    ~CCLabelBMFont() override;

private:
    std::string string_;
    std::string initialString_;
    float width_ = -1.0f;
    int32_t alignment_ = 0;
    CCBMFontConfiguration* configuration_ = nullptr;  // owned, shared with the cache
    GLubyte opacity_ = 255;
    ccColor3B color_{255, 255, 255};
    bool opacityModifyRGB_ = false;
};
