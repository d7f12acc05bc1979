/*
 * Loads the cookie-building tables from plists whose names depend on which of two content packages
 * the user defaults mark as owned. There are five "actual" tables and five thumbnail tables.
 * Entries are answered by id, and an int id becomes its decimal string key. loadFromPlist clears
 * all ten tables and refills them. getDictionaryForScene refills them again before answering, so a
 * change in the package flags shows at once.
 */
#include "data/CookiesConfig.h"

#include "data/PlistHelper.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSUserDefaults.h"

namespace {
PlistValue entryOf(const PlistValue& table, const std::string& key) { return table[key]; }

// Ids are stored as string keys: id 7 looks up "7".
PlistValue entryOf(const PlistValue& table, int itemId) { return entryOf(table, ns::format("%d", itemId)); }

// Keys of a table as one log line, "( 1, 2, 3 )".
std::string keysText(const PlistValue& table) {
    // Example: keys 1, 2, 3 give "( 1, 2, 3 )"; an empty table gives "( )".
    std::string s = "(";
    bool first = true;
    for (const auto& [key, value] : table.asDict()) {
        s += first ? " " : ", ";
        s += key;
        first = false;
    }
    return s + " )";
}
}  // namespace

// If init fails the new object is released and nullptr returned; otherwise the caller gets an
// autoreleased config.
CookiesConfig* CookiesConfig::loadCachedConfig() {
    auto* config = new CookiesConfig();
    if (!config->init()) {
        config->release();
        return nullptr;
    }
    return ns_autorelease(config);
}

bool CookiesConfig::init() {
    loadFromPlist();
    return true;
}

void CookiesConfig::loadFromPlist() {
    cleanDictionaries();
    insertDataFromDictionary();
}

// Resets all ten tables to null values before they are read again.
void CookiesConfig::cleanDictionaries() {
    doughColor_ = ingredients_ = shape_ = frosting_ = toppings_ = PlistValue();
    doughColorThumbnail_ = ingredientsThumbnail_ = shapeThumbnail_ = frostingThumbnail_ = toppingsThumbnail_ =
        PlistValue();
}

// Four cases. With both packages, every name stays an all-packages file. With package 1 only, the
// actual tables stay all-packages and only the thumbnails switch. With package 2 only, all ten
// switch to the package-2 files. With neither, the thumbnails switch to the lite files.
CookiesConfig::FileNames CookiesConfig::fileNamesFor(bool p1, bool p2) {
    // The file names are game data as delivered, misspellings included.
    const FileNames all{"colorActual_allPackage",
                        "ingredientsActual_allPackages",
                        "shapeActual_allPackages",
                        "frostingActual_allPackages",
                        "toppingsActual_allPackages",
                        "colorThumbnail_allPackage",
                        "ingredientsThumbanail_allPackages",
                        "shapeThumbnail_allPackages",
                        "frostingThumbnail_allPackages",
                        "toppingsThumbnail_allPackages"};
    FileNames names = all;
    // Only the five thumbnail names change; the actual tables keep the all-packages files.
    if (p1 && !p2) {
        names.doughColorThumbnail = "colorThumbnail_liteAndPackage1";
        names.ingredientsThumbnail = "ingredientsThumbanail_liteAndPackage1";
        names.shapeThumbnail = "shapeThumbnail_liteAndPackage1";
        names.frostingThumbnail = "frostingThumbnail_liteAndPackage1";
        names.toppingsThumbnail = "toppingsThumbnail_liteAndPackage1";
    } else if (p2 && !p1) {
        // Here the actual tables too come from the package-2 files, unlike the package-1 case.
        names = {"colorActual_liteAndPackage2",
                 "ingredientsActual_liteAndPackage2",
                 "shapeActual_liteAndPackage2",
                 "frostingActual_liteAndPackage2",
                 "toppingsActual_liteAndPackage2",
                 "colorThumbnail_liteAndPackage2",
                 "ingredientsThumbanail_liteAndPackage2",
                 "shapeThumbnail_liteAndPackage2",
                 "frostingThumbnail_liteAndPackage2",
                 "toppingsThumbnail_liteAndPackage2"};
    } else if (!p1 && !p2) {
        // Lite thumbnails, with the all-packages actual tables.
        names.doughColorThumbnail = "colorThumbnail_lite";
        names.ingredientsThumbnail = "ingredientsThumbanail_lite";
        names.shapeThumbnail = "shapeThumbnail_lite";
        names.frostingThumbnail = "frostingThumbnail_lite";
        names.toppingsThumbnail = "toppingsThumbnail_lite";
    }
    return names;
}

void CookiesConfig::insertDataFromDictionary() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // Example: package 1 owned and package 2 not reads shape data from "shapeActual_allPackages"
    // and its thumbnails from "shapeThumbnail_liteAndPackage1".
    FileNames names = fileNamesFor(defaults.boolForKey(kPackage1Key), defaults.boolForKey(kPackage2Key));
    doughColor_ = PlistHelper::getDictionary(names.doughColor);
    ingredients_ = PlistHelper::getDictionary(names.ingredients);
    shape_ = PlistHelper::getDictionary(names.shape);
    frosting_ = PlistHelper::getDictionary(names.frosting);
    toppings_ = PlistHelper::getDictionary(names.toppings);
    doughColorThumbnail_ = PlistHelper::getDictionary(names.doughColorThumbnail);
    ingredientsThumbnail_ = PlistHelper::getDictionary(names.ingredientsThumbnail);
    shapeThumbnail_ = PlistHelper::getDictionary(names.shapeThumbnail);
    frostingThumbnail_ = PlistHelper::getDictionary(names.frostingThumbnail);
    toppingsThumbnail_ = PlistHelper::getDictionary(names.toppingsThumbnail);
}

PlistValue CookiesConfig::getDoughColorDataWithId(int itemId) const { return entryOf(doughColor_, itemId); }
PlistValue CookiesConfig::getDoughThumbColorDataWithId(int itemId) const {
    return entryOf(doughColorThumbnail_, itemId);
}
PlistValue CookiesConfig::getIngredientsDataWithId(int itemId) const { return entryOf(ingredients_, itemId); }
PlistValue CookiesConfig::getShapeDataWithdId(int itemId) const { return entryOf(shape_, itemId); }
PlistValue CookiesConfig::getFrostingDataWithId(int itemId) const { return entryOf(frosting_, itemId); }
PlistValue CookiesConfig::getToppingsDataWithId(const std::string& key) const { return entryOf(toppings_, key); }

// Every call rereads all ten plists before choosing. An unknown scene key answers a null
// PlistValue.
PlistValue CookiesConfig::getDictionaryForScene(const std::string& sceneKey) {
    insertDataFromDictionary();
    if (sceneKey == "ChooseDoughScene") return doughColorThumbnail_;
    if (sceneKey == "ChooseIngredientsScene") return ingredientsThumbnail_;
    if (sceneKey == "ChooseShape") {
        // Logs the shape ids offered, in the keysText form.
        NSLogDebug("%s", keysText(shapeThumbnail_).c_str());
        return shapeThumbnail_;
    }
    if (sceneKey == "ChooseToppings") return toppingsThumbnail_;
    if (sceneKey == "ChooseFrostings") return frostingThumbnail_;
    return PlistValue();
}
