#pragma once
// The phone's font names the game and the engine use, and the Debian faces
// that stand in for them: the same metrics where a metric-compatible face
// exists (Helvetica: Nimbus Sans, Arial: Liberation Sans), else the same feel
// (Marker Felt: the felt-tip Comic Neue). The text layer draws with these, and
// the bundle generator writes the same table into the bundle's Fonts.plist and
// copies the files, so the two cannot disagree. Header only: the bundle
// generator does not link the platform library.
#include <cstddef>

struct FontTableEntry {
    const char* name;       // as the game asks for it
    const char* family;     // the installed family (fontconfig's name)
    int weight;             // CSS-style: 200 extra light, 400 regular, 700 bold
    bool italic;
    bool condensed;
    const char* file;       // the face's file, from the package that installs it
};

namespace font_files {
constexpr const char* kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kNimbusBold = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
constexpr const char* kNimbusItalic = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf";
constexpr const char* kNimbusBoldItalic = "/usr/share/fonts/opentype/urw-base35/NimbusSans-BoldItalic.otf";
constexpr const char* kNimbusNarrow = "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf";
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kLiberationBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr const char* kComicNeue = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf";
constexpr const char* kComicNeueLight = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Light.otf";
constexpr const char* kComicNeueBold = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuExtraLight = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kDejaVuMonoBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
}  // namespace font_files

inline constexpr FontTableEntry kFontTable[] = {
    {"Helvetica", "Nimbus Sans", 400, false, false, font_files::kNimbus},
    {"Helvetica-Bold", "Nimbus Sans", 700, false, false, font_files::kNimbusBold},
    {"Helvetica-Oblique", "Nimbus Sans", 400, true, false, font_files::kNimbusItalic},
    {"Helvetica-BoldOblique", "Nimbus Sans", 700, true, false, font_files::kNimbusBoldItalic},
    {"Helvetica-Narrow", "Nimbus Sans Narrow", 400, false, false, font_files::kNimbusNarrow},
    // Nimbus Sans has no thin face; DejaVu's extra light is the nearest installed one.
    {"Helvetica35-Thin", "DejaVu Sans", 200, false, false, font_files::kDejaVuExtraLight},
    {"Helvetica Neue", "Nimbus Sans", 400, false, false, font_files::kNimbus},
    {"HelveticaNeue", "Nimbus Sans", 400, false, false, font_files::kNimbus},
    {"HelveticaNeue-Bold", "Nimbus Sans", 700, false, false, font_files::kNimbusBold},
    {"Marker Felt", "Comic Neue", 400, false, false, font_files::kComicNeue},
    {"MarkerFelt-Thin", "Comic Neue", 300, false, false, font_files::kComicNeueLight},
    {"MarkerFelt-Wide", "Comic Neue", 700, false, false, font_files::kComicNeueBold},
    {"Arial", "Liberation Sans", 400, false, false, font_files::kLiberation},
    {"ArialMT", "Liberation Sans", 400, false, false, font_files::kLiberation},
    {"Arial-BoldMT", "Liberation Sans", 700, false, false, font_files::kLiberationBold},
    {"Verdana", "DejaVu Sans", 400, false, false, font_files::kDejaVu},
    {"Courier", "DejaVu Sans Mono", 400, false, false, font_files::kDejaVuMono},
    {"Courier-Bold", "DejaVu Sans Mono", 700, false, false, font_files::kDejaVuMonoBold},
    {"Courier New", "DejaVu Sans Mono", 400, false, false, font_files::kDejaVuMono},
    {"Georgia", "DejaVu Serif", 400, false, false, font_files::kDejaVuSerif},
    {"Times New Roman", "DejaVu Serif", 400, false, false, font_files::kDejaVuSerif},
};

inline constexpr size_t kFontTableSize = sizeof(kFontTable) / sizeof(kFontTable[0]);

// The file's name alone, as the bundle keeps it under "fonts/".
inline const char* fontFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') name = p + 1;
    return name;
}
