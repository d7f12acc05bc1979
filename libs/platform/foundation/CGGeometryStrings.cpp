/*
 * Writes points as "{x, y}" text and parses that form back, allowing spaces before the comma and
 * the closing brace.
 */
#include "foundation/CGGeometryStrings.h"

#include <cfloat>
#include <cstdlib>

#include "foundation/Format.h"

std::string NSStringFromCGPoint(CGPoint point) {
    // Uses %g with FLT_DIG significant digits, so 160.0 prints as 160 with no trailing zeros.
    return ns::format("{%.*g, %.*g}", FLT_DIG, double(point.x), FLT_DIG, double(point.y));
}

CGPoint CGPointFromString(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    // Any mismatch answers the zero point, so "{0, 0}" and malformed text read alike. Text after
    // the closing brace is not checked.
    if (*p++ != '{') return CGPointZero;
    char* end = nullptr;
    double x = std::strtod(p, &end);
    if (end == p) return CGPointZero;
    p = end;
    while (*p == ' ') ++p;
    if (*p++ != ',') return CGPointZero;
    double y = std::strtod(p, &end);
    if (end == p) return CGPointZero;
    p = end;
    while (*p == ' ') ++p;
    if (*p != '}') return CGPointZero;
    return CGPointMake(float(x), float(y));
}
