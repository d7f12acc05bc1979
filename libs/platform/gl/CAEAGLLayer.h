#pragma once
// The GL-backed layer of a view: its size in points, its scale, and the
// drawable properties the context reads when it allocates colour storage.
#include <string>

#include "foundation/CGGeometry.h"

inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

class CAEAGLLayer {
public:
    CGRect bounds;
    float contentsScale = 1.0f;
    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGB565;
    // Pixel size of the drawable.
    int pixelWidth() const { return static_cast<int>(bounds.size.width * contentsScale + 0.5f); }
    int pixelHeight() const { return static_cast<int>(bounds.size.height * contentsScale + 0.5f); }
};
