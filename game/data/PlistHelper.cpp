/*
 * Reads named property lists from the application bundle into PlistValue and writes values under
 * the caches folder's Plist folder. Each failed read is logged with the path tried and a reason.
 */
#include "data/PlistHelper.h"

#include <vector>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"

PlistValue PlistHelper::read(const std::string& name) {
    std::string path = NSBundle::mainBundle().pathForResource(name, "plist");
    std::string error;
    PlistValue value;
    // With no resource found, the logged path is the one the file would have had, so the message
    // still names a file.
    if (path.empty()) {
        path = NSBundle::mainBundle().bundlePath() + "/" + name + ".plist";
        error = "no such file";
    } else {
        std::vector<uint8_t> bytes;
        if (!ns::readFile(path, bytes))
            error = "cannot read the file";
        else
            value = PlistValue::fromData(bytes, &error);
        // A parse that fails without a message still gets a reason for the log.
        if (value.isNull() && error.empty()) error = "not a property list";
    }
    if (value.isNull()) NSLog("Error reading plist from file '%s', error = '%s'", path.c_str(), error.c_str());
    return value;
}

PlistValue PlistHelper::getDictionary(const std::string& name) { return read(name); }

PlistValue PlistHelper::getArray(const std::string& name) { return read(name); }

std::string PlistHelper::writePath(const std::string& fileName) {
    // For "Shop" this gives <caches>/Plist/Shop.plist.
    return ns::cachesPath() + "/Plist" + ns::format("/%s.plist", fileName.c_str());
}

bool PlistHelper::write(const PlistValue& object, const std::string& fileName) {
    // The asset manager makes the folder at start-up; tools may run without it.
    NSFileManager::defaultManager().createDirectoryAtPath(ns::cachesPath() + "/Plist", true);
    return object.writeFile(writePath(fileName));
}
