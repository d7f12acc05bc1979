#pragma once
// Every picture of the bundle, as drawing jobs. Items (ItemPictures.cpp),
// the scene furniture and buttons of the sprite sheets (ScenePictures.cpp) and
// the backgrounds and single pictures (ScenePictures.cpp).
#include <string>
#include <vector>

#include "Canvas.h"

namespace bundlegen {

// A picture of the asset catalogue: written as "<name>.png" and "<name>@hd.png"
// (only the latter when hdOnly).
struct AssetPicture {
    PictureJob picture;
    bool hdOnly = false;
};

// One sprite sheet of the catalogue: its frames are named "<frame>.png" inside it.
struct SheetJob {
    std::string name;
    std::vector<PictureJob> frames;
};

// Item pictures, thumbnails, chooser furniture and masks.
std::vector<AssetPicture> itemPictures();
// Backgrounds, title pictures and the title character.
std::vector<AssetPicture> scenePictures();
// The sprite sheets.
std::vector<SheetJob> sheetJobs();
// Frames of the making scenes added to the "sharedAssets" sheet (MakingPictures.cpp).
std::vector<PictureJob> makingSharedFrames();
// Pictures that lie in the bundle under a fixed file name outside the catalogue
// ("Default.png", the promotion pop-up's pictures, the particle picture
// "fire.png"). Written at scale 1.
std::vector<PictureJob> loosePictures();
// The engine's statistics digits "fps_images.png" (cells of 16 x 24 points from
// '.'), written plain and as the "-hd" variant.
PictureJob statisticsDigits();

// Shared drawers used by both files.
void drawCookieShapeAt(cairo_t* cr, const std::string& shapeName, double cx, double cy, double size);
void drawZuli(cairo_t* cr, double cx, double cy, double scale, int pose);
// The spoon in the mixing bowl (bowl picture coordinates, 230 x 150).
void drawBowlSpoon(cairo_t* cr);

}  // namespace bundlegen
