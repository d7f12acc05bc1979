#pragma once
// The engine's random streams. Grid effects and particle systems each draw
// from a stream of their own, so a seeded shuffle never changes what the
// particles do, and tests can fix either stream with `seed`.
#include <cstdint>
#include <random>

class CCRandomStream {
public:
    explicit CCRandomStream(uint32_t seed = 1) : engine_(seed) {}
    void seed(uint32_t value) { engine_.seed(value); }
    // 31-bit values in [0, 2^31 - 1], as the C library's rand() and random() give.
    int32_t next() { return int32_t(engine_() >> 1); }

private:
    std::mt19937 engine_;
};

// The grid effects' stream (shaky, shattered, shuffled and turned-off tiles).
CCRandomStream& ccGridRandom();
// The particle systems' stream.
CCRandomStream& ccParticleRandom();
