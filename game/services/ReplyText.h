#pragma once
// Splitting of the platform server's plain-text replies: lines at "\n",
// fields at ";;;", name and value at "=". Empty pieces are kept, so "a=" is
// {"a", ""} and a text ending in the separator has an empty last piece.
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> replyComponents(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator, start); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.emplace_back(text.substr(start));
    return parts;
}
