#include "scenes/TwitterIOS5Scene.h"

