#pragma once
// Arithmetic on counters read from the user defaults. A damaged or hand-edited
// preferences file can hold any 64-bit value, so sums stop at the ends of the
// range (as NSUserDefaults::incrementIntegerForKey does) instead of wrapping.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

inline int64_t counterSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

// A stored counter kept in an int field: the nearest value that fits.
inline int counterAsInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// A count sent as text (a server's reply): read as atoi would, but a number
// past the int range gives its nearest end instead of undefined behaviour.
inline int counterFromText(const std::string& text) {
    return counterAsInt(std::strtoll(text.c_str(), nullptr, 10));
}
