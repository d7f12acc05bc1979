/*
 * Splits text on a separator and replaces substrings, both scanning left to right with
 * std::string::find.
 */
#include "foundation/TextParts.h"

std::vector<std::string> TextParts::split(const std::string& text, char separator) {
    return split(text, std::string(1, separator));
}

std::vector<std::string> TextParts::split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    if (separator.empty()) return {text};
    size_t start = 0;
    // Splitting "a--b" on "--" finds a match at 1, pushes "a" and moves start to 3. No match
    // follows, so the tail "b" becomes the last part.
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string TextParts::replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search resumes after the inserted text: "aa" with "a" replaced by "aa" gives "aaaa" and
    // stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
