#pragma once
#include <cstdint>

// The smallest power of two >= x (texture sizes); 0 and values above 2^31 give 0.
uint32_t ccRoundUpToPowerOfTwo(uint32_t x);
