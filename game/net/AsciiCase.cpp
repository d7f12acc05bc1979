/*
 * Folds and compares text by lowering only the bytes 'A' to 'Z', leaving every other byte as it
 * is.
 */
#include "net/AsciiCase.h"

namespace {
char asciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

std::string AsciiCase::lower(std::string text) {
    for (char& c : text) c = asciiLowerChar(c);
    return text;
}

bool AsciiCase::equalIgnoringCase(const std::string& a, const std::string& b) {
    // Unequal lengths never match, which also keeps the loop within both strings.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLowerChar(a[i]) != asciiLowerChar(b[i])) return false;
    return true;
}
