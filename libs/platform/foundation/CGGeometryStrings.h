#pragma once
// Points written as text and read back, in the "{x, y}" form the cookie's
// records store.
#include <string>

#include "foundation/CGGeometry.h"

// "{x, y}", each coordinate with up to six significant digits ("{160, 240}", "{12.5, -3}").
std::string NSStringFromCGPoint(CGPoint point);
// The point of a "{x, y}" text; (0, 0) for text of another form.
CGPoint CGPointFromString(const std::string& text);
