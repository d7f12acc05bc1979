#pragma once
// Case folding of the ASCII letters only, as URL schemes, hosts and header
// names compare: bytes past 127 (UTF-8) are left as they are.
#include <string>

namespace AsciiCase {
std::string lower(std::string text);
bool equalIgnoringCase(const std::string& a, const std::string& b);
}  // namespace AsciiCase
