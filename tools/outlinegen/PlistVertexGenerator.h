#pragma once
// Turns the cookie-shape polygon listings (".rtf" files at the top of the
// bundle folder, one per shape) into the outline list the topping and eating
// scenes read: shape name (capitalised file name) -> one dictionary per
// polygon with "vertexNum" and "points" ([x, y] as decimal strings). The list
// is written to Documents/_VERTEX/PACKAGENAME_vertex.plist.
//
// A listing that cannot be read or a polygon outside the listing form is
// reported by name and nothing is written: a broken outline never ships.
#include <functional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"

class PlistVertexGenerator {
public:
    // What the generator would show as an alert (title, message).
    using AlertSink = std::function<void(const std::string& title, const std::string& message)>;
    // Prints the alert on standard output.
    static void consoleAlert(const std::string& title, const std::string& message);

    explicit PlistVertexGenerator(AlertSink alert = consoleAlert) : alert_(std::move(alert)) {}

    // Lists the bundle's ".rtf" files and converts them; with none, alerts
    // "No Files Found". Answers whether an outline list was written.
    bool generate();
    // Reads the listings (paths of ".rtf" files) and writes the outline list.
    bool parseVertexList(const std::vector<std::string>& paths);

    // The outline dictionaries of one listing's text, in listing order. False
    // when a polygon is malformed; each problem is described in `problems`.
    static bool parseListing(const std::string& text, PlistValue& outlines, std::vector<std::string>& problems);
    // The first letter of each space-separated word upper case, the rest lower case.
    static std::string capitalizedString(const std::string& text);

    static constexpr const char* kOutputFolder = "_VERTEX";
    static constexpr const char* kOutputName = "PACKAGENAME_vertex.plist";
    // Documents/_VERTEX
    static std::string outputFolder();

    // The outline list of the last parseVertexList (also when it was not written).
    const PlistValue& outlines() const { return outlines_; }

private:
    AlertSink alert_;
    PlistValue outlines_;
};
