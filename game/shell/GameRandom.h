#pragma once
// The game's one stream of random numbers (drop rotations, positions, ...):
// a seeded generator, so that a test or a replayed play-through sees the same
// numbers every run. Main thread only.
#include <cstdint>
#include <random>

class GameRandom {
public:
    static constexpr uint32_t kDefaultSeed = 20121214u;

    // The shared stream, seeded with kDefaultSeed until seeded again.
    static GameRandom& shared();

    // Starts the stream over from the seed.
    void seed(uint32_t value);
    // 32 random bits, each value equally likely.
    uint32_t next();

private:
    GameRandom() { seed(kDefaultSeed); }
    std::mt19937 engine_;
};
