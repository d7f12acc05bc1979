#pragma once
// Engine-wide constants and the content scale factor.
#include <cstdint>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NSObject.h"
#include "foundation/Selector.h"

// Pixels per point: 1 at start, 2 once the director turns on double resolution.
extern float ccContentScaleFactor;
#define CC_CONTENT_SCALE_FACTOR() ccContentScaleFactor

#define CC_RECT_PIXELS_TO_POINTS(r) CGRectMake((r).origin.x / ccContentScaleFactor, (r).origin.y / ccContentScaleFactor, (r).size.width / ccContentScaleFactor, (r).size.height / ccContentScaleFactor)
#define CC_RECT_POINTS_TO_PIXELS(r) CGRectMake((r).origin.x * ccContentScaleFactor, (r).origin.y * ccContentScaleFactor, (r).size.width * ccContentScaleFactor, (r).size.height * ccContentScaleFactor)
#define CC_POINT_PIXELS_TO_POINTS(p) CGPointMake((p).x / ccContentScaleFactor, (p).y / ccContentScaleFactor)
#define CC_POINT_POINTS_TO_PIXELS(p) CGPointMake((p).x * ccContentScaleFactor, (p).y * ccContentScaleFactor)
#define CC_SIZE_PIXELS_TO_POINTS(s) CGSizeMake((s).width / ccContentScaleFactor, (s).height / ccContentScaleFactor)
#define CC_SIZE_POINTS_TO_PIXELS(s) CGSizeMake((s).width * ccContentScaleFactor, (s).height * ccContentScaleFactor)

// Pi as the actions compute their angles, in single precision.
inline constexpr float kPi = 3.1415927f;
#define CC_DEGREES_TO_RADIANS(a) ((a) * 0.01745329252f)
#define CC_RADIANS_TO_DEGREES(a) ((a) * 57.29577951f)

// The tag of nodes and actions that have none.
inline constexpr int kCCTagNone = -1;
// The repeat count of a timer that repeats until unscheduled.
inline constexpr uint32_t kCCTimerRepeatForever = 0xFFFFFFFEu;
inline constexpr uint32_t NSNotFound = 0x7FFFFFFFu;
