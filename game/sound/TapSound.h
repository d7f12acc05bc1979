#pragma once
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"

// The sound of a tapped button (none while the game has no sound manager).
inline void tapSound(SceneManager* manager) {
    if (manager && manager->soundManager()) manager->soundManager()->playSFX("tappingEffect");
}
