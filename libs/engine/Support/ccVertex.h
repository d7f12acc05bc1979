#pragma once
#include <cstdint>

#include "ccTypes.h"

// Turns the polyline points[0 .. offset+count) with a stroke width into the
// vertex pairs of a triangle strip: two vertices and two texture coordinates
// per point, written from point `offset` on (earlier entries are kept), with
// texture v running from 0 at the first point to 1 at the last. Pairs whose
// quad with the previous pair would be twisted are swapped.
void ccBuildLineStripPolygon(const CGPoint* points, float stroke, ccVertex2F* vertices, ccTex2F* texCoords,
                             uint32_t offset, uint32_t count);
