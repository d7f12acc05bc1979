/*
 * Renders text into textures through the platform text layer, and builds a sprite label on top of
 * that. The four CCTextTexture initialisers all end in the one taking a UIFont. The name-based
 * ones look the font up and answer false for an unknown name. The size-only one first measures the
 * text so the box fits it. CCLabelTTF's factories and initialisers store the box, font and modes,
 * then end in setString. setString scales them by the content scale factor, renders a fresh
 * texture, and sizes the sprite to that texture, or to zero when rendering fails.
 */
#include "CCLabelTTF.h"

#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "ccMacros.h"
#include "text/UIFont.h"

// ---------------------------------------------------------------- text textures

bool CCTextTexture::initWithString(CCTexture2D* texture, const std::string& string, CGSize dimensions,
                                   int32_t alignment, int32_t lineBreakMode, const UIFont* font) {
    // A null font fails the precondition; a null texture is refused quietly by the next line.
    NSAssert(font != nullptr, "Invalid font");
    if (!font || !texture) return false;
    // An empty box has no bitmap to draw into; that is the empty label, not worth a log line.
    if (!(dimensions.width >= 1.0f && dimensions.height >= 1.0f)) return false;
    UITextBitmap bitmap;
    // The platform lays the text out into a coverage bitmap; if it refuses, no texture storage is
    // created.
    if (!UIStringDrawInRect(string, font, dimensions, alignment, lineBreakMode, &bitmap)) return false;
    // The coverage bytes go in with their row stride, and the requested box in pixels becomes the
    // texture's content size.
    return texture->initWithTextBitmap(bitmap.coverage.data(), bitmap.width, bitmap.height, bitmap.bytesPerRow,
                                       dimensions);
}

bool CCTextTexture::initWithString(CCTexture2D* texture, const std::string& string, CGSize dimensions,
                                   int32_t alignment, int32_t lineBreakMode, const std::string& fontName,
                                   float fontSize) {
    // The font is looked up on every call; an unknown name gives null, so the caller releases the
    // unused texture.
    UIFont* font = UIFont::fontWithName(fontName, fontSize);
    if (!font) return false;
    return initWithString(texture, string, dimensions, alignment, lineBreakMode, font);
}

bool CCTextTexture::initWithString(CCTexture2D* texture, const std::string& string, CGSize dimensions,
                                   int32_t alignment, const std::string& fontName, float fontSize) {
    return initWithString(texture, string, dimensions, alignment, UILineBreakModeWordWrap, fontName, fontSize);
}

bool CCTextTexture::initWithString(CCTexture2D* texture, const std::string& string, const std::string& fontName,
                                   float fontSize) {
    UIFont* font = UIFont::fontWithName(fontName, fontSize);
    if (!font) return false;
    // The box is the measured text size, so a measurement under one pixel in either direction is
    // refused by the empty-box check.
    CGSize dimensions = UIStringSizeWithFont(string, font);
    return initWithString(texture, string, dimensions, UITextAlignmentCenter, UILineBreakModeWordWrap, font);
}

// ---------------------------------------------------------------- label

CCLabelTTF* CCLabelTTF::labelWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                                        int32_t lineBreakMode, const std::string& fontName, float fontSize) {
    // On refusal the only reference is released, which destroys the label; on success the caller
    // gets an autoreleased object.
    auto* label = new CCLabelTTF();
    if (!label->initWithString(string, dimensions, alignment, lineBreakMode, fontName, fontSize)) {
        label->release();
        return nullptr;
    }
    return ns_autorelease(label);
}

CCLabelTTF* CCLabelTTF::labelWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                                        const std::string& fontName, float fontSize) {
    auto* label = new CCLabelTTF();
    if (!label->initWithString(string, dimensions, alignment, fontName, fontSize)) {
        label->release();
        return nullptr;
    }
    return ns_autorelease(label);
}

CCLabelTTF* CCLabelTTF::labelWithString(const std::string& string, const std::string& fontName, float fontSize) {
    auto* label = new CCLabelTTF();
    if (!label->initWithString(string, fontName, fontSize)) {
        label->release();
        return nullptr;
    }
    return ns_autorelease(label);
}

// A label without text, font and size cannot render, so the plain initialiser always refuses.
bool CCLabelTTF::init() {
    NSAssert(false, "CCLabelTTF: Init not supported. Use initWithString");
    return false;
}

bool CCLabelTTF::initWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                                int32_t lineBreakMode, const std::string& fontName, float fontSize) {
    // The sprite part must be set up before the shader and the fields below.
    if (!CCSprite::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    dimensions_ = dimensions;
    alignment_ = alignment;
    fontName_ = fontName;
    fontSize_ = fontSize;
    lineBreakMode_ = lineBreakMode;
    // This comes last because setString reads the box, alignment, break mode, font name and size
    // stored above.
    setString(string);
    return true;
}

bool CCLabelTTF::initWithString(const std::string& string, CGSize dimensions, int32_t alignment,
                                const std::string& fontName, float fontSize) {
    return initWithString(string, dimensions, alignment, kCCLineBreakModeWordWrap, fontName, fontSize);
}

bool CCLabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize) {
    return initWithString(string, CGSizeZero, kCCTextAlignmentLeft, kCCLineBreakModeWordWrap, fontName, fontSize);
}

void CCLabelTTF::setString(const std::string& string) {
    string_ = string;

    // With k = 2, a 12-point font renders at 24 pixels and a 100×40 box at 200×80.
    const float k = ccContentScaleFactor;
    auto* texture = new CCTexture2D();
    bool made = false;
    // Only a (0, 0) box sizes the texture to the text. A box such as (100, 0) becomes 200×0 pixels
    // at k = 2, which the drawing initialiser refuses, so the label ends up empty.
    if (dimensions_.width == 0 && dimensions_.height == 0) {
        made = CCTextTexture::initWithString(texture, string_, fontName_, fontSize_ * k);
    } else {
        made = CCTextTexture::initWithString(texture, string_, CGSizeMake(dimensions_.width * k, dimensions_.height * k),
                                             alignment_, lineBreakMode_, fontName_, fontSize_ * k);
    }
    // Every failure empties the label, but only a missing font face is logged. Other failures,
    // such as an empty text, stay quiet, and the flag limits the log to once per label.
    if (!made) {
        texture->release();
        texture = nullptr;
        if (!reportedMissingFont_ && !UIFont::faceForName(fontName_)) {
            reportedMissingFont_ = true;
            CCLOG("engine: CCLabelTTF: font \"%s\" is not available; the label stays empty", fontName_.c_str());
        }
    }

    // Only a factor of exactly 2.0 marks the texture as a retina resolution; any other factor is
    // marked standard.
    if (texture) texture->setResolutionType(k == 2.0f ? kCCResolutioniPhoneRetinaDisplay : kCCResolutioniPhone);
    // On failure this sets nullptr, which also drops the texture of the previous string.
    setTexture(texture);
    CGRect rect = CGRectZero;
    if (texture) {
        rect.size = texture->contentSize();
        texture->release();  // the sprite holds it now
    }
    // A zero rectangle gives the label a content size of zero after a failed render.
    setTextureRect(rect);
}

std::string CCLabelTTF::description() const {
    return ns::format("<%s = %s | FontSize = %.1f>", className().c_str(), ns::hexAddress(this).c_str(),
                      double(fontSize_));
}
