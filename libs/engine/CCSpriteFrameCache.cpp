/*
 * Keeps the shared table of named sprite frames, filled from sprite-sheet dictionaries. readSheet
 * locates and parses a file, the sheet's "metadata" picks a format, and readEntry turns each frame
 * entry into pixel geometry through the strict GeometryReader and number helpers. addSpriteFrame
 * stores each frame with its own retain. An alias table maps other names to frame names for
 * lookup. loadedSheets_ holds keys of sheet files (path, texture name, size, change time) so a
 * repeated load returns early; every removal or replacement clears it, because a sheet whose
 * frames were dropped must be read again.
 */
#include "CCSpriteFrameCache.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "CCSpriteFrame.h"
#include "CCTexture2D.h"
#include "Support/CCFileUtils.h"
#include "ccMacros.h"
#include "foundation/PlistValue.h"

namespace {
// Set by sharedSpriteFrameCache; cleared by purge or by that instance's destructor.
CCSpriteFrameCache* sharedSpriteFrameCache_ = nullptr;

// ---------------------------------------------------------------- geometry strings

// Reads the platform's geometry strings, {x,y} and {{x,y},{w,h}}, strictly: any
// other text is refused rather than read as zeros.
class GeometryReader {
public:
    // Reads `text` in place: it must outlive the reader.
    explicit GeometryReader(std::string_view text) : text_(text) {}

    // Example: "{ 3, -4.5 }" gives (3,-4.5); blanks may come before any token because expect and
    // number skip them. On failure pos_ may already have moved, so a reader is not used again
    // after nullopt.
    std::optional<CGPoint> pair() {
        float a = 0, b = 0;
        if (!expect('{') || !number(a) || !expect(',') || !number(b) || !expect('}')) return std::nullopt;
        return CGPointMake(a, b);
    }
    // The second pair is a size, not a far corner: "{{0,0},{64,32}}" gives origin (0,0) and size
    // 64x32.
    std::optional<CGRect> rect() {
        if (!expect('{')) return std::nullopt;
        std::optional<CGPoint> origin = pair();
        if (!origin || !expect(',')) return std::nullopt;
        std::optional<CGPoint> size = pair();
        if (!size || !expect('}')) return std::nullopt;
        return CGRectMake(origin->x, origin->y, size->x, size->y);
    }
    // Trailing blanks are accepted; any other trailing character is not.
    bool atEnd() {
        skipBlanks();
        return pos_ == text_.size();
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }
    bool expect(char c) {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool number(float& out) {
        skipBlanks();
        // Plain decimal numbers only: no hexadecimal, infinities or NaN.
        size_t start = pos_;
        size_t i = pos_;
        if (i < text_.size() && (text_[i] == '-' || text_[i] == '+')) ++i;
        bool digits = false;
        while (i < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i]))) ++i, digits = true;
        if (i < text_.size() && text_[i] == '.') {
            ++i;
            while (i < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i]))) ++i, digits = true;
        }
        // A lone sign or "." has no digits and is refused with pos_ unchanged.
        if (!digits) return false;
        // The exponent is taken only when a digit follows: in "2e" the "e" is left unread, so the
        // caller's next expect fails on it.
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
            size_t j = i + 1;
            if (j < text_.size() && (text_[j] == '-' || text_[j] == '+')) ++j;
            size_t expStart = j;
            while (j < text_.size() && std::isdigit(static_cast<unsigned char>(text_[j]))) ++j;
            if (j > expStart) i = j;
        }
        std::string literal(text_.substr(start, i - start));
        // strtod sees only the literal already checked above, so its wider syntax (hex, inf, nan)
        // can never take effect.
        double v = std::strtod(literal.c_str(), nullptr);
        // Values past the 3.0e38 limit are refused instead of becoming infinity when narrowed to
        // float; e.g. 1e39 fails.
        if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
        out = static_cast<float>(v);
        // The position advances only on success.
        pos_ = i;
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// text is a local copy so the reader's view stays valid; atEnd refuses trailing text such as
// "{{0,0},{1,1}}x".
std::optional<CGRect> rectFromString(const PlistValue& v) {
    if (!v.isString()) return std::nullopt;
    std::string text = v.asString();
    GeometryReader r(text);
    std::optional<CGRect> rect = r.rect();
    if (!rect || !r.atEnd()) return std::nullopt;
    return rect;
}

std::optional<CGPoint> pairFromString(const PlistValue& v) {
    if (!v.isString()) return std::nullopt;
    std::string text = v.asString();
    GeometryReader r(text);
    std::optional<CGPoint> p = r.pair();
    if (!p || !r.atEnd()) return std::nullopt;
    return p;
}

// A number stored as a number, or as text that is nothing but a number.
std::optional<float> numberOf(const PlistValue& v) {
    if (v.isInteger() || v.isReal()) {
        double d = v.asDouble();
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return std::nullopt;
        return static_cast<float>(d);
    }
    // Example: "12.5" is read as "{12.5,0}", giving 12.5; "12.5,3" becomes "{12.5,3,0}" and fails
    // where the closing brace is expected.
    if (v.isString()) {
        std::string text = "{" + v.asString() + ",0}";
        GeometryReader r(text);
        std::optional<CGPoint> p = r.pair();
        if (p && r.atEnd()) return p->x;
    }
    return std::nullopt;
}

// Absent means NO; otherwise a boolean or an integer.
std::optional<bool> flagOf(const PlistValue& v) {
    // Strings and reals are refused rather than guessed at.
    if (v.isNull()) return false;
    if (v.isBool() || v.isInteger()) return v.asBool();
    return std::nullopt;
}

// One frame entry, read by the sheet's format; geometry in pixels.
struct FrameEntry {
    CGRect rect{};
    bool rotated = false;
    CGPoint offset{};
    CGSize originalSize{};
    std::vector<std::string> aliases;
};

// Answers the reason an entry is refused, or nothing when it was read.
std::optional<std::string> readEntry(const PlistValue& frame, int format, FrameEntry& out) {
    if (!frame.isDict()) return std::string("the entry is not a dictionary");
    switch (format) {
        case 0: {
            // All eight keys are required; the first bad one is named in the reason.
            const char* keys[] = {"x", "y", "width", "height", "offsetX", "offsetY", "originalWidth", "originalHeight"};
            float values[8];
            for (int i = 0; i < 8; ++i) {
                std::optional<float> n = numberOf(frame[keys[i]]);
                if (!n) return std::string("\"") + keys[i] + "\" is not a number";
                values[i] = *n;
            }
            out.rect = CGRectMake(values[0], values[1], values[2], values[3]);
            out.offset = CGPointMake(values[4], values[5]);
            // The untrimmed size is whole pixels, whatever the sign it was written with.
            out.originalSize = CGSizeMake(std::fabs(std::trunc(values[6])), std::fabs(std::trunc(values[7])));
            out.rotated = false;
            return std::nullopt;
        }
        case 1:
        case 2: {
            std::optional<CGRect> rect = rectFromString(frame["frame"]);
            if (!rect) return std::string("\"frame\" is not a rectangle");
            std::optional<CGPoint> offset = pairFromString(frame["offset"]);
            if (!offset) return std::string("\"offset\" is not a point");
            std::optional<CGPoint> size = pairFromString(frame["sourceSize"]);
            if (!size) return std::string("\"sourceSize\" is not a size");
            bool rotated = false;
            // Only format 2 has a rotation flag; format 1 frames are always unrotated.
            if (format == 2) {
                std::optional<bool> flag = flagOf(frame["rotated"]);
                if (!flag) return std::string("\"rotated\" is not a boolean");
                rotated = *flag;
            }
            out.rect = *rect;
            out.offset = *offset;
            out.originalSize = CGSizeMake(size->x, size->y);
            out.rotated = rotated;
            return std::nullopt;
        }
        case 3: {
            std::optional<CGPoint> spriteSize = pairFromString(frame["spriteSize"]);
            if (!spriteSize) return std::string("\"spriteSize\" is not a size");
            std::optional<CGPoint> offset = pairFromString(frame["spriteOffset"]);
            if (!offset) return std::string("\"spriteOffset\" is not a point");
            std::optional<CGPoint> sourceSize = pairFromString(frame["spriteSourceSize"]);
            if (!sourceSize) return std::string("\"spriteSourceSize\" is not a size");
            std::optional<CGRect> textureRect = rectFromString(frame["textureRect"]);
            if (!textureRect) return std::string("\"textureRect\" is not a rectangle");
            std::optional<bool> rotated = flagOf(frame["textureRotated"]);
            if (!rotated) return std::string("\"textureRotated\" is not a boolean");
            const PlistValue& aliases = frame["aliases"];
            // A missing "aliases" key is allowed; any other non-array value is refused.
            if (!aliases.isNull() && !aliases.isArray()) return std::string("\"aliases\" is not an array");
            for (const PlistValue& alias : aliases.asArray()) {
                if (!alias.isString()) return std::string("an alias is not a string");
                // If a later alias is not a string, the whole entry is skipped, so aliases
                // gathered so far are never registered.
                out.aliases.push_back(alias.asString());
            }
            // The size comes from spriteSize; textureRect's own size is not used.
            out.rect = CGRectMake(textureRect->origin.x, textureRect->origin.y, spriteSize->x, spriteSize->y);
            out.offset = *offset;
            out.originalSize = CGSizeMake(sourceSize->x, sourceSize->y);
            out.rotated = *rotated;
            return std::nullopt;
        }
        default:
            return std::string("unknown format");
    }
}

// Names a sheet file as it is now (its place, size and time of change) with
// the texture its frames use; empty when the file cannot be looked at.
std::string sheetKey(const std::string& plist, const std::string& texture) {
    std::string path = CCFileUtils::fullPathFromRelativePath(plist);
    struct stat st {};
    // An empty key makes callers load the sheet without remembering it.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    // Size and nanosecond change time are part of the key, so a changed file gives a new key and
    // is read again.
    return path + '\n' + texture + '\n' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec);
}

PlistValue readSheet(const std::string& plist) {
    std::string path = CCFileUtils::fullPathFromRelativePath(plist);
    if (path.empty()) return {};
    PlistValue dict = PlistValue::readFile(path);
    // A root of another type is turned into null here, and callers treat null as nothing to load.
    if (!dict.isNull() && !dict.isDict()) {
        CCLOG("engine: CCSpriteFrameCache: %s is not a dictionary", plist.c_str());
        return {};
    }
    return dict;
}
}  // namespace

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (!sharedSpriteFrameCache_) {
        auto* cache = new CCSpriteFrameCache();
        // init's result is not checked; the shown init always returns true.
        cache->init();
        // Assigned only after construction, because the constructor asserts the pointer is still
        // null.
        sharedSpriteFrameCache_ = cache;
    }
    return sharedSpriteFrameCache_;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    CCSpriteFrameCache* cache = sharedSpriteFrameCache_;
    // Cleared before the release, so the destructor's own check finds nothing to reset.
    sharedSpriteFrameCache_ = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCSpriteFrameCache::CCSpriteFrameCache() {
    NSAssert(sharedSpriteFrameCache_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCSpriteFrameCache::init() {
    spriteFrames_.reserve(100);
    spriteFramesAliases_.reserve(10);
    return true;
}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    // Drops the retain each stored frame received in addSpriteFrame.
    for (auto& [name, frame] : spriteFrames_) frame->release();
    if (sharedSpriteFrameCache_ == this) sharedSpriteFrameCache_ = nullptr;
}

std::string CCSpriteFrameCache::description() const {
    return ns::format("<%s = %s | num of sprite frames =  %i>", className().c_str(), ns::hexAddress(this).c_str(),
                      int(spriteFrames_.size()));
}

// ---------------------------------------------------------------- adding

void CCSpriteFrameCache::addSpriteFrames(const PlistValue& dictionary, CCTexture2D* texture,
                                         const std::string* textureFilename) {
    const PlistValue& frames = dictionary["frames"];
    if (!frames.isDict()) {
        CCLOG("engine: CCSpriteFrameCache: the sheet has no \"frames\" dictionary");
        return;
    }

    // Format 0 applies when "metadata" or its "format" is absent.
    int format = 0;
    const PlistValue& metadata = dictionary["metadata"];
    if (metadata.isDict()) {
        const PlistValue& f = metadata["format"];
        if (!f.isNull()) {
            std::optional<float> n = numberOf(f);
            // Example: 2 and 2.0 pass; 2.5, 4, -1 or non-numeric text abandon the whole sheet.
            if (!n || *n < 0 || *n > 3 || *n != std::trunc(*n)) {
                CCLOG("engine: WARNING: format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:");
                return;
            }
            format = int(*n);
        }
    } else if (!metadata.isNull()) {
        CCLOG("engine: CCSpriteFrameCache: \"metadata\" is not a dictionary; reading the sheet as format 0");
    }

    for (const auto& [name, entry] : frames.asDict()) {
        FrameEntry e;
        if (std::optional<std::string> reason = readEntry(entry, format, e)) {
            CCLOG("engine: CCSpriteFrameCache: frame %s skipped: %s", name.c_str(), reason->c_str());
            continue;
        }
        // Aliases are recorded before the frame is stored; a later entry with the same alias takes
        // the mapping over.
        for (const std::string& alias : e.aliases) spriteFramesAliases_[alias] = name;

        auto* frame = new CCSpriteFrame();
        // A non-empty file name wins; otherwise the texture pointer is used, even if it is null.
        if (textureFilename && !textureFilename->empty())
            frame->initWithTextureFilename(*textureFilename, e.rect, e.rotated, e.offset, e.originalSize);
        else
            frame->initWithTexture(texture, e.rect, e.rotated, e.offset, e.originalSize);
        // addSpriteFrame takes its own retain, so releasing the creation reference leaves the
        // table as the only owner.
        addSpriteFrame(frame, name);
        frame->release();
    }
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(const PlistValue& dictionary,
                                                       const std::string& textureFilename) {
    addSpriteFrames(dictionary, nullptr, &textureFilename);
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(const PlistValue& dictionary, CCTexture2D* texture) {
    addSpriteFrames(dictionary, texture, nullptr);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFilename) {
    NSAssert(!textureFilename.empty(), "textureReference should not be nil");
    NSAssert(!plist.empty(), "plist filename should not be nil");
    // Empty names also return here, whatever the assertions do.
    if (textureFilename.empty() || plist.empty()) return;
    const std::string key = sheetKey(plist, textureFilename);
    // A sheet already read, unchanged and with every frame still present, is not read again.
    if (!key.empty() && loadedSheets_.count(key)) return;
    PlistValue dict = readSheet(plist);
    if (dict.isNull()) return;
    addSpriteFramesWithDictionary(dict, textureFilename);
    // The key is recorded only after the frames were added; a sheet with an empty key is read on
    // every call.
    if (!key.empty()) loadedSheets_.insert(key);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, CCTexture2D* texture) {
    NSAssert(texture != nullptr, "textureReference should not be nil");
    NSAssert(!plist.empty(), "plist filename should not be nil");
    if (!texture || plist.empty()) return;
    // No sheet key is kept for loads with a texture object, so each call reads the file again and
    // replaces its frames.
    PlistValue dict = readSheet(plist);
    if (dict.isNull()) return;
    addSpriteFramesWithDictionary(dict, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    NSAssert(!plist.empty(), "plist filename should not be nil");
    if (plist.empty()) return;
    // The empty texture name keeps this key distinct from a load of the same file with an explicit
    // texture name.
    const std::string key = sheetKey(plist, {});
    if (!key.empty() && loadedSheets_.count(key)) return;
    PlistValue dict = readSheet(plist);
    if (dict.isNull()) return;

    std::string texturePath;
    const PlistValue& name = dict["metadata"]["textureFileName"];
    if (name.isString() && !name.asString().empty())
        texturePath = ccpath::appendingPathComponent(ccpath::deletingLastPathComponent(plist), name.asString());
    else
        texturePath = ccpath::deletingPathExtension(plist) + ".png";
    addSpriteFramesWithDictionary(dict, texturePath);
    if (!key.empty()) loadedSheets_.insert(key);
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const std::string& name) {
    NSAssert(frame != nullptr, "Argument must be non-nil");
    if (!frame) return;
    // Retained before the lookup, so passing the frame already stored under this name does not
    // free it on the release below.
    frame->retain();
    auto [it, added] = spriteFrames_.try_emplace(name, frame);
    if (!added) {
        loadedSheets_.clear();  // a sheet's frame replaced: that sheet must be read again
        it->second->release();
        it->second = frame;
    }
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const std::string& name) const {
    // A frame name is tried first and so shadows an alias of the same text; an alias whose frame
    // is gone gives nullptr.
    auto it = spriteFrames_.find(name);
    if (it != spriteFrames_.end()) return it->second;
    auto alias = spriteFramesAliases_.find(name);
    if (alias == spriteFramesAliases_.end()) return nullptr;
    it = spriteFrames_.find(alias->second);
    return it != spriteFrames_.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------- removing

void CCSpriteFrameCache::removeSpriteFrames() {
    // Released only after the table is empty, in case a frame's death reaches back here.
    std::vector<CCSpriteFrame*> frames;
    frames.reserve(spriteFrames_.size());
    for (auto& [name, frame] : spriteFrames_) frames.push_back(frame);
    spriteFrames_.clear();
    // Aliases are cleared too, unlike removeUnusedSpriteFrames.
    loadedSheets_.clear();
    spriteFramesAliases_.clear();
    for (CCSpriteFrame* f : frames) f->release();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    loadedSheets_.clear();
    for (auto it = spriteFrames_.begin(); it != spriteFrames_.end();) {
        // A count of 1 means only this table's retain remains; frames held by anything else stay.
        if (it->second->retainCount() == 1) {
            CCSpriteFrame* frame = it->second;
            // Erased before the release so the table never holds a freed pointer, and erase
            // returns the next position to continue from.
            it = spriteFrames_.erase(it);
            frame->release();
        } else {
            ++it;
        }
    }
}

void CCSpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    loadedSheets_.clear();
    std::string key = name;
    // A name that is both an alias and a frame name goes through the alias: the frame the alias
    // names is removed, not the frame of that name.
    auto alias = spriteFramesAliases_.find(name);
    if (alias != spriteFramesAliases_.end()) {
        key = alias->second;
        spriteFramesAliases_.erase(alias);
    }
    auto it = spriteFrames_.find(key);
    if (it == spriteFrames_.end()) return;
    CCSpriteFrame* frame = it->second;
    spriteFrames_.erase(it);
    frame->release();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    NSAssert(!plist.empty(), "plist filename should not be nil");
    if (plist.empty()) return;
    PlistValue dict = readSheet(plist);
    if (dict.isNull()) return;
    removeSpriteFramesFromDictionary(dict);
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(const PlistValue& dictionary) {
    loadedSheets_.clear();
    // Only frames are removed; aliases pointing at them remain and then resolve to nullptr.
    for (const auto& [name, entry] : dictionary["frames"].asDict()) {
        auto it = spriteFrames_.find(name);
        if (it == spriteFrames_.end()) continue;
        CCSpriteFrame* frame = it->second;
        spriteFrames_.erase(it);
        frame->release();
    }
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    loadedSheets_.clear();
    std::vector<std::string> doomed;
    // Names are gathered first and erased afterwards, because erasing while iterating the map
    // would invalidate the loop's iterator.
    for (auto& [name, frame] : spriteFrames_)
        if (frame->texture() == texture) doomed.push_back(name);
    for (const std::string& name : doomed) {
        auto it = spriteFrames_.find(name);
        CCSpriteFrame* frame = it->second;
        spriteFrames_.erase(it);
        frame->release();
    }
}
