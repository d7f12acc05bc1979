#include "scenes/EmailScene.h"

