#pragma once
// The cross-promotion's state file.
// Stand-in: saving is recorded in the ServiceCallLog and writes nothing.
#include "foundation/NSObject.h"

class vnFeatSavedFile : public NSObject {
public:
    // Autoreleased: the stored state, or a new one.
    static vnFeatSavedFile* load();

    vnFeatSavedFile() = default;
    bool init() { return true; }

    void save();

protected:
    ~vnFeatSavedFile() override = default;
};
