#pragma once
// Fonts by name, for text drawn through the platform's text layer (Pango and
// Cairo over fontconfig). The names the game and the engine use are those of
// the phone's font system ("Helvetica", "Marker Felt", "Helvetica35-Thin"...);
// each maps to a face the project installs. A name that is neither mapped nor
// an installed family is unknown: fontWithName answers nullptr, never a
// look-alike picked by fallback.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSObject.h"

// The face a font name stands for.
struct UIFontFace {
    std::string family;  // installed family name
    int weight = 400;    // CSS-style: 200 extra light, 400 regular, 700 bold
    bool italic = false;
    bool condensed = false;
    bool operator==(const UIFontFace&) const = default;
};

class UIFont : public NSObject {
public:
    // Autoreleased; nullptr for an unknown name or a size that is not positive.
    // The size is in pixels of the bitmap the text is drawn into.
    static UIFont* fontWithName(const std::string& name, float size);

    // The face a name stands for, when its family is installed.
    static std::optional<UIFontFace> faceForName(const std::string& name);
    // Families installed on this system (fontconfig's view), sorted.
    static const std::vector<std::string>& familyNames();
    static bool isFamilyInstalled(const std::string& family);

    UIFont(std::string name, UIFontFace face, float size);

    const std::string& fontName() const { return name_; }
    const UIFontFace& face() const { return face_; }
    float pointSize() const { return size_; }
    // A font of the same face at another size.
    UIFont* fontWithSize(float size) const;

    // "<UIFont = ADDRESS | Name = ... | Family = ... | Size = %.1f>"
    std::string description() const override;

private:
    std::string name_;
    UIFontFace face_;
    float size_ = 0.0f;
};
