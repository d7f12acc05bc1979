#pragma once
// The application bundle: a folder of read-only resources (see AppPaths.h).
#include <string>

class NSBundle {
public:
    static NSBundle& mainBundle();

    std::string bundlePath() const;
    // The full path of a resource, or "" when the bundle has no such file.
    // `type` is the extension without a dot ("" when the name carries it);
    // `directory` is a folder inside the bundle ("" for the top).
    std::string pathForResource(const std::string& name, const std::string& type,
                                const std::string& directory = "") const;
};
