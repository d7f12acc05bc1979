#pragma once
// The item catalogue: for dough colours, ingredients, shapes, frostings and
// toppings a full table (item data by id) and a thumbnail table (the cells of
// the chooser grid). Which bundle files are read depends on the downloaded
// content packages recorded in the user defaults.
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class CookiesConfig : public NSObject {
public:
    // A new catalogue read from the bundle, autoreleased.
    static CookiesConfig* loadCachedConfig();

    CookiesConfig() = default;
    bool init();

    void loadFromPlist();
    void cleanDictionaries();
    // Reads the ten tables for the current package state.
    void insertDataFromDictionary();

    // Entries by id ("%d" of the id is the key); a null value when missing.
    PlistValue getDoughColorDataWithId(int itemId) const;
    PlistValue getDoughThumbColorDataWithId(int itemId) const;
    PlistValue getIngredientsDataWithId(int itemId) const;
    PlistValue getShapeDataWithdId(int itemId) const;
    PlistValue getFrostingDataWithId(int itemId) const;
    // Toppings are keyed by text ("n" or "n_m").
    PlistValue getToppingsDataWithId(const std::string& key) const;

    // Reloads the tables and answers the thumbnail table of a chooser scene
    // ("ChooseDoughScene", "ChooseIngredientsScene", "ChooseShape",
    // "ChooseToppings", "ChooseFrostings"); null for any other key.
    PlistValue getDictionaryForScene(const std::string& sceneKey);

    // The tables; null when the file was missing or unreadable.
    const PlistValue& doughColor() const { return doughColor_; }
    const PlistValue& ingredients() const { return ingredients_; }
    const PlistValue& shape() const { return shape_; }
    const PlistValue& frosting() const { return frosting_; }
    const PlistValue& toppings() const { return toppings_; }
    const PlistValue& doughColorThumbnail() const { return doughColorThumbnail_; }
    const PlistValue& ingredientsThumbnail() const { return ingredientsThumbnail_; }
    const PlistValue& shapeThumbnail() const { return shapeThumbnail_; }
    const PlistValue& frostingThumbnail() const { return frostingThumbnail_; }
    const PlistValue& toppingsThumbnail() const { return toppingsThumbnail_; }

    // The bundle file names (without ".plist") read for a package state, in
    // the order of the fields: five full tables, then five thumbnail tables.
    struct FileNames {
        std::string doughColor, ingredients, shape, frosting, toppings;
        std::string doughColorThumbnail, ingredientsThumbnail, shapeThumbnail, frostingThumbnail,
            toppingsThumbnail;
    };
    static FileNames fileNamesFor(bool package1, bool package2);

    static constexpr const char* kPackage1Key = "downloadedPremiumPackage1";
    static constexpr const char* kPackage2Key = "downloadedPremiumPackage2";

protected:
    ~CookiesConfig() override = default;

private:
    PlistValue doughColor_, ingredients_, shape_, frosting_, toppings_;
    PlistValue doughColorThumbnail_, ingredientsThumbnail_, shapeThumbnail_, frostingThumbnail_,
        toppingsThumbnail_;
};
