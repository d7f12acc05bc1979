#pragma once
// One cell of the item chooser grid: a container showing the cell background,
// the item picture (or a colour swatch for dough flavours), a badge on locked
// items, the item's name rendered to a picture, and an invisible button on top.
//
// A cell is made in two steps so the grid can build in the background: the
// entry is turned into a ThumbnailData (plain values, any thread), then the
// views are made from it (main thread only).
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class CaptureView;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class UIView;

// The words of a display text split at its capitals ("ChocolateChip" ->
// "Chocolate", "Chip"); text before the first capital is dropped.
struct ThumbnailWords {
    int upperCaseCounter = 0;  // capitals in the text
    std::string firstWord, secondWord, thirdWord;
    // The label text before localization: one, two or three words; only the
    // first two when there are more than three capitals; "" without capitals.
    std::string compoundWord;
    bool longerString = false;  // a word used is longer than 8 characters
};

// Everything a cell shows, worked out from its thumbnail entry.
struct ThumbnailData {
    int isLocked = 0;
    int thumbnailId = 0;
    std::string name;
    std::string type;
    // Swatch colour, set for "color" entries: (value - 65) / 255, alpha value / 255.
    float redChannel = 0, greenChannel = 0, blueChannel = 0, alphaChannel = 0;
    std::vector<std::string> tokens;  // the "image" name split at "_"
    std::string category;             // "flavor", "ingredient", "shape", "frosting", "toppings"
    std::string thumbnailText;        // the display text, capitalised words run together
    ThumbnailWords words;
    std::string labelText;   // compoundWord looked up in the localized string table
    std::string pictureKey;  // asset of the picture (or the swatch's mask); "" for none
    std::string badgeKey;    // "downloadButton" or "lockThumbs" on locked cells, else ""
    // The point size of the name, shared by the cells of a grid row (0: the device's own).
    float nameSize = 0;

    bool isColor() const { return type == "color"; }
};

class Thumbnail : public NSObject {
public:
    // --- pure parts (any thread)
    // `package1Downloaded` is the user-defaults bool "downloadedPremiumPackage1".
    static ThumbnailData prepare(const PlistValue& entry, bool package1Downloaded);
    static std::vector<std::string> splitImageName(const std::string& image);
    // The last part, or the part before it when part 2 is "toppings".
    static std::string displayTextOf(const std::vector<std::string>& tokens);
    static ThumbnailWords splitWords(const std::string& displayText);
    // The text of the bundle's localized string table for the key (the
    // preferred language's table, else English); the key itself when missing.
    static std::string localizedString(const std::string& key);
    // The size the names of one grid row share: the largest, up to the
    // device's, at which every name's words fit across the cell one a line
    // (main thread: it measures the text).
    static float rowNameSize(const std::vector<ThumbnailData>& row, bool tablet);

    // --- views (main thread)
    // Autoreleased cells; nullptr only when the views cannot be made.
    static Thumbnail* thumbnailWithItemData(const PlistValue& entry);
    static Thumbnail* thumbnailWithData(const ThumbnailData& data);

    Thumbnail() = default;
    bool initWithItemData(const PlistValue& entry);
    bool initWithData(const ThumbnailData& data);

    const ThumbnailData& data() const { return data_; }
    int isLocked() const { return data_.isLocked; }
    int thumbnailId() const { return data_.thumbnailId; }
    // The cell: the grid gives it its frame and adds it to the scroll view.
    UIImageView* viewContainer() const { return viewContainer_; }
    UIButton* button() const { return button_; }
    UILabel* thumbnailName() const { return thumbnailName_; }
    UIImageView* textImageview() const { return textImageview_; }
    // The picture view, or the swatch for colour cells.
    UIView* pictureView() const { return pictureView_; }
    UIImageView* lockView() const { return lockView_; }
    UIImage* capturedName() const { return myCapt_; }

protected:
    ~Thumbnail() override;

private:
    void setThumbnail();

    ThumbnailData data_;
    UIImageView* viewContainer_ = nullptr;  // retained, as are the rest
    UIView* pictureView_ = nullptr;
    UIImageView* lockView_ = nullptr;
    UILabel* thumbnailName_ = nullptr;
    CaptureView* cloneView_ = nullptr;
    UIImage* myCapt_ = nullptr;
    UIImageView* textImageview_ = nullptr;
    UIButton* button_ = nullptr;
};
