/*
 * Builds strings printf-style. A first vsnprintf on a copy of the arguments measures the length,
 * then a second one formats into a string of exactly that size.
 */
#include "foundation/Format.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace ns {
std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // An empty result and an encoding error (a negative count) both give an empty string.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte lets vsnprintf write its terminator into the string's own trailing null slot.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    return s;
}

std::string hexAddress(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(p));
    return buf;
}
}  // namespace ns
