#pragma once
// Reads the bundle's property lists by name and writes property lists into the
// caches folder's "Plist" folder (developer tools and download lists only).
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class PlistHelper : public NSObject {
public:
    // The bundle resource "<name>.plist" parsed as it stands (dictionary or
    // array). A missing or unparsable file is logged and answers a null value.
    static PlistValue read(const std::string& name);
    // Both answer read() unchanged; the caller checks what it got.
    static PlistValue getDictionary(const std::string& name);
    static PlistValue getArray(const std::string& name);

    // Writes `object` atomically to <caches>/Plist/<name>.plist; read() never
    // looks there. Answers whether the file was written.
    static bool write(const PlistValue& object, const std::string& fileName);
    // <caches>/Plist/<name>.plist
    static std::string writePath(const std::string& fileName);

private:
    PlistHelper() = default;
};
