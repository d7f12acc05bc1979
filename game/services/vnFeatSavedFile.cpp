#include "services/vnFeatSavedFile.h"

#include "services/ServiceCallLog.h"

vnFeatSavedFile* vnFeatSavedFile::load() {
    auto* file = new vnFeatSavedFile();
    if (!file->init()) {
        file->release();
        return nullptr;
    }
    return ns_autorelease(file);
}

void vnFeatSavedFile::save() { ServiceCallLog::shared().record("vnFeatSavedFile save"); }
