/*
 * Hands every caller one lazily built Mersenne Twister, restartable from any seed.
 */
#include "shell/GameRandom.h"

GameRandom& GameRandom::shared() {
    static GameRandom stream;
    return stream;
}

void GameRandom::seed(uint32_t value) { engine_.seed(value); }

uint32_t GameRandom::next() { return uint32_t(engine_()); }
