/*
 * Turns a catalogue entry into cell data and then into cell views. prepare splits the entry's
 * image name on underscores and derives from the tokens the category, the picture and badge keys,
 * the display text, its capital-initial words and the localized label. It makes no views.
 * rowNameSize picks one font size that fits a whole row. setThumbnail then builds the container,
 * the picture or colour swatch, an optional badge, the name rendered to an image, and a top button
 * tagged with the item id.
 */
#include "ui/Thumbnail.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "device/UIDevice.h"
#include "foundation/NSUserDefaults.h"
#include "image/UIImage.h"
#include "text/TextRenderer.h"
#include "text/UIFont.h"
#include "ui/CaptureView.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSBundle.h"

// ---------------------------------------------------------------- pure parts

namespace {

// A missing token reads as the empty string, so short image names never index out of range.
const std::string& tokenAt(const std::vector<std::string>& tokens, size_t i) {
    static const std::string none;
    return i < tokens.size() ? tokens[i] : none;
}

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Generic pictures of locked cells by category.
std::string genericThumbFor(const std::string& category) {
    if (category == "flavor") return "flavorsGenericThumb";
    if (category == "ingredient") return "ingredientsGenericThumb";
    if (category == "shape") return "shapesGenericThumb";
    if (category == "frosting") return "frostingsGenericThumb";
    // An unknown category gives an empty key, and pictureViewFor then makes a blank view.
    if (category == "toppings") return "toppingsGenericThumb";
    return "";
}

}  // namespace

// "free_flavor_Vanilla" gives "free", "flavor", "Vanilla". Adjacent or trailing underscores give
// empty parts, and an empty name gives one empty part.
std::vector<std::string> Thumbnail::splitImageName(const std::string& image) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = image.find('_', start);
        parts.push_back(image.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string Thumbnail::displayTextOf(const std::vector<std::string>& tokens) {
    if (tokens.empty()) return "";
    // For toppings the text is the second-to-last token: "a_b_toppings_RedBits_c" gives "RedBits".
    // Otherwise it is the last token.
    if (tokenAt(tokens, 2) == "toppings" && tokens.size() >= 2) return tokens[tokens.size() - 2];
    return tokens.back();
}

// Words begin at capitals, so lowercase text before the first capital is dropped.
// "DarkChocolateChip" has capitals at 0, 4 and 13, giving "Dark", "Chocolate" and "Chip".
ThumbnailWords Thumbnail::splitWords(const std::string& text) {
    ThumbnailWords w;
    std::vector<size_t> capitals;
    for (size_t i = 0; i < text.size(); ++i)
        if (isCapital(text[i])) capitals.push_back(i);
    w.upperCaseCounter = int(capitals.size());

    auto wordFrom = [&](size_t k) -> std::string {
        if (k >= capitals.size()) return "";
        // The third word runs to the end; the others stop at the next capital.
        size_t end = (k + 1 < capitals.size() && k < 2) ? capitals[k + 1] : text.size();
        return text.substr(capitals[k], end - capitals[k]);
    };
    w.firstWord = wordFrom(0);
    w.secondWord = wordFrom(1);
    w.thirdWord = wordFrom(2);

    auto uses = [&w](const std::string& word) {
        // longerString is set when any word used in the compound word has more than 8 characters.
        if (word.size() > 8) w.longerString = true;
    };
    switch (w.upperCaseCounter) {
    case 0:
        break;
    case 1:
        w.compoundWord = w.firstWord;
        uses(w.firstWord);
        break;
    case 2: {
        std::string second = w.secondWord;
        // "Buttercream" is shown as two words, so its label stacks on two lines.
        if (second == "Buttercream") {
            second = "Butter Cream";
            NSLogDebug("%s", second.c_str());
        }
        w.compoundWord = w.firstWord + " " + second;
        uses(w.firstWord);
        uses(w.secondWord);
        break;
    }
    case 3:
        w.compoundWord = w.firstWord + " " + w.secondWord + " " + w.thirdWord;
        uses(w.firstWord);
        uses(w.secondWord);
        uses(w.thirdWord);
        break;
    default:
        w.compoundWord = w.firstWord + " " + w.secondWord;
        uses(w.firstWord);
        uses(w.secondWord);
        break;
    }
    return w;
}

std::string Thumbnail::localizedString(const std::string& key) {
    return NSBundle::mainBundle().localizedStringForKey(key);
}

ThumbnailData Thumbnail::prepare(const PlistValue& entry, bool package1Downloaded) {
    ThumbnailData d;
    d.isLocked = int(entry["isLocked"].asInt());
    d.thumbnailId = int(entry["id"].asInt());
    d.name = entry["name"].asString();
    d.type = entry["type"].asString();
    if (d.isColor()) {
        // The stored value minus 65, divided by 255: 255 gives 190/255, about 0.745. A value below
        // 65 goes negative, and unit() clamps it to 0 when the swatch is coloured. Alpha has no
        // offset.
        d.redChannel = (entry["redChannel"].asFloat() - 65.0f) / 255.0f;
        d.greenChannel = (entry["greenChannel"].asFloat() - 65.0f) / 255.0f;
        d.blueChannel = (entry["blueChannel"].asFloat() - 65.0f) / 255.0f;
        d.alphaChannel = entry["alphaChannel"].asFloat() / 255.0f;
    }

    std::string image = entry["image"].asString();
    d.tokens = splitImageName(image);
    const std::string& part0 = tokenAt(d.tokens, 0);
    const std::string& part1 = tokenAt(d.tokens, 1);
    if (d.isLocked) {
        d.category = tokenAt(d.tokens, 2);
        d.pictureKey = genericThumbFor(d.category);
        // The download badge shows for pkg2 always, and for pkg1 only while package 1 is not
        // downloaded. Otherwise the lock badge shows.
        bool offersDownload = (part1 == "pkg1" && !package1Downloaded) || part1 == "pkg2";
        d.badgeKey = offersDownload ? "downloadButton" : "lockThumbs";
    } else {
        // Names starting with "free" carry the category in token 1, others in token 2. All
        // unlocked flavours share one picture key.
        d.category = part0 == "free" ? part1 : tokenAt(d.tokens, 2);
        d.pictureKey = d.category == "flavor" ? "free_flavor_Thumbnail" : image;
    }

    d.thumbnailText = displayTextOf(d.tokens);
    d.words = splitWords(d.thumbnailText);
    // Text without capitals leaves labelText empty, so the cell shows no name.
    if (d.words.upperCaseCounter > 0) d.labelText = localizedString(d.words.compoundWord);
    return d;
}

// ---------------------------------------------------------------- views

namespace {

// Frames inside a cell (points). The name stands at the top inside the cell's
// border and below the highlight's ring, one word a line, in a narrow face so
// that long words keep a readable size; the picture and a badge stand below it.
struct CellLayout {
    CGRect picture, badge, button;
    float nameLeft, nameTop, nameWidth;
    float fontSize, smallestFontSize;
};

// Fields in order: picture, badge and button frames, then name left, top and width, then default
// and smallest font size.
const CellLayout kPhoneCell = {CGRectMake(2.5f, 3.5f, 35, 43), CGRectMake(5, 9, 30, 35), CGRectMake(0, 0, 50, 55),
                               2.5f, 4, 35, 9, 6.5f};
const CellLayout kTabletCell = {CGRectMake(2.5f, 3.5f, 70, 89), CGRectMake(-5, 9, 80, 80), CGRectMake(0, 0, 80, 95),
                                5, 8, 70, 15, 11};

const char* const kNameFont = "Helvetica-Narrow";

// The name's words one a line, as the cell shows them.
std::string stackedWords(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), ' ', '\n');
    return out;
}

CGSize nameSize(const std::string& text, float size) {
    UIFont* font = UIFont::fontWithName(kNameFont, size);
    return font ? UIStringSizeWithFont(stackedWords(text), font) : CGSizeZero;
}

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The pictures are drawn for the cell's frames; they fill them at any density.
UIImageView* pictureViewFor(const std::string& key, const CGRect& frame) {
    // An empty key or a missing asset gives a blank view of the frame, so callers always get a
    // view.
    UIImageView* view = key.empty() ? nullptr : AssetManager::getUIImageViewWithKey(key);
    if (!view) view = UIImageView::imageViewWithFrame(frame);
    view->setFrame(frame);
    view->setContentMode(UIViewContentModeScaleToFill);
    return view;
}

}  // namespace

float Thumbnail::rowNameSize(const std::vector<ThumbnailData>& row, bool tablet) {
    const CellLayout& layout = tablet ? kTabletCell : kPhoneCell;
    NSAutoreleasePool pool;
    // Steps down by 0.5 from the default size, and the first size at which every label fits
    // nameWidth wins. On a phone it tries 9 down to 7 and returns 6.5 if none fit.
    for (float size = layout.fontSize; size > layout.smallestFontSize; size -= 0.5f) {
        bool fits = true;
        for (const ThumbnailData& cell : row)
            if (!cell.labelText.empty() && nameSize(cell.labelText, size).width > layout.nameWidth) fits = false;
        if (fits) return size;
    }
    return layout.smallestFontSize;
}

Thumbnail* Thumbnail::thumbnailWithItemData(const PlistValue& entry) {
    auto* cell = new Thumbnail();
    // Initialisation fails only when no container was made; the object is then released and null
    // returned.
    if (!cell->initWithItemData(entry)) {
        cell->release();
        return nullptr;
    }
    return ns_autorelease(cell);
}

Thumbnail* Thumbnail::thumbnailWithData(const ThumbnailData& data) {
    auto* cell = new Thumbnail();
    if (!cell->initWithData(data)) {
        cell->release();
        return nullptr;
    }
    return ns_autorelease(cell);
}

Thumbnail::~Thumbnail() {
    CC_SAFE_RELEASE(viewContainer_);
    CC_SAFE_RELEASE(pictureView_);
    CC_SAFE_RELEASE(lockView_);
    CC_SAFE_RELEASE(thumbnailName_);
    CC_SAFE_RELEASE(cloneView_);
    CC_SAFE_RELEASE(myCapt_);
    CC_SAFE_RELEASE(textImageview_);
    CC_SAFE_RELEASE(button_);
}

bool Thumbnail::initWithItemData(const PlistValue& entry) {
    bool package1 = NSUserDefaults::standardUserDefaults().boolForKey(CookiesConfig::kPackage1Key);
    return initWithData(prepare(entry, package1));
}

bool Thumbnail::initWithData(const ThumbnailData& data) {
    data_ = data;
    setThumbnail();
    return viewContainer_ != nullptr;
}

void Thumbnail::setThumbnail() {
    AssetManager* assets = AssetManager::sharedInstance();
    bool tablet = assets && assets->deviceResolution() == kAssetDeviceTablet;
    const CellLayout& layout = tablet ? kTabletCell : kPhoneCell;

    // The cell container with its background picture.
    UIImageView* container = AssetManager::getUIImageViewWithKey("thumbnailBox");
    if (!container) container = UIImageView::imageViewWithFrame(CGRectMake(0, 0, 0, 0));
    container->setContentMode(UIViewContentModeScaleToFill);
    container->setBackgroundColor(UIColor::clearColor());
    container->setOpaque(false);
    container->setUserInteractionEnabled(true);
    ns_assign(viewContainer_, container);

    // The name stands at the cell's top; the picture and a badge keep
    // below it, shrunk to the room left (in proportion, centred).
    const float size = data_.nameSize > 0 ? data_.nameSize : layout.fontSize;
    const CGSize text = nameSize(data_.labelText, size);
    const CGRect nameFrame = CGRectMake(layout.nameLeft, layout.nameTop, layout.nameWidth, std::ceil(text.height) + 2);
    // An empty label measures 0 high, so nameBottom is 0 and below() leaves every frame unchanged.
    const float nameBottom = text.height > 0 ? nameFrame.origin.y + nameFrame.size.height : 0.0f;
    // Shrinks a frame to fit under the name, in proportion and centred. For the phone picture
    // (2.5, 3.5, 35, 43) with nameBottom 30: 16.5 points remain, k = 16.5/43 ≈ 0.384, and the
    // result is about (13.3, 30, 13.4, 16.5).
    auto below = [nameBottom](const CGRect& place) {
        const float bottom = place.origin.y + place.size.height;
        // Unchanged when the name ends above the frame, or when it leaves less than a point below.
        if (nameBottom <= place.origin.y || bottom - nameBottom < 1) return place;
        const float k = (bottom - nameBottom) / place.size.height;
        const float w = place.size.width * k;
        return CGRectMake(place.origin.x + (place.size.width - w) / 2, nameBottom, w, bottom - nameBottom);
    };
    const CGRect pictureFrame = below(layout.picture);

    // The item picture, or for dough flavours a swatch of the cell's colour cut
    // to its shape. A locked flavour shows the generic picture under its badge,
    // as the other choosers do (a black swatch cut to it rings the badge).
    UIImageView* picture = pictureViewFor(data_.pictureKey, pictureFrame);
    picture->setUserInteractionEnabled(true);
    // Unlocked colour cells show a view filled with the item colour and masked by the picture's
    // image, so the colour takes the picture's shape. The picture view itself is not added.
    if (data_.isColor() && !data_.isLocked) {
        UIView* swatch = UIView::viewWithFrame(pictureFrame);
        UIImageView* mask = UIImageView::imageViewWithImage(picture->image());
        mask->setFrame(CGRectMake(0, 0, pictureFrame.size.width, pictureFrame.size.height));
        mask->setContentMode(UIViewContentModeScaleToFill);
        swatch->setMaskView(mask);
        swatch->setOpaque(false);
        swatch->setBackgroundColor(UIColor::colorWithRed(unit(data_.redChannel), unit(data_.greenChannel),
                                                         unit(data_.blueChannel), unit(data_.alphaChannel)));
        ns_assign(pictureView_, swatch);
    } else {
        ns_assign(pictureView_, static_cast<UIView*>(picture));
    }
    container->addSubview(pictureView_);

    // The badge appears only for locked cells with a badge key.
    if (data_.isLocked && !data_.badgeKey.empty()) {
        UIImageView* badgeView = pictureViewFor(data_.badgeKey, below(layout.badge));
        ns_assign(lockView_, badgeView);
        container->addSubview(badgeView);
    }

    UILabel* label = UILabel::labelWithFrame(nameFrame);
    label->setTextAlignment(UITextAlignmentCenter);
    label->setLineBreakMode(UILineBreakModeWordWrap);
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    // One word a line: as many lines as words ("Butter Cream" makes two of one capital word).
    const std::string stacked = stackedWords(data_.labelText);
    // Lines are newlines plus one, so "Dark Chocolate Chip" takes three.
    label->setNumberOfLines(int(std::count(stacked.begin(), stacked.end(), '\n')) + 1);
    label->setText(stacked);
    label->setFont(UIFont::fontWithName(kNameFont, size));
    ns_assign(thumbnailName_, label);

    // The label is captured to an image, and that image is what the cell shows; the label itself
    // is never added to the container.
    ns_assign(cloneView_, CaptureView::viewWithView(label));
    // A failed capture leaves the name view with no image.
    ns_assign(myCapt_, cloneView_ ? cloneView_->imageCapture() : nullptr);
    UIImageView* namePicture = UIImageView::imageViewWithImage(myCapt_);
    namePicture->setFrame(nameFrame);
    namePicture->setContentMode(UIViewContentModeScaleToFill);
    ns_assign(textImageview_, namePicture);
    container->addSubview(namePicture);

    // The button lies on top and takes the cell's touches.
    UIButton* button = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button is added last so it lies over the whole cell. FoodTable reads its tag as the item
    // id.
    button->setFrame(layout.button);
    button->setBackgroundColor(UIColor::clearColor());
    button->setOpaque(false);
    button->setUserInteractionEnabled(true);
    button->setTag(data_.thumbnailId);
    ns_assign(button_, button);
    container->addSubview(button);
}
