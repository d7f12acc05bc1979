#pragma once
#include <string>

class CDUtilities {
public:
    // A non-empty path beginning with "/" is used unchanged; otherwise the last
    // component is looked up as a file of that name in the bundle folder made of
    // the components before it. A name the bundle lacks comes back as passed.
    static std::string fullPathFromRelativePath(const std::string& relPath);
};
