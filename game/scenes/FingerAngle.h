#pragma once
// The turn that points a node's top at a finger, shared by the scenes that
// let the player turn something by dragging around it (the mixing bowl's
// dough, the oven dial, the toppings).
#include "foundation/CGGeometry.h"

// Degrees, clockwise: 0 with the finger straight above the node, -90 to its
// left, -180 below it, -270 to its right; the result lies in [-270, 90).
// Both points in GL coordinates. The differences are taken in single
// precision, the arc tangent and the conversion to degrees in double, and the
// result is narrowed back: the dial's step bounds depend on exactly this.
float fingerAngle(CGPoint node, CGPoint finger);
