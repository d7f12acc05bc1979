#pragma once
// The cross-promotion manager's state between launches, kept as a property
// list in the documents folder ("<display name>_featAppSavedFile.sav").
//
// Dates are wall-clock seconds since 1970. A file that cannot be read is
// deleted and a new state takes its place.
#include <cstdint>
#include <string>

#include "foundation/NSObject.h"

class vnFeatSavedFile : public NSObject {
public:
    static constexpr const char* kDisplayName = "Zuli's Cookies 2";

    // The stored state, or a new one (autoreleased).
    static vnFeatSavedFile* load();
    // Where load() and save() read and write.
    static std::string filePath();

    vnFeatSavedFile() = default;
    // Written synchronously; false when the file could not be written.
    bool save() const;

    bool isFullApp = true;
    bool isNewUser = true;
    bool isFirstLaunch = true;
    bool isPromoDay = false;
    bool popOnBoard = false;
    bool firstPriceCheck = false;
    double lastFired = 0;  // wall-clock seconds
    std::string appPriceStatus = " ";

protected:
    ~vnFeatSavedFile() override = default;
};
