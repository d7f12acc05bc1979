#include "scenes/CreditScene.h"

