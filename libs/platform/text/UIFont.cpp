/*
 * Resolves the phone's font names to installed faces and makes autoreleased UIFont objects from
 * them. fontWithName and fontWithSize check the size first. faceForName then looks the name up in
 * the fixed table built from kFontTable, or among familyNames. That sorted list is read once from
 * the shared Pango font map while textLock is held. textLock and fontMap are the state the text
 * code shares: one mutex and one font map, both created on first use and kept for the life of the
 * process.
 */
#include "text/UIFont.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <strings.h>

#include "foundation/Format.h"
#include "text/FontMap.h"
#include "text/FontTable.h"

namespace {

// The phone's font names and the installed faces that stand in for them.
const std::map<std::string, UIFontFace>& fontTable() {
    static const std::map<std::string, UIFontFace> table = [] {
        std::map<std::string, UIFontFace> t;
        // Assignment, not insert: when kFontTable lists a name twice, the later entry wins.
        for (const FontTableEntry& e : kFontTable) t[e.name] = {e.family, e.weight, e.italic, e.condensed};
        return t;
    }();
    return table;
}

}  // namespace

namespace text_detail {
std::mutex& textLock() {
    static std::mutex lock;
    return lock;
}

PangoFontMap* fontMap() {
    // A map of our own rather than the per-thread default, so that any thread
    // (under the lock) sees the same fonts.
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}
}  // namespace text_detail

const std::vector<std::string>& UIFont::familyNames() {
    // Read once, on first use; families installed after that are not seen for the life of the
    // process.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::lock_guard<std::mutex> hold(text_detail::textLock());
        PangoFontFamily** families = nullptr;
        int n = 0;
        pango_font_map_list_families(text_detail::fontMap(), &families, &n);
        for (int i = 0; i < n; ++i) out.emplace_back(pango_font_family_get_name(families[i]));
        g_free(families);
        // Sorted so the list is stable; the lookups below still scan it linearly and
        // case-insensitively.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return names;
}

bool UIFont::isFamilyInstalled(const std::string& family) {
    for (const std::string& f : familyNames())
        if (strcasecmp(f.c_str(), family.c_str()) == 0) return true;
    return false;
}

std::optional<UIFontFace> UIFont::faceForName(const std::string& name) {
    const auto& table = fontTable();
    if (auto it = table.find(name); it != table.end()) {
        // A mapped name whose family is missing is unknown, even when the name itself is also an
        // installed family.
        if (!isFamilyInstalled(it->second.family)) return std::nullopt;
        return it->second;
    }
    // An installed family may be named directly, in its regular face.
    for (const std::string& f : familyNames())
        if (strcasecmp(f.c_str(), name.c_str()) == 0) return UIFontFace{f, 400, false, false};
    return std::nullopt;
}

UIFont* UIFont::fontWithName(const std::string& name, float size) {
    // Written as !(size > 0) so that NaN is refused as well as zero and negative sizes.
    if (!(size > 0.0f)) return nullptr;
    std::optional<UIFontFace> face = faceForName(name);
    if (!face) return nullptr;
    return ns_autorelease(new UIFont(name, *face, size));
}

UIFont::UIFont(std::string name, UIFontFace face, float size)
    : name_(std::move(name)), face_(std::move(face)), size_(size) {}

UIFont* UIFont::fontWithSize(float size) const {
    if (!(size > 0.0f)) return nullptr;
    // Keeps the original name and its already resolved face; the name is not looked up again.
    return ns_autorelease(new UIFont(name_, face_, size));
}

std::string UIFont::description() const {
    return ns::format("<%s = %s | Name = %s | Family = %s | Size = %.1f>", className().c_str(),
                      ns::hexAddress(this).c_str(), name_.c_str(), face_.family.c_str(), double(size_));
}
