/*
 * Converts polygon listings held in .rtf files into a plist dictionary that maps each capitalised
 * file name to an array of outline dictionaries. generate collects the bundle's .rtf files and
 * passes them to parseVertexList, which reads each one and hands its text to parseListing.
 * parseListing first validates each polygon with countPoints, then extracts the numbers again by
 * stripping the cpv syntax, and stores a polygon only when both passes agree. The result builds up
 * in outlines_ and is written to the output folder only when every file was read and every polygon
 * accepted; messages for the user go through the alert sink.
 */
#include "PlistVertexGenerator.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/TextParts.h"

namespace {

// A number as the listing writes it: optional leading spaces, a decimal
// number, an optional "f".
bool isNumber(const std::string& text) {
    // strtod skips leading whitespace itself; this search only rules out an empty or all-space
    // string.
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    const char* start = text.c_str() + i;
    char* end = nullptr;
    std::strtod(start, &end);
    if (end == start) return false;
    // A single trailing f, as in 1.5f, is allowed; any other trailing text, as in "2x", makes the
    // check fail.
    if (*end == 'f') ++end;
    return *end == '\0';
}

// Checks the points between the braces: "cpv(x, y)" separated by commas, with
// the rich-text line breaks and spaces between them. Answers the number of
// points, or -1 with the reason.
int countPoints(const std::string& inner, std::string& why) {
    // pos is shared by the loop and both lambdas, so each helper leaves the cursor just past what
    // it consumed.
    size_t pos = 0;
    auto skip = [&](const char* chars) {
        while (pos < inner.size() && std::strchr(chars, inner[pos])) ++pos;
    };
    auto numberUntil = [&](char stop, std::string& number) {
        // The first stop character after pos is taken; the check before the call has already
        // ensured the comma lies inside this point's parentheses, so x cannot run into the next
        // point.
        size_t end = inner.find(stop, pos);
        if (end == std::string::npos) return false;
        number = inner.substr(pos, end - pos);
        while (!number.empty() && number.back() == ' ') number.pop_back();
        pos = end + 1;
        return isNumber(number);
    };
    int points = 0;
    bool afterComma = false;
    for (;;) {
        skip(" \t\\\n");
        // The end is reached here only on the first pass, which means an empty listing, or right
        // after a consumed comma; afterComma tells the two apart.
        if (pos >= inner.size()) {
            if (afterComma) {
                why = "a comma after the last point";
                return -1;
            }
            if (points == 0) why = "no points";
            return points == 0 ? -1 : points;
        }
        if (inner.compare(pos, 3, "cpv") != 0) {
            why = "point " + std::to_string(points + 1) + " is not written as cpv(x, y)";
            return -1;
        }
        pos += 3;
        skip(" ");
        std::string x, y;
        if (pos >= inner.size() || inner[pos] != '(') {
            why = "point " + std::to_string(points + 1) + " is not written as cpv(x, y)";
            return -1;
        }
        ++pos;
        size_t close = inner.find(')', pos);
        size_t comma = inner.find(',', pos);
        // Requiring the comma before the closing parenthesis rejects cpv(1) followed by another
        // point, whose comma would otherwise be read as this point's separator.
        if (close == std::string::npos || comma == std::string::npos || comma > close) {
            why = "point " + std::to_string(points + 1) + " does not have two numbers";
            return -1;
        }
        if (!numberUntil(',', x) || !numberUntil(')', y)) {
            why = "point " + std::to_string(points + 1) + " does not have two numbers";
            return -1;
        }
        // For "cpv(1, 2), cpv(3f, 4)" the count reaches 2 and the end check below returns it.
        ++points;
        skip(" \t\\\n");
        if (pos >= inner.size()) return points;
        if (inner[pos] != ',') {
            why = "text other than a comma after point " + std::to_string(points);
            return -1;
        }
        ++pos;
        afterComma = true;
    }
}

}  // namespace

void PlistVertexGenerator::consoleAlert(const std::string& title, const std::string& message) {
    std::printf("[%s]\n%s\n", title.c_str(), message.c_str());
    // Flushing makes the alert appear at once even when stdout is buffered.
    std::fflush(stdout);
}

std::string PlistVertexGenerator::outputFolder() { return ns::documentsPath() + "/" + kOutputFolder; }

std::string PlistVertexGenerator::capitalizedString(const std::string& text) {
    std::string out = text;
    bool wordStart = true;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            wordStart = true;
            continue;
        }
        // Only ASCII letters change case; other bytes pass unchanged but still end the word start,
        // so "star shape" becomes "Star Shape" and "HEART" becomes "Heart".
        if (u < 0x80) c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = false;
    }
    return out;
}

bool PlistVertexGenerator::parseListing(const std::string& text, PlistValue& outlines,
                                        std::vector<std::string>& problems) {
    outlines = PlistValue(PlistValue::Array{});
    // blocks[0] is the text before the first marker and is skipped; each later block is one
    // polygon, and only its first {...} is read.
    std::vector<std::string> blocks = TextParts::split(text, "CGPoint verts");
    bool ok = true;
    for (size_t i = 1; i < blocks.size(); ++i) {
        const std::string& block = blocks[i];
        std::string label = "polygon " + std::to_string(i);
        size_t open = block.find('{');
        size_t close = open == std::string::npos ? std::string::npos : block.find('}', open + 1);
        if (open == std::string::npos || close == std::string::npos) {
            problems.push_back(label + ": no {...} around its points");
            ok = false;
            continue;
        }
        std::string inner = block.substr(open + 1, close - open - 1);
        std::string why;
        int points = countPoints(inner, why);
        if (points < 0) {
            problems.push_back(label + ": " + why);
            ok = false;
            continue;
        }

        // In the second pass the numbers are extracted by deleting the syntax. "cpv" is removed
        // only after a backslash, a newline and four spaces; any other cpv stays in its piece,
        // fails isNumber and rejects the polygon.
        std::string numbers = TextParts::replaceAll(inner, "\\\n    cpv", "");
        // Every f is deleted, not only number suffixes; the validation pass has already confirmed
        // that the text holds only cpv(x, y) entries.
        for (const char* what : {"f", "(", ")", "\\", "\n"}) numbers = TextParts::replaceAll(numbers, what, "");
        std::vector<std::string> pieces = TextParts::split(numbers, ",");
        // Both passes must agree: two numeric pieces per counted point, so 2 points need exactly 4
        // pieces.
        bool numeric = pieces.size() == size_t(points) * 2;
        for (const std::string& piece : pieces) numeric = numeric && isNumber(piece);
        if (!numeric) {
            problems.push_back(label + ": text between the points that is not part of cpv(x, y)");
            ok = false;
            continue;
        }

        PlistValue pointList(PlistValue::Array{});
        // Pieces are paired in order as [x, y] and kept as text, not converted to numbers.
        for (size_t p = 0; p + 1 < pieces.size(); p += 2)
            pointList.append(PlistValue(PlistValue::Array{pieces[p], pieces[p + 1]}));
        PlistValue outline(PlistValue::Dict{});
        outline.set("vertexNum", ns::format("%d", points));
        outline.set("points", std::move(pointList));
        outlines.append(std::move(outline));
    }
    return ok;
}

bool PlistVertexGenerator::generate() {
    std::vector<std::string> paths;
    std::string bundle = ns::bundlePath();
    for (const std::string& name : NSFileManager::defaultManager().contentsOfDirectoryAtPath(bundle)) {
        bool isDirectory = false;
        // The length test excludes a name that is only ".rtf", and directories whose names end in
        // .rtf are skipped.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0 &&
            NSFileManager::defaultManager().fileExistsAtPath(bundle + "/" + name, &isDirectory) && !isDirectory)
            paths.push_back(bundle + "/" + name);
    }
    if (paths.empty()) {
        alert_("No Files Found",
               "Put your rtf files in the \n_RTF FILES_HERE folder inside xcode to create a vertex plist.");
        return false;
    }
    return parseVertexList(paths);
}

bool PlistVertexGenerator::parseVertexList(const std::vector<std::string>& paths) {
    outlines_ = PlistValue(PlistValue::Dict{});
    bool ok = true;
    for (const std::string& path : paths) {
        // For a path with no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path
        // becomes the file name.
        std::string file = path.substr(path.rfind('/') + 1);
        // The name ends at the first ".rtf", so "a.rtf.rtf" gives "a".
        std::string name = file.substr(0, file.find(".rtf"));
        std::vector<uint8_t> bytes;
        if (!ns::readFile(path, bytes)) {
            NSLog("outlinegen: %s cannot be read", file.c_str());
            ok = false;
            continue;
        }
        PlistValue shapeOutlines;
        std::vector<std::string> problems;
        if (!parseListing(std::string(bytes.begin(), bytes.end()), shapeOutlines, problems)) {
            for (const std::string& problem : problems)
                NSLog("outlinegen: %s: %s rejected", file.c_str(), problem.c_str());
            ok = false;
        }
        // A listing with no markers is only logged; it does not fail the run and still gets an
        // empty entry.
        if (shapeOutlines.count() == 0 && problems.empty())
            NSLog("outlinegen: %s has no \"CGPoint verts\" polygon", file.c_str());
        // A listing with rejected polygons still stores its accepted ones, so outlines() shows the
        // partial result even though nothing is written.
        outlines_.set(capitalizedString(name), std::move(shapeOutlines));
    }

    std::string folder = outputFolder();
    // Writing is all or nothing: a single unreadable or malformed listing prevents the file from
    // being written.
    if (!ok) {
        alert_("Plist Not Created", "Some listings are malformed (see the messages above); nothing was written.");
        return false;
    }
    std::string error;
    std::string target = folder + "/" + kOutputName;
    if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true, &error)) {
        NSLog("outlinegen: cannot create %s: %s", folder.c_str(), error.c_str());
        return false;
    }
    if (!outlines_.writeFile(target)) {
        NSLog("outlinegen: cannot write %s", target.c_str());
        return false;
    }
    NSLog("dataPath:%s", folder.c_str());
    alert_("Plist Path Created", "GET YOUR PLIST HERE:\n" + target);
    return true;
}
