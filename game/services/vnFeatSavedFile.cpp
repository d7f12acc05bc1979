/*
 * Loads and stores the cross-promotion state as a property-list dictionary at a fixed path in the
 * documents folder. load always returns an autoreleased object. With no file it holds the
 * defaults, with lastFired set to now. A file that is not a dictionary is deleted and gives the
 * same result. Otherwise each stored key overrides its default. save writes all eight fields in
 * one go.
 */
#include "services/vnFeatSavedFile.h"

#include <ctime>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"

std::string vnFeatSavedFile::filePath() {
    return ns::documentsPath() + "/" + kDisplayName + "_featAppSavedFile.sav";
}

vnFeatSavedFile* vnFeatSavedFile::load() {
    auto* file = new vnFeatSavedFile();
    file->autorelease();
    // Now, in wall-clock seconds; kept when the file holds no usable lastFired.
    file->lastFired = double(std::time(nullptr));
    const std::string path = filePath();
    if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return file;

    PlistValue stored = PlistValue::readFile(path);
    if (!stored.isDict()) {
        NSLog("vnFeatSavedFile: %s is unreadable, starting afresh", path.c_str());
        NSFileManager::defaultManager().removeItemAtPath(path);
        return file;
    }
    // Each accessor gets the current value as its fallback, so a missing or mistyped key keeps the
    // default instead of failing the load.
    file->isFullApp = stored["isFullApp"].asBool(file->isFullApp);
    file->isNewUser = stored["isNewUser"].asBool(file->isNewUser);
    file->isFirstLaunch = stored["isFirstLaunch"].asBool(file->isFirstLaunch);
    file->isPromoDay = stored["isPromoDay"].asBool(file->isPromoDay);
    file->popOnBoard = stored["popOnBoard"].asBool(file->popOnBoard);
    file->firstPriceCheck = stored["firstPriceCheck"].asBool(file->firstPriceCheck);
    file->lastFired = stored["lastFired"].asDouble(file->lastFired);
    file->appPriceStatus = stored["appPriceStatus"].asString(file->appPriceStatus);
    return file;
}

bool vnFeatSavedFile::save() const {
    PlistValue::Dict d{
        {"isFullApp", PlistValue(isFullApp)},
        {"isNewUser", PlistValue(isNewUser)},
        {"isFirstLaunch", PlistValue(isFirstLaunch)},
        {"isPromoDay", PlistValue(isPromoDay)},
        {"popOnBoard", PlistValue(popOnBoard)},
        {"firstPriceCheck", PlistValue(firstPriceCheck)},
        {"lastFired", PlistValue(lastFired)},
        {"appPriceStatus", PlistValue(appPriceStatus)},
    };
    if (PlistValue(std::move(d)).writeFile(filePath())) return true;
    NSLog("vnFeatSavedFile: cannot write %s", filePath().c_str());
    return false;
}
