#include "Support/CCRandom.h"

// Both streams start from seed 1 and are created on first use.
CCRandomStream& ccGridRandom() {
    static CCRandomStream stream(1);
    return stream;
}

CCRandomStream& ccParticleRandom() {
    static CCRandomStream stream(1);
    return stream;
}
