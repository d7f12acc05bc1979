#pragma once
// Developer tool: a "hires"/"lowres" catalogue of the bundle's resources by
// type, keyed by base name, with a tab-separated size report; and the refresh
// of such a catalogue from what a folder holds. Its high-resolution suffix is
// its own ("@2x", "-hd"), not the game catalogue's "@hd".
#include <functional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"

class vnAssetPlistGenerator {
public:
    // What the generator would show as an alert (title, message).
    using AlertSink = std::function<void(const std::string& title, const std::string& message)>;
    // Prints the alert on standard output.
    static void consoleAlert(const std::string& title, const std::string& message);

    explicit vnAssetPlistGenerator(AlertSink alert = consoleAlert) : alert_(std::move(alert)) {}

    // The usual run: "png", "jpg" and "plist" with the suffix "@2x", named "resources".
    bool generate() { return generatePlistForResourceType({"png", "jpg", "plist"}, "@2x", "resources"); }

    // Catalogue and size report of the bundle's files of those types. Writes
    // Documents/xcelGenerator/<name>.xls and <name>.plist, and the catalogue
    // also to Documents/plistGenerator/<name>.plist where the alert points.
    // Answers whether every file was written.
    bool generatePlistForResourceType(const std::vector<std::string>& types, const std::string& suffix,
                                      const std::string& fileName);

    // Refreshes the bundle catalogue `plistName` from the pictures in `folder`
    // and writes the result to <folder>/AAAAA.plist.
    bool createNewPlistFromPath(const std::string& folder, const std::string& plistName);

    // Results of the last run.
    const PlistValue& catalogue() const { return catalogue_; }
    const std::string& report() const { return report_; }

private:
    AlertSink alert_;
    PlistValue catalogue_;
    std::string report_;
};
