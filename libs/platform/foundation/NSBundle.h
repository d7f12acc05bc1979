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

    // A string of the bundle's "Info.plist" (its version, its identifiers),
    // or "" when the file or the key is missing. Thread-safe (the file is read once).
    std::string infoDictionaryString(const std::string& key) const;

    // The text of `key` in "<table>.strings" of the preferred language's
    // ".lproj" folder, else of "en"; `value` when neither has it, or the key
    // itself when `value` is empty. An empty table name means "Localizable".
    // Thread-safe (tables are read once).
    std::string localizedStringForKey(const std::string& key, const std::string& value = "",
                                      const std::string& table = "Localizable") const;
};
