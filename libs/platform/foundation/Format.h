#pragma once
// printf-style formatting into std::string, the way log lines and descriptions are built.
#include <cstdarg>
#include <string>

namespace ns {
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);
// An address as upper-case hexadecimal of at least 8 digits ("%08X" of the pointer).
std::string hexAddress(const void* p);
// Plain strings pass through format() unchanged.
inline const std::string& format(const std::string& s) { return s; }
}  // namespace ns
