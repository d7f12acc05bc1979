/*
 * Two console tools over picture files. generatePlistForResourceType lists the bundle's files of
 * each type and removes the suffix to find base names. It fills catalogue_ with base →
 * hires/lowres file names and builds report_, a tab-separated size table with per-type subtotals
 * and a grand total. It then writes the table and the catalogue to Documents/xcelGenerator and the
 * catalogue to Documents/plistGenerator. createNewPlistFromPath loads a catalogue from the bundle
 * and points each entry's hires/lowres at files present in a folder. It writes the result into
 * that folder as AAAAA.plist. Both rebuild the shared catalogue_, and notices go through alert_.
 */
#include "vnAssetPlistGenerator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"

namespace {

// A short, readable rendering of a value for the log.
std::string describe(const PlistValue& v) {
    // Arrays appear in parentheses, dictionaries as "{ key = value; }" and strings in quotes;
    // every other type uses its string form.
    switch (v.type()) {
    case PlistValue::Type::Array: {
        std::string out = "(";
        for (size_t i = 0; i < v.count(); ++i) out += (i ? ", " : "") + describe(v[i]);
        return out + ")";
    }
    case PlistValue::Type::Dict: {
        std::string out = "{";
        for (const auto& [key, value] : v.asDict()) out += " " + key + " = " + describe(value) + ";";
        return out + " }";
    }
    case PlistValue::Type::String:
        return "\"" + v.asString() + "\"";
    default:
        return v.asString();
    }
}

std::string describe(const std::vector<std::string>& items) {
    PlistValue list(PlistValue::Array{});
    for (const std::string& item : items) list.append(item);
    return describe(list);
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string removeAll(std::string text, const std::string& what) {
    if (what.empty()) return text;
    // Removes each occurrence from left to right, resuming at the same position; an empty `what`
    // returns early so the loop cannot run forever.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

// Full paths of the folder's entries whose names end in "." + type (every entry for an empty type), sorted.
std::vector<std::string> resourcesOfType(const std::string& folder, const std::string& type) {
    std::vector<std::string> paths;
    std::string ending = "." + type;
    for (const std::string& name : NSFileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
        // The name must be strictly longer than the ending, so an entry named just ".png" is not
        // matched.
        if (type.empty() ||
            (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0))
            paths.push_back(folder + "/" + name);
    }
    return paths;
}

// Kilobytes of the bundle file of that name; 0 when there is none.
double sizeInKilobytes(const std::string& name) {
    // An empty name, a missing file or a directory all give 0.
    if (name.empty()) return 0;
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(ns::bundlePath() + "/" + name);
    return attributes && !attributes->isDirectory ? double(attributes->size) / 1024.0 : 0;
}

bool ensureFolder(const std::string& folder) {
    std::string error;
    if (NSFileManager::defaultManager().createDirectoryAtPath(folder, true, &error)) return true;
    NSLog("assetgen: cannot create %s: %s", folder.c_str(), error.c_str());
    return false;
}

bool writeText(const std::string& path, const std::string& text) {
    if (ns::writeFileAtomically(path, text)) return true;
    NSLog("assetgen: cannot write %s", path.c_str());
    return false;
}

bool writePlist(const std::string& path, const PlistValue& plist) {
    if (plist.writeFile(path)) return true;
    NSLog("assetgen: cannot write %s", path.c_str());
    return false;
}

}  // namespace

void vnAssetPlistGenerator::consoleAlert(const std::string& title, const std::string& message) {
    std::printf("[%s]\n%s\n", title.c_str(), message.c_str());
    // Flushing keeps the alert ahead of any output that follows.
    std::fflush(stdout);
}

bool vnAssetPlistGenerator::generatePlistForResourceType(const std::vector<std::string>& types,
                                                         const std::string& suffix, const std::string& fileName) {
    std::vector<std::string> lines{"ALL RESOURCES\tHI-RES(kb)\tLOW-RES(kb)"};
    // catalogue_ is reset once per call, not once per type, so entries from earlier types stay in
    // it while later types are handled.
    catalogue_ = PlistValue(PlistValue::Dict{});
    double grandHigh = 0, grandLow = 0;
    std::string plistFolder = ns::documentsPath() + "/plistGenerator";
    bool ok = true;

    for (const std::string& type : types) {
        std::vector<std::string> resources = resourcesOfType(ns::bundlePath(), type);
        NSLog("resources:%s", describe(resources).c_str());
        // A type with no files gets no section and no subtotal line.
        if (resources.empty()) continue;

        std::string upper = type;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        lines.push_back("\n" + upper);

        std::vector<std::string> names, keys;
        for (const std::string& path : resources) names.push_back(lastComponent(path));
        for (const std::string& name : names) keys.push_back(removeAll(name, suffix));
        NSLog("keyResources:%s", describe(keys).c_str());
        std::vector<std::string> uniqueKeys;
        for (const std::string& key : keys)
            if (!contains(uniqueKeys, key)) uniqueKeys.push_back(key);
        NSLog("keyResources2:%s", describe(uniqueKeys).c_str());

        // The bases of this type, in the order they were found.
        std::vector<std::string> bases;
        for (const std::string& key : uniqueKeys) {
            // Cuts the key at ".type", so "ship.png" gives the base "ship"; a base seen under a
            // later type replaces its earlier entry.
            std::string base = key.substr(0, key.find("." + type));
            PlistValue entry(PlistValue::Dict{});
            if (std::string hires = base + suffix + "." + type; contains(names, hires)) entry.set("hires", hires);
            if (std::string lowres = base + "." + type; contains(names, lowres)) entry.set("lowres", lowres);
            catalogue_.set(base, std::move(entry));
            if (!contains(bases, base)) bases.push_back(base);
        }
        NSLog("resourceDict:%s", describe(catalogue_).c_str());

        // Fills in "" for a missing hires or lowres on every entry so far, including entries from
        // earlier types.
        if (type == "png" || type == "pvr.ccz") {
            for (auto& [base, entry] : catalogue_.mutableDict()) {
                if (!entry.hasKey("hires")) entry.set("hires", "");
                if (!entry.hasKey("lowres")) entry.set("lowres", "");
            }
        }
        NSLog("resourceDict2:%s", describe(catalogue_).c_str());

        // The folder is made and the alert raised once for each non-empty type, although the
        // catalogue is written only after the loop.
        ok = ensureFolder(plistFolder) && ok;
        alert_(fileName + ".plist Created", "GET YOUR plist HERE:\n" + plistFolder + "/" + fileName + ".plist");
        NSLog("dict:%s", describe(catalogue_).c_str());

        // Only this type's entries: earlier types were reported in their own sections.
        double subtotalHigh = 0, subtotalLow = 0;
        for (const std::string& base : bases) {
            const PlistValue& entry = catalogue_[base];
            std::string cells;
            const PlistValue& hires = entry["hires"];
            if (!(hires.isString() && hires.asString().empty())) {
                std::string path = hires.isString() ? hires.asString() : "";
                double high = sizeInKilobytes(path);
                NSLog("PATH:%s", path.c_str());
                NSLog("HIGH:%f", high);
                cells += ns::format("%0.2f", high);
                subtotalHigh += high;
            }
            const PlistValue& lowres = entry["lowres"];
            if (!(lowres.isString() && lowres.asString().empty())) {
                std::string path = lowres.isString() ? lowres.asString() : "";
                double low = sizeInKilobytes(path);
                NSLog("PATH2:%s", path.c_str());
                NSLog("LOW:%f", low);
                cells += "\t" + ns::format("%0.2f", low);
                subtotalLow += low;
            }
            lines.push_back(base + "\t" + cells);
        }
        lines.push_back(ns::format("[SUBTOTAL]\t%0.2f\t%0.2f", subtotalHigh, subtotalLow));
        grandHigh += subtotalHigh;
        grandLow += subtotalLow;
    }
    lines.push_back(ns::format("[*GRAND TOTAL*]\t%0.2f\t%0.2f", grandHigh, grandLow));

    report_.clear();
    // Joins the lines with newlines, without a trailing newline.
    for (size_t i = 0; i < lines.size(); ++i) report_ += (i ? "\n" : "") + lines[i];
    NSLog("final:%s", report_.c_str());

    std::string reportFolder = ns::documentsPath() + "/xcelGenerator";
    // If the report folder cannot be made, nothing is written. Later write failures do not stop
    // the other writes but do make the result false.
    if (!ensureFolder(reportFolder)) return false;
    ok = writeText(reportFolder + "/" + fileName + ".xls", report_) && ok;
    ok = writePlist(reportFolder + "/" + fileName + ".plist", catalogue_) && ok;
    if (ensureFolder(plistFolder)) ok = writePlist(plistFolder + "/" + fileName + ".plist", catalogue_) && ok;
    return ok;
}

bool vnAssetPlistGenerator::createNewPlistFromPath(const std::string& folder, const std::string& plistName) {
    std::vector<std::string> names;
    for (const std::string& path : resourcesOfType(folder, "")) names.push_back(lastComponent(path));
    NSLog("resources:%s", describe(names).c_str());

    PlistValue current;
    // A missing, unreadable or non-dictionary catalogue means starting from an empty dictionary,
    // so the output is empty.
    std::string path = NSBundle::mainBundle().pathForResource(plistName, "plist");
    std::vector<uint8_t> bytes;
    if (!path.empty() && ns::readFile(path, bytes)) current = PlistValue::fromData(bytes);
    if (!current.isDict()) {
        NSLog("assetgen: no readable catalogue \"%s\" in the bundle; starting empty", plistName.c_str());
        current = PlistValue(PlistValue::Dict{});
    }
    NSLog("originalDict:%s", describe(current).c_str());
    catalogue_ = current;

    // The loop walks the loaded copy, so replacing entries in catalogue_ does not disturb it;
    // entries that are not dictionaries are kept unchanged.
    for (const auto& [key, old] : current.asDict()) {
        if (!old.isDict()) continue;
        PlistValue entry = old;
        std::string oldHires = old["hires"].isString() ? old["hires"].asString() : "";
        std::string oldLowres = old["lowres"].isString() ? old["lowres"].asString() : "";
        bool hasDash = contains(names, key + "-hd.png");
        if (hasDash || contains(names, key + "@2x.png")) {
            // The suffix of the file that is actually there.
            std::string hdSuffix = hasDash ? "-hd" : "@2x";
            // An old hires that lacks the present suffix moves to lowres before being replaced.
            // With old hires "ship.png" and "ship-hd.png" present, lowres becomes "ship.png" and
            // hires becomes "ship-hd.png".
            if (!oldHires.empty() && oldHires.find(hdSuffix) == std::string::npos) entry.set("lowres", oldHires);
            entry.set("hires", key + hdSuffix + ".png");
        }
        if (contains(names, key + ".png")) {
            if (!oldLowres.empty() && oldLowres.find("@2x") != std::string::npos) entry.set("hires", oldLowres);
            entry.set("lowres", key + ".png");
        }
        catalogue_.set(key, std::move(entry));
    }
    NSLog("newDict:%s", describe(catalogue_).c_str());
    // Written into the folder that was scanned; the result of the write is the result of the call.
    return writePlist(folder + "/AAAAA.plist", catalogue_);
}
