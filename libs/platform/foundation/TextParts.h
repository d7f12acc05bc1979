#pragma once
// Splitting and replacing inside plain text: the tables and replies the game reads, the tools' inputs.
#include <string>
#include <vector>

namespace TextParts {
// Every part between separators, empty ones included: "a,,b" gives "a", "", "b"; "" gives one "".
std::vector<std::string> split(const std::string& text, char separator);
std::vector<std::string> split(const std::string& text, const std::string& separator);
// Each occurrence of a non-empty `from`, left to right; the replacement is not searched again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);
}  // namespace TextParts
