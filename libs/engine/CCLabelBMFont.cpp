/*
 * Loads BMFont text descriptions and lays out glyph sprites from them. ccLoadFNTConfiguration
 * keeps one retained configuration per file name. Parsing reads the file line by line and keeps
 * the line height, one page image path, a glyph table indexed by character id and a kerning map
 * keyed by character pair. A label decodes its UTF-8 text to code points, and createFontChars
 * places one batch sprite per code point, tagged with its index. updateLabel then re-wraps the
 * text to the set width and shifts each line for right or centre alignment; initialString_ holds
 * the caller's text and string_ the laid-out text.
 */
#include "CCLabelBMFont.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "Support/CCFileUtils.h"

namespace {

// ---------------------------------------------------------------- text as characters

// Code points of UTF-8 text; a malformed sequence becomes U+FFFD.
std::u32string decodeUTF8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = uint8_t(s[i]);
        // The sequence length comes from the lead byte: 0 extra bytes for ASCII, 1 for 110xxxxx, 2
        // for 1110xxxx, 3 for 11110xxx. A stray continuation byte or a lead of 0xF8 or above gives
        // -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        // A sequence that would run past the end also becomes U+FFFD. Only one byte is consumed,
        // so decoding resumes at the next byte.
        if (extra < 0 || i + size_t(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Only the lead byte's payload bits are kept: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = uint8_t(s[i + size_t(k)]);
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        // A bad continuation byte consumes only the lead byte, and the bytes after it are decoded
        // afresh.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return out;
}

// Writes each code point with the byte count its range needs, so 0xE9 becomes 0xC3 0xA9.
std::string encodeUTF8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Newlines here are LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Horizontal blanks, including no-break and other Unicode spaces; newlines are not blanks.
bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Blanks are removed at both ends, and an all-blank string gives an empty one.
std::u32string trimBlanks(const std::u32string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// ---------------------------------------------------------------- FNT fields

std::vector<std::string> split(const std::string& s, char separator) {
    // There is always one more piece than separators, empty pieces included: "a==b" split on '='
    // gives "a", "" and "b". The parsers rely on this when they index fields by position.
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(separator, start);
        if (at == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// A number at the start of a field in the manner of intValue (leading blanks,
// optional sign, decimal digits up to the first other character), clamped to
// 32 bits. False when the field has no digits there.
bool readInt(const std::string& field, int32_t* out) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    // A field that starts with anything but blanks, a sign and a digit gives false: " -7px" reads
    // -7, "x3" is refused.
    if (i >= field.size() || field[i] < '0' || field[i] > '9') return false;
    int64_t v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        v = v * 10 + (field[i] - '0');
        // Growth stops at INT_MAX + 1, so long digit runs cannot overflow. Negated, that value is
        // exactly INT_MIN; a positive one is clamped to INT_MAX.
        if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1;
    }
    if (negative) v = -v;
    *out = int32_t(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    return true;
}

bool hasPrefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Configurations by file name. The map is created on first load, and each entry holds one retain.
std::unordered_map<std::string, CCBMFontConfiguration*>* configurations = nullptr;

}  // namespace

// ---------------------------------------------------------------- configuration cache

CCBMFontConfiguration* ccLoadFNTConfiguration(const std::string& fntFile) {
    if (!configurations) {
        configurations = new std::unordered_map<std::string, CCBMFontConfiguration*>();
        configurations->reserve(3);
    }
    // A hit returns the cached object without a new retain; the cache's retain keeps it alive.
    if (auto it = configurations->find(fntFile); it != configurations->end()) return it->second;
    CCBMFontConfiguration* conf = CCBMFontConfiguration::configurationWithFNTFile(fntFile);
    // A failed load is not cached, so the next call reads the file again.
    if (conf) (*configurations)[fntFile] = ns_retain(conf);
    return conf;
}

void CCLabelBMFont::purgeCachedData() {
    if (!configurations) return;
    // The entries are moved out before any release runs, so the map is already empty during the
    // releases.
    auto held = std::move(*configurations);
    configurations->clear();
    for (auto& [name, conf] : held) conf->release();
}

// ---------------------------------------------------------------- configuration

CCBMFontConfiguration* CCBMFontConfiguration::configurationWithFNTFile(const std::string& fntFile) {
    auto* conf = new CCBMFontConfiguration();
    if (!conf->initWithFNTfile(fntFile)) {
        conf->release();
        return nullptr;
    }
    return ns_autorelease(conf);
}

bool CCBMFontConfiguration::initWithFNTfile(const std::string& fntFile) {
    kerningDictionary_.clear();
    return parseConfigFile(fntFile);
}

CCBMFontConfiguration::~CCBMFontConfiguration() { purgeKerningDictionary(); }

std::string CCBMFontConfiguration::description() const {
    return ns::format("<%s = %s | Kernings:%d | Image = %s>", className().c_str(), ns::hexAddress(this).c_str(),
                      int(kerningDictionary_.size()), atlasName_.c_str());
}

void CCBMFontConfiguration::purgeKerningDictionary() { kerningDictionary_.clear(); }

// Asserts with the message, then returns false, so parsers can write return refuse(...).
bool CCBMFontConfiguration::refuse(const std::string& error) {
    NSAssert(false, "engine: Error parsing FNTfile: %s", error.c_str());
    return false;
}

bool CCBMFontConfiguration::parseConfigFile(const std::string& fntFile) {
    if (fntFile.empty()) return refuse("no file name");
    std::string fullPath = CCFileUtils::fullPathFromRelativePath(fntFile);
    unsigned char* data = nullptr;
    // An empty resolved path counts as a read failure, and the loader is not called.
    long length = fullPath.empty() ? -1 : ccLoadFileIntoMemory(fullPath.c_str(), &data);
    if (length < 0) return refuse("could not read " + (fullPath.empty() ? fntFile : fullPath));
    // The contents are copied into a string so the loaded buffer can be freed at once.
    std::string contents(reinterpret_cast<const char*>(data), size_t(length));
    std::free(data);

    // Lines split on LF only; a CR left at a line's end is where readInt stops.
    std::vector<std::string> lines = split(contents, '\n');
    lineNumber_ = 0;
    for (const std::string& line : lines) {
        ++lineNumber_;
        // The order of these tests matters: "char" is also a prefix of "chars c", so that branch
        // has to come first.
        if (hasPrefix(line, "info face")) {
            // Padding is not used by the layout.
        } else if (hasPrefix(line, "common lineHeight")) {
            if (!parseCommonArguments(line)) return false;
        } else if (hasPrefix(line, "page id")) {
            if (!parseImageFileName(line, fntFile)) return false;
        } else if (hasPrefix(line, "chars c")) {
            // The count is not needed: the glyph table has a fixed size.
        } else if (hasPrefix(line, "char")) {
            ccBMFontDef def;
            if (!parseCharacterDefinition(line, &def)) return false;
            // A later char line with the same id replaces the earlier definition.
            BMFontArray_[def.charID] = def;
        } else if (hasPrefix(line, "kernings count")) {
            parseKerningCapacity(line);
        } else if (hasPrefix(line, "kerning first")) {
            if (!parseKerningEntry(line)) return false;
        }
    }
    // Without a page there is no picture to cut the glyphs from.
    NSAssert(!atlasName_.empty(), "LabelBMFont file could not be found");
    return !atlasName_.empty();
}

bool CCBMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
    // For a line such as page id=0 file="a.png", the pieces are "page id", "0 file" and the quoted
    // name, and readInt takes the id from the second piece.
    std::vector<std::string> pieces = split(line, '=');
    int32_t pageId = 0;
    if (pieces.size() < 3 || !readInt(pieces[1], &pageId))
        return refuse(ns::format("line %u: a page line needs an id and a file", lineNumber_));
    NSAssert(pageId == 0, "XXX: LabelBMFont only supports 1 page");
    // Only page 0 is accepted; any other id fails the whole parse.
    if (pageId != 0) return false;

    // The name is the text between the first two quotes. It is resolved against the directory of
    // the .fnt file.
    std::vector<std::string> quoted = split(pieces[2], '"');
    bool found = quoted.size() >= 2 && !quoted[1].empty();
    NSAssert(found, "LabelBMFont file could not be found");
    if (!found) return false;
    atlasName_ = ccpath::appendingPathComponent(ccpath::deletingLastPathComponent(fntFile), quoted[1]);
    return true;
}

bool CCBMFontConfiguration::parseInfoArguments(const std::string& line) {
    std::vector<std::string> pieces = split(line, '=');
    if (pieces.size() < 11) return refuse(ns::format("line %u: an info line without padding", lineNumber_));
    // Padding is the eleventh piece, in top, right, bottom, left order.
    std::vector<std::string> values = split(pieces[10], ',');
    int32_t v[4] = {0, 0, 0, 0};
    if (values.size() < 4) return refuse(ns::format("line %u: padding needs four numbers", lineNumber_));
    for (int i = 0; i < 4; ++i)
        if (!readInt(values[size_t(i)], &v[i])) return refuse(ns::format("line %u: bad padding", lineNumber_));
    padding_.top = v[0];
    padding_.right = v[1];
    padding_.bottom = v[2];
    padding_.left = v[3];
    return true;
}

// v[3] and v[4] are the page's width and height and v[5] the page count. v[2] is read but not
// kept.
bool CCBMFontConfiguration::parseCommonArguments(const std::string& line) {
    std::vector<std::string> pieces = split(line, '=');
    int32_t v[6] = {};
    if (pieces.size() < 6) return refuse(ns::format("line %u: a common line needs five numbers", lineNumber_));
    for (size_t i = 1; i <= 5; ++i)
        if (!readInt(pieces[i], &v[i])) return refuse(ns::format("line %u: bad number in a common line", lineNumber_));
    if (v[1] < 0) return refuse(ns::format("line %u: negative line height", lineNumber_));
    commonHeight_ = uint32_t(v[1]);

    // The page has to fit the device's maximum texture size on both sides.
    const int64_t maxSize = CCTexture2D::deviceLimits().maxTextureSize;
    bool fits = v[3] <= maxSize && v[4] <= maxSize;
    NSAssert(fits, "CCLabelBMFont: page can't be larger than supported");
    if (!fits) return false;
    NSAssert(v[5] == 1, "CCBitfontAtlas: only supports 1 page");
    return v[5] == 1;
}

bool CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, ccBMFontDef* def) {
    // The eight numbers come by position, each piece holding one value followed by the next
    // field's name. For "char id=65 x=10 ...", piece 1 is "65 x", and readInt stops at the blank.
    std::vector<std::string> pieces = split(line, '=');
    int32_t v[9] = {};
    if (pieces.size() < 9) return refuse(ns::format("line %u: a char line needs eight numbers", lineNumber_));
    for (size_t i = 1; i <= 8; ++i)
        if (!readInt(pieces[i], &v[i])) return refuse(ns::format("line %u: bad number in a char line", lineNumber_));

    // An id outside 0..kCCBMFontMaxChars-1 fails the whole parse, because the id indexes the fixed
    // glyph table.
    bool inRange = v[1] >= 0 && uint32_t(v[1]) < kCCBMFontMaxChars;
    NSAssert(inRange, "BitmpaFontAtlas: CharID bigger than supported");
    if (!inRange) return false;
    if (v[4] < 0 || v[5] < 0) return refuse(ns::format("line %u: negative glyph size", lineNumber_));

    def->charID = uint32_t(v[1]);
    // The rect stays in pixels; createFontChars converts it to points.
    def->rect = CGRectMake(float(v[2]), float(v[3]), float(v[4]), float(v[5]));
    def->xOffset = v[6];
    def->yOffset = v[7];
    def->xAdvance = v[8];
    return true;
}

bool CCBMFontConfiguration::parseKerningEntry(const std::string& line) {
    std::vector<std::string> pieces = split(line, '=');
    int32_t first = 0, second = 0, amount = 0;
    // Pieces 1 to 3 hold first, second and amount. The pair 65, 86 is stored under key 0x00410056,
    // with the first character in the high half.
    if (pieces.size() < 4 || !readInt(pieces[1], &first) || !readInt(pieces[2], &second) ||
        !readInt(pieces[3], &amount))
        return refuse(ns::format("line %u: a kerning line needs three numbers", lineNumber_));
    // Unsigned, so that a first character above 0x7FFF does not overflow the key.
    const uint32_t key = (uint32_t(first) << 16) | (uint32_t(second) & 0xFFFFu);
    kerningDictionary_.emplace(key, amount);  // a pair listed again keeps its first amount
    return true;
}

// Looks the pair up with the same key layout; a pair that was never listed gives 0.
int32_t CCBMFontConfiguration::kerningAmount(uint16_t first, uint16_t second) const {
    if (kerningDictionary_.empty()) return 0;
    auto it = kerningDictionary_.find((uint32_t(first) << 16) | second);
    return it == kerningDictionary_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- label

CCLabelBMFont* CCLabelBMFont::labelWithString(const std::string& string, const std::string& fntFile) {
    // A width of -1 means no wrapping, since updateLabel wraps only when the width is above 0.
    return labelWithString(string, fntFile, -1.0f, kCCTextAlignmentLeft);
}

CCLabelBMFont* CCLabelBMFont::labelWithString(const std::string& string, const std::string& fntFile, float width,
                                              int32_t alignment) {
    auto* label = new CCLabelBMFont();
    if (!label->initWithString(string, fntFile, width, alignment)) {
        label->release();
        return nullptr;
    }
    return ns_autorelease(label);
}

bool CCLabelBMFont::initWithString(const std::string& string, const std::string& fntFile) {
    return initWithString(string, fntFile, -1.0f, kCCTextAlignmentLeft);
}

bool CCLabelBMFont::initWithString(const std::string& string, const std::string& fntFile, float width,
                                   int32_t alignment) {
    // The configuration comes from the shared cache, and the label adds its own retain to it.
    CCBMFontConfiguration* conf = ccLoadFNTConfiguration(fntFile);
    NSAssert(conf != nullptr, "Error creating config for LabelBMFont");
    if (!conf) return false;
    ns_assign(configuration_, conf);

    // The batch capacity is the code-point count, one sprite per character.
    if (!CCSpriteBatchNode::initWithFile(configuration_->atlasName(), uint32_t(decodeUTF8(string).size())))
        return false;

    initialString_ = string;
    width_ = width;
    alignment_ = alignment;
    opacity_ = 255;
    color_ = ccWHITE;
    contentSize_ = CGSizeZero;
    CCTexture2D* texture = textureAtlas_ ? textureAtlas_->texture() : nullptr;
    // Glyph colours are premultiplied only when the font texture has premultiplied alpha.
    opacityModifyRGB_ = texture && texture->hasPremultipliedAlpha();
    anchorPoint_ = CGPointMake(0.5f, 0.5f);

    // setString lays out the text and then runs updateLabel, so wrapping and alignment apply from
    // the start.
    setString(string);
    return true;
}

CCLabelBMFont::~CCLabelBMFont() { CC_SAFE_RELEASE(configuration_); }

int32_t CCLabelBMFont::kerningAmountForFirst(uint16_t first, uint16_t second) const {
    return configuration_ ? configuration_->kerningAmount(first, second) : 0;
}

void CCLabelBMFont::createFontChars() {
    // Works on string_, the laid-out text, not on initialString_.
    const std::u32string chars = decodeUTF8(string_);
    const size_t n = chars.size();
    if (n == 0 || !configuration_) return;

    const float k = ccContentScaleFactor;
    const auto H = int32_t(configuration_->commonHeight());

    int32_t lines = 1;
    // A final newline does not count: "ab\n" has one line, "a\nb" has two.
    for (size_t i = 0; i + 1 < n; ++i)
        if (chars[i] == '\n') ++lines;
    const int32_t totalHeight = H * lines;

    int32_t penX = 0;
    // The pen starts on the top line, and each newline moves it down one line height: with H 32
    // and three lines, penY is 64, 32, then 0.
    int32_t penY = H * (lines - 1);
    int32_t longestLine = 0;
    // The first glyph is looked up against 0xFFFF, so it gets kerning only if the font lists a
    // pair starting with 0xFFFF.
    uint16_t previous = 0xFFFF;

    for (size_t i = 0; i < n; ++i) {
        const char32_t c = chars[i];
        CCAssert(c < kCCBMFontMaxChars, "LabelBMFont: character outside bounds");
        // A code point at or past kCCBMFontMaxChars is skipped. The pen does not move and previous
        // keeps its value.
        if (c >= kCCBMFontMaxChars) continue;

        if (c == '\n') {
            penX = 0;
            penY -= H;
            continue;
        }

        // previous survives a newline, so a line's first glyph is kerned against the last glyph of
        // the line before.
        const int32_t kerning = kerningAmountForFirst(previous, uint16_t(c));
        previous = uint16_t(c);
        const ccBMFontDef& d = configuration_->fontDef(uint32_t(c));
        const CGRect rect = CC_RECT_PIXELS_TO_POINTS(d.rect);

        // Sprites are found by tag, which is the character index. A reused sprite is reset here,
        // because setString hid every child beforehand.
        auto* glyph = static_cast<CCSprite*>(getChildByTag(int(i)));
        if (glyph) {
            glyph->setTextureRect(rect, false, rect.size);
            glyph->setVisible(true);
            glyph->setOpacity(255);
        } else {
            glyph = new CCSprite();
            glyph->initWithBatchNode(this, rect);
            // New sprites are tagged with the index, so later layouts and updateLabel can find
            // them.
            addChild(glyph, 0, int(i));
            glyph->release();
        }

        // The position is the sprite's centre, computed in pixels and divided by the scale. With
        // penX 20, xOffset 1, width 10, kerning -2 and scale 1, x is 24. For y, penY 0, H 32,
        // yOffset 4 and height 20 give 0 + 28 - 10 = 18.
        const float x = (float(penX) + float(d.xOffset) + d.rect.size.width / 2.0f + float(kerning)) / k;
        const float y = (float(penY) + float(H - d.yOffset) - d.rect.size.height / 2.0f) / k;
        glyph->setPosition(CGPointMake(x, y));

        glyph->setOpacityModifyRGB(opacityModifyRGB_);
        glyph->setColor(color_);
        // Opacity is set only when it is not full; a reused sprite was just set to 255.
        if (opacity_ != 255) glyph->setOpacity(opacity_);

        // longestLine tracks the largest pen position after any glyph, kerning included, so it is
        // the widest line's advance.
        penX += d.xAdvance + kerning;
        longestLine = std::max(longestLine, penX);
    }

    // The height is the line count times the line height, whatever glyphs were skipped.
    setContentSize(CGSizeMake(float(longestLine) / k, float(totalHeight) / k));
}

void CCLabelBMFont::updateLabel() {
    // Starts again from the caller's text each time, so breaks inserted earlier do not pile up.
    setString(initialString_, true);

    if (width_ > 0) {
        const std::u32string chars = decodeUTF8(string_);
        const size_t n = chars.size();

        // The visible glyph sprites in tag order (tags are character indices).
        std::vector<CCSprite*> glyphs(n, nullptr);
        // Children with tags outside 0..n-1 are ignored. The vector is indexed by character, so
        // glyphs come out in text order.
        if (children_)
            for (CCNode* child : children_->as<CCNode>())
                if (child->tag() >= 0 && size_t(child->tag()) < n) glyphs[size_t(child->tag())] = static_cast<CCSprite*>(child);

        std::u32string result;
        std::u32string word;
        bool hasLineStart = false, hasWordStart = false;
        float lineStart = 0, wordStart = 0;
        size_t j = 0;
        bool stop = false;

        // Walks glyphs and text together. j indexes chars and can run ahead of the glyphs, because
        // newlines, which have no sprite, are consumed inside the loop.
        for (CCSprite* s : glyphs) {
            if (!s || stop) continue;
            if (!s->visible()) continue;
            if (j >= n) break;

            // The edges come from the centre position and the content width, in points.
            const float half = s->contentSize().width / 2.0f;
            const float left = s->position().x - half;
            const float right = s->position().x + half;

            if (!hasWordStart) {
                wordStart = left;
                hasWordStart = true;
            }
            if (!hasLineStart) {
                lineStart = wordStart;
                hasLineStart = true;
            }

            // A newline flushes the pending word, trimmed, then the newline itself, and resets the
            // word and line start to this glyph's left edge.
            while (isNewline(chars[j])) {
                result += trimBlanks(word);
                result += chars[j];
                word.clear();
                ++j;
                if (j >= n) {
                    stop = true;
                    break;
                }
                wordStart = left;
                lineStart = left;
            }
            if (stop) break;

            // A blank ends the word: the word and the blank are appended, and the next glyph opens
            // a new word start.
            if (isBlank(chars[j])) {
                result += word;
                result += chars[j];
                word.clear();
                hasWordStart = false;
                ++j;
            } else {
                word += chars[j];
                // When this glyph's right edge is more than width_ past the line start, the result
                // is trimmed and a newline appended ahead of the current word. Measuring then
                // restarts from the word's start; with width 100 and line start 0, a right edge of
                // 104 breaks.
                if (right - lineStart > width_) {
                    result = trimBlanks(result);
                    result += U'\n';
                    hasLineStart = false;
                }
                ++j;
            }
        }

        // Characters past the last visited glyph, such as ones with no visible sprite, are
        // appended unchanged.
        std::u32string text = result + word;
        if (j < n) text += chars.substr(j);
        // fromUpdate is true, so initialString_ keeps the caller's text and this call does not
        // recurse into updateLabel.
        setString(encodeUTF8(text), true);
    }

    if (alignment_ != kCCTextAlignmentLeft) {
        const std::u32string chars = decodeUTF8(string_);
        // Lines split at every newline character; an empty line still counts one break.
        size_t lineStartIndex = 0;
        size_t i = 0;
        // i runs up to chars.size() inclusive, so the last line, which has no newline after it, is
        // handled too.
        while (i <= chars.size()) {
            if (i < chars.size() && !isNewline(chars[i])) {
                ++i;
                continue;
            }
            const size_t length = i - lineStartIndex;
            if (length > 0) {
                // The line's width is the right edge of the sprite for its last character. A
                // missing sprite, such as a skipped character, leaves the line unshifted.
                auto* last = static_cast<CCSprite*>(getChildByTag(int(lineStartIndex + length - 1)));
                if (last) {
                    const int lineWidth = int(last->position().x + last->contentSize().width / 2.0f);
                    float shift = 0;
                    if (alignment_ == kCCTextAlignmentRight) shift = contentSize_.width - float(lineWidth);
                    else if (alignment_ == kCCTextAlignmentCenter)
                        shift = contentSize_.width / 2.0f - float(lineWidth / 2);
                    if (shift != 0) {
                        for (size_t t = lineStartIndex; t < lineStartIndex + length; ++t) {
                            CCNode* glyph = getChildByTag(int(t));
                            if (glyph) glyph->setPosition(CGPointMake(glyph->position().x + shift, glyph->position().y));
                        }
                    }
                }
            }
            lineStartIndex = i + 1;
            ++i;
        }
    }
}

void CCLabelBMFont::setString(const std::string& string) { setString(string, false); }

void CCLabelBMFont::setString(const std::string& string, bool fromUpdate) {
    // With fromUpdate the laid-out text is replaced. Otherwise the caller's text is, and
    // updateLabel then lays it out again.
    if (fromUpdate) string_ = string;
    else initialString_ = string;

    // Every child is hidden first and createFontChars shows only the sprites it uses, so sprites
    // left over from a longer text stay hidden.
    if (children_)
        for (CCNode* child : children_->as<CCNode>()) child->setVisible(false);
    createFontChars();

    if (!fromUpdate) updateLabel();
}

// A null pointer counts as the empty string.
void CCLabelBMFont::setCString(const char* string) { setString(std::string(string ? string : "")); }

void CCLabelBMFont::setWidth(float width) {
    width_ = width;
    updateLabel();
}

void CCLabelBMFont::setAlignment(int32_t alignment) {
    alignment_ = alignment;
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(CGPoint point) {
    if (CGPointEqualToPoint(point, anchorPoint_)) return;
    CCSpriteBatchNode::setAnchorPoint(point);
    // Only createFontChars runs here, over string_ as already wrapped; updateLabel is not called.
    createFontChars();
}

// ---------------------------------------------------------------- colour

void CCLabelBMFont::setColor(ccColor3B color) {
    // The colour is stored first, so glyphs made later take it too, and it is applied to every
    // child that takes colour.
    color_ = color;
    if (children_)
        for (CCNode* child : children_->as<CCNode>())
            if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setColor(color_);
}

void CCLabelBMFont::setOpacity(GLubyte opacity) {
    // The stored opacity is what createFontChars gives new and reused glyphs.
    opacity_ = opacity;
    if (children_)
        for (CCNode* child : children_->as<CCNode>())
            if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacity(opacity_);
}

void CCLabelBMFont::setOpacityModifyRGB(bool modify) {
    // The stored flag is what createFontChars gives glyphs at the next layout.
    opacityModifyRGB_ = modify;
    if (children_)
        for (CCNode* child : children_->as<CCNode>())
            if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacityModifyRGB(modify);
}
