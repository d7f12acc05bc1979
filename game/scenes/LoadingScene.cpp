#include "scenes/LoadingScene.h"

