#pragma once
#include "CCTexture2D.h"

// The GL name a texture binds, 0 for none.
inline GLuint nameOf(const CCTexture2D* texture) { return texture ? texture->name() : 0; }
