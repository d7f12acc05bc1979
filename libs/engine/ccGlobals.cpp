/*
 * Holds the one definition of the content scale factor, starting at 1.
 */
#include "ccMacros.h"

float ccContentScaleFactor = 1.0f;
