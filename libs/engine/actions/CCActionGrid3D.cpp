/*
 * Deforms the vertices of a grid action's mesh to animate effects: waves, flips of a single quad,
 * a lens bulge, ripples, random shaking, liquid sway, a twirl and a page curl. Each class is built
 * through cc_make or cc_makeOwned, whose lambda runs the matching init. That init calls the grid
 * base's initWithSize first and then stores the effect's parameters, and copyWithZone repeats the
 * init with the stored values. An update(t) that does work reads originalVertex for each cell it
 * touches, works out a new position and writes it with setVertex, mostly visiting the grid through
 * eachVertex.
 */
#include "actions/CCActionGrid3D.h"

#include <algorithm>
#include <cmath>

#include "Support/CCRandom.h"
#include "ccMacros.h"
#include "foundation/Assert.h"

namespace {

// The phase of the periodic effects.
float phase(float t, int waves) { return t * kPi * float(waves) * 2; }

// Euclidean distance of (x, y) from the origin, used for the radial distances of the lens, ripple
// and twirl.
float lengthOf(float x, float y) { return sqrtf(x * x + y * y); }

// A random whole offset within -range..range-1 from the grid stream.
float shake(int range) { return float(ccGridRandom().next() % (range * 2) - range); }

// Every vertex in the common order: column by column, each column bottom up, bounds included.
template <class F>
void eachVertex(ccGridSize size, F&& f) {
    // Visits (x + 1) x (y + 1) points because a grid of x by y cells has one more vertex than
    // cells along each side: a 2 x 3 grid gives 12 calls, with i running 0..2 and j running 0..3.
    for (int i = 0; i < size.x + 1; ++i)
        for (int j = 0; j < size.y + 1; ++j) f(ccg(i, j));
}
}  // namespace

// --- CCWaves3D -----------------------------------------------------------------------

CCWaves3D* CCWaves3D::actionWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration) {
    // The lambda runs the init on the new object and hands its bool result back to cc_make.
    return cc_make<CCWaves3D>([&](CCWaves3D* a) { return a->initWithWaves(waves, amplitude, gridSize, duration); });
}

bool CCWaves3D::initWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration) {
    // The grid base must be set up first; if it fails, no parameter is stored and false reaches
    // the factory.
    if (!initWithSize(gridSize, duration)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    // Starts at full strength; amplitudeRate_ scales the height applied in update.
    amplitudeRate_ = 1.0f;
    return true;
}

CCWaves3D* CCWaves3D::copyWithZone() const {
    // Rebuilds from the stored waves, amplitude, grid size and duration, so amplitudeRate_ is
    // reset to 1 by the init rather than copied.
    return cc_makeOwned<CCWaves3D>(
        [&](CCWaves3D* a) { return a->initWithWaves(waves_, amplitude_, gridSize_, duration_); });
}

void CCWaves3D::update(float t) {
    // With 2 waves, t = 0.25 gives phi = 0.25 x pi x 2 x 2 = pi, so the sine completes one full
    // cycle per wave as t runs from 0 to 1.
    const float phi = phase(t, waves_);
    eachVertex(gridSize_, [&](ccGridSize p) {
        ccVertex3F v = originalVertex(p);
        // Adding (x + y) x 0.01 makes the height vary along the diagonal: a vertex at (100, 50)
        // runs 1.5 radians ahead of one at the origin. Only z changes.
        v.z += sinf(phi + (v.x + v.y) * 0.01f) * amplitude_ * amplitudeRate_;
        setVertex(p, v);
    });
}

// --- CCFlipX3D and CCFlipY3D ---------------------------------------------------------

CCFlipX3D* CCFlipX3D::actionWithDuration(float duration) {
    return cc_make<CCFlipX3D>([&](CCFlipX3D* a) { return a->initWithDuration(duration); });
}

CCFlipX3D* CCFlipX3D::actionWithSize(ccGridSize gridSize, float duration) {
    return cc_make<CCFlipX3D>([&](CCFlipX3D* a) { return a->initWithSize(gridSize, duration); });
}

// A flip works on one quad, so the duration-only form fixes the grid at 1 x 1.
bool CCFlipX3D::initWithDuration(float duration) { return initWithSize(ccg(1, 1), duration); }

bool CCFlipX3D::initWithSize(ccGridSize gridSize, float duration) {
    // Refusing any other size, even with assertions off, keeps update's fixed corner indices 0 and
    // 1 inside the mesh.
    bool single = gridSize.x == 1 && gridSize.y == 1;
    NSAssert(single, "Grid size must be (1,1)");
    if (!single) return false;
    // Qualified so the base runs; an unqualified initWithSize would call this override again.
    return CCGrid3DAction::initWithSize(gridSize, duration);
}

CCFlipX3D* CCFlipX3D::copyWithZone() const {
    return cc_makeOwned<CCFlipX3D>([&](CCFlipX3D* a) { return a->initWithSize(gridSize_, duration_); });
}

void CCFlipX3D::update(float t) {
    // mz = sin(pi t) rises from 0 to 1 at t = 0.5 and falls back, lifting the quad mid-flip. mx =
    // cos(pi t / 2) falls steadily from 1 to 0 and drives the fold.
    float angle = kPi * t;
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float mx = cosf(angle);

    // Compares the x of the top-right and bottom-left corners to tell which side of the quad now
    // lies to the right; x takes the larger value.
    const float x0 = originalVertex(ccg(1, 1)).x;
    const float x1 = originalVertex(ccg(0, 0)).x;
    ccGridSize a, b, c, d;
    float x;
    if (x0 > x1) {
        a = ccg(0, 0), b = ccg(0, 1), c = ccg(1, 0), d = ccg(1, 1);
        x = x0;
    } else {
        // A mesh left mirrored by an earlier flip.
        a = ccg(1, 0), b = ccg(1, 1), c = ccg(0, 0), d = ccg(0, 1);
        x = x1;
    }
    // diffX = x(1 - mx) runs from 0 to x: with x = 480 it is about 140.6 at t = 0.5, where mx =
    // cos(pi/4), about 0.707.
    const float diffX = x - x * mx;
    // Lifts one edge and lowers the other: with x = 480 at t = 0.5, mz = 1 gives |floor(120)| =
    // 120.
    const float diffZ = fabsf(floorf((x * mz) / 4.0f));

    // This edge is placed at diffX rather than shifted by it. At t = 1 it reaches x, while the
    // other edge moves from x to x - x = 0, leaving the quad mirrored.
    for (ccGridSize p : {a, b}) {
        ccVertex3F v = originalVertex(p);
        v.x = diffX;
        v.z += diffZ;
        setVertex(p, v);
    }
    for (ccGridSize p : {c, d}) {
        ccVertex3F v = originalVertex(p);
        v.x -= diffX;
        v.z -= diffZ;
        setVertex(p, v);
    }
}

CCFlipY3D* CCFlipY3D::actionWithDuration(float duration) {
    return cc_make<CCFlipY3D>([&](CCFlipY3D* a) { return a->initWithDuration(duration); });
}

CCFlipY3D* CCFlipY3D::actionWithSize(ccGridSize gridSize, float duration) {
    // initWithSize resolves to CCFlipX3D's, so the 1 x 1 requirement holds here too, including
    // through the inherited initWithDuration.
    return cc_make<CCFlipY3D>([&](CCFlipY3D* a) { return a->initWithSize(gridSize, duration); });
}

CCFlipY3D* CCFlipY3D::copyWithZone() const {
    return cc_makeOwned<CCFlipY3D>([&](CCFlipY3D* a) { return a->initWithSize(gridSize_, duration_); });
}

void CCFlipY3D::update(float t) {
    // Same timing as the x flip, with my = cos(pi t / 2) driving the fold along y.
    float angle = kPi * t;
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float my = cosf(angle);

    const float y0 = originalVertex(ccg(1, 1)).y;
    const float y1 = originalVertex(ccg(0, 0)).y;
    ccGridSize a, b, c, d;
    float y;
    // In the mirrored case the rows swap roles: a and c name the top row, and b and d the bottom
    // row.
    if (y0 > y1) {
        a = ccg(0, 0), b = ccg(0, 1), c = ccg(1, 0), d = ccg(1, 1);
        y = y0;
    } else {
        a = ccg(0, 1), b = ccg(0, 0), c = ccg(1, 1), d = ccg(1, 0);
        y = y1;
    }
    const float diffY = y - y * my;
    const float diffZ = fabsf(floorf((y * mz) / 4.0f));

    // {a, c} is one row and is placed at diffY, while {b, d} moves down by diffY, so by t = 1 the
    // rows have traded places.
    for (ccGridSize p : {a, c}) {
        ccVertex3F v = originalVertex(p);
        v.y = diffY;
        v.z += diffZ;
        setVertex(p, v);
    }
    for (ccGridSize p : {b, d}) {
        ccVertex3F v = originalVertex(p);
        v.y -= diffY;
        v.z -= diffZ;
        setVertex(p, v);
    }
}

// --- CCLens3D ------------------------------------------------------------------------

CCLens3D* CCLens3D::actionWithPosition(CGPoint position, float radius, ccGridSize gridSize, float duration) {
    return cc_make<CCLens3D>(
        [&](CCLens3D* a) { return a->initWithPosition(position, radius, gridSize, duration); });
}

bool CCLens3D::initWithPosition(CGPoint position, float radius, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    setPosition(position);
    radius_ = radius;
    // lensEffect_ is both the exponent of the bulge profile and the factor on its height, as
    // update shows.
    lensEffect_ = 0.7f;
    // Set here as well as in setPosition, because setPosition marks dirty only when the point
    // differs, and the first update must compute the mesh even at the default position.
    dirty_ = true;
    return true;
}

CCLens3D* CCLens3D::copyWithZone() const {
    return cc_makeOwned<CCLens3D>(
        [&](CCLens3D* a) { return a->initWithPosition(position_, radius_, gridSize_, duration_); });
}

void CCLens3D::setPosition(CGPoint position) {
    // Exact float comparison: any change, however small, forces a full recompute on the next
    // update.
    if (position.x != position_.x || position.y != position_.y) {
        position_ = position;
        dirty_ = true;
    }
}

void CCLens3D::update(float) {
    // The lens ignores t and keeps its last computed shape until dirty. setLensEffect leaves
    // dirty_ alone, so a new effect appears only at the next recompute.
    if (!dirty_) return;
    eachVertex(gridSize_, [&](ccGridSize p) {
        ccVertex3F v = originalVertex(p);
        const float dx = position_.x - v.x;
        const float dy = position_.y - v.y;
        const float r = lengthOf(dx, dy);
        // Vertices on or beyond the radius get their original position written back, which also
        // clears an earlier bulge there after the centre moves.
        if (r < radius_) {
            // pre runs from 1 at the centre down towards 0 at the rim; the guard keeps logf away
            // from log(0).
            float pre = (radius_ - r) / radius_;
            if (pre == 0.0f) pre = 0.001f;
            // exp(e log pre) is pre to the power e. For example, radius 100, r = 50 and e = 0.7
            // give 0.5^0.7 x 100, about 61.6, so z rises by about 43.1.
            const float n = expf(lensEffect_ * logf(pre)) * radius_;
            // The vertex exactly at the centre (r = 0) stays flat.
            if (r > 0) v.z += n * lensEffect_;
        }
        setVertex(p, v);
    });
    // Cleared only after every vertex is written, so later updates return at once until
    // setPosition moves the centre.
    dirty_ = false;
}

// --- CCRipple3D ----------------------------------------------------------------------

CCRipple3D* CCRipple3D::actionWithPosition(CGPoint position, float radius, int waves, float amplitude,
                                           ccGridSize gridSize, float duration) {
    return cc_make<CCRipple3D>([&](CCRipple3D* a) {
        return a->initWithPosition(position, radius, waves, amplitude, gridSize, duration);
    });
}

bool CCRipple3D::initWithPosition(CGPoint position, float radius, int waves, float amplitude, ccGridSize gridSize,
                                  float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    position_ = position;
    radius_ = radius;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCRipple3D* CCRipple3D::copyWithZone() const {
    return cc_makeOwned<CCRipple3D>([&](CCRipple3D* a) {
        return a->initWithPosition(position_, radius_, waves_, amplitude_, gridSize_, duration_);
    });
}

void CCRipple3D::update(float t) {
    const float phi = phase(t, waves_);
    eachVertex(gridSize_, [&](ccGridSize p) {
        ccVertex3F v = originalVertex(p);
        const float r = lengthOf(position_.x - v.x, position_.y - v.y);
        // Vertices beyond the radius are written back at their original position.
        if (r < radius_) {
            const float inner = radius_ - r;
            // Fades the rings outward: 1 at the centre, 0.25 halfway out, 0 at the rim.
            const float rate = powf(inner / radius_, 2);
            // inner x 0.1 shifts the phase by distance from the rim, so each radius peaks at a
            // different moment and the rings appear to travel.
            v.z += sinf(phi + inner * 0.1f) * amplitude_ * amplitudeRate_ * rate;
        }
        setVertex(p, v);
    });
}

// --- CCShaky3D -----------------------------------------------------------------------

CCShaky3D* CCShaky3D::actionWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration) {
    return cc_make<CCShaky3D>([&](CCShaky3D* a) { return a->initWithRange(range, shakeZ, gridSize, duration); });
}

bool CCShaky3D::initWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration) {
    // The draws take the remainder of a division by twice the range.
    NSAssert(range >= 1, "CCShaky3D: range must be at least 1");
    // Checked even when NSAssert is compiled out, since a range of 0 would make the divisor zero.
    // Because the check comes first, a bad range leaves the grid base untouched.
    if (range < 1) return false;
    if (!initWithSize(gridSize, duration)) return false;
    randrange_ = range;
    shakeZ_ = shakeZ;
    return true;
}

CCShaky3D* CCShaky3D::copyWithZone() const {
    return cc_makeOwned<CCShaky3D>(
        [&](CCShaky3D* a) { return a->initWithRange(randrange_, shakeZ_, gridSize_, duration_); });
}

// t is unused. Every update draws fresh offsets around the original vertices, so the jitter never
// accumulates. Each vertex uses two draws, or three with shakeZ_, taken in x, y, z order.
void CCShaky3D::update(float) {
    eachVertex(gridSize_, [&](ccGridSize p) {
        ccVertex3F v = originalVertex(p);
        v.x += shake(randrange_);
        v.y += shake(randrange_);
        if (shakeZ_) v.z += shake(randrange_);
        setVertex(p, v);
    });
}

// --- CCLiquid ------------------------------------------------------------------------

CCLiquid* CCLiquid::actionWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration) {
    return cc_make<CCLiquid>([&](CCLiquid* a) { return a->initWithWaves(waves, amplitude, gridSize, duration); });
}

bool CCLiquid::initWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCLiquid* CCLiquid::copyWithZone() const {
    return cc_makeOwned<CCLiquid>(
        [&](CCLiquid* a) { return a->initWithWaves(waves_, amplitude_, gridSize_, duration_); });
}

void CCLiquid::update(float t) {
    const float phi = phase(t, waves_);
    // Starting at 1 and stopping before gridSize_ skips the outer ring of vertices. A grid one
    // cell wide in either direction has no inner vertex, so nothing moves.
    for (int i = 1; i < gridSize_.x; ++i) {
        for (int j = 1; j < gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const float x = v.x, y = v.y;
            // Each axis sways by its own starting coordinate. With amplitude 10 at phi = 0, a
            // vertex at x = 157 moves by 10 sin(1.57), about 10 points.
            v.x = x + sinf(phi + x * 0.01f) * amplitude_ * amplitudeRate_;
            v.y = y + sinf(phi + y * 0.01f) * amplitude_ * amplitudeRate_;
            setVertex(ccg(i, j), v);
        }
    }
}

// --- CCWaves -------------------------------------------------------------------------

CCWaves* CCWaves::actionWithWaves(int waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                                  float duration) {
    return cc_make<CCWaves>([&](CCWaves* a) {
        return a->initWithWaves(waves, amplitude, horizontal, vertical, gridSize, duration);
    });
}

bool CCWaves::initWithWaves(int waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                            float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    horizontal_ = horizontal;
    vertical_ = vertical;
    return true;
}

CCWaves* CCWaves::copyWithZone() const {
    return cc_makeOwned<CCWaves>([&](CCWaves* a) {
        return a->initWithWaves(waves_, amplitude_, horizontal_, vertical_, gridSize_, duration_);
    });
}

void CCWaves::update(float t) {
    const float phi = phase(t, waves_);
    eachVertex(gridSize_, [&](ccGridSize p) {
        ccVertex3F v = originalVertex(p);
        // An axis moves only when its flag is set; with both flags false, the original mesh is
        // written back unchanged.
        if (vertical_) v.x = v.x + sinf(phi + v.y * 0.01f) * amplitude_ * amplitudeRate_;
        if (horizontal_) v.y = v.y + sinf(phi + v.x * 0.01f) * amplitude_ * amplitudeRate_;
        setVertex(p, v);
    });
}

// --- CCTwirl -------------------------------------------------------------------------

CCTwirl* CCTwirl::actionWithPosition(CGPoint position, int twirls, float amplitude, ccGridSize gridSize,
                                     float duration) {
    return cc_make<CCTwirl>(
        [&](CCTwirl* a) { return a->initWithPosition(position, twirls, amplitude, gridSize, duration); });
}

bool CCTwirl::initWithPosition(CGPoint position, int twirls, float amplitude, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    position_ = position;
    twirls_ = twirls;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCTwirl* CCTwirl::copyWithZone() const {
    return cc_makeOwned<CCTwirl>(
        [&](CCTwirl* a) { return a->initWithPosition(position_, twirls_, amplitude_, gridSize_, duration_); });
}

void CCTwirl::update(float t) {
    const CGPoint c = position_;
    // The middle in cells: a 4 x 4 grid gives (2, 2), so corner vertex (0, 0) has r = sqrt(8),
    // about 2.83, and the central vertex, with r = 0, never turns.
    const float midX = float(gridSize_.x) / 2.0f;
    const float midY = float(gridSize_.y) / 2.0f;
    // cos(pi/2 + 2 pi twirls t) equals -sin(2 pi twirls t). It is 0 at t = 0 and at every half
    // twirl, so the picture twists and untwists twirls times.
    const float turn = cosf(kPi / 2.0f + t * kPi * float(twirls_) * 2);
    eachVertex(gridSize_, [&](ccGridSize p) {
        ccVertex3F v = originalVertex(p);
        // Distance from the middle of the grid in cells, not points.
        const float r = lengthOf(float(p.x) - midX, float(p.y) - midY);
        const float a = r * turn * 0.1f * amplitude_ * amplitudeRate_;
        const float dx = v.x - c.x;
        const float dy = v.y - c.y;
        const float ca = cosf(a), sa = sinf(a);
        // A rotation by -a about position_, applied to the offsets dx and dy from it.
        v.x = c.x + ca * dx + sa * dy;
        v.y = c.y + ca * dy - sa * dx;
        setVertex(p, v);
    });
}

// --- CCPageTurn3D --------------------------------------------------------------------

void CCPageTurn3D::update(float t) {
    // The cone's apex ay stays at -100 until t = 0.25, then drops quadratically: at t = 1, tt =
    // 0.75 and ay = -100 - 0.5625 x 500 = -381.25.
    const float tt = std::max(0.0f, t - 0.25f);
    const float ay = -100 - tt * tt * 500;
    // theta, the cone's half angle, falls from pi/2 to 0 along sqrt(t), fast at first: t = 0.25
    // already gives pi/4.
    const float theta = kPi / 2 - (kPi / 2) * sqrtf(t);
    const float sinTheta = sinf(theta);
    const float cosTheta = cosf(theta);

    eachVertex(gridSize_, [&](ccGridSize p) {
        const ccVertex3F o = originalVertex(p);
        // R is the vertex's distance from the apex (0, ay) and fixes where the vertex lands on the
        // cone.
        const float R = sqrtf(o.x * o.x + (o.y - ay) * (o.y - ay));
        ccVertex3F v;
        // At t = 1, sqrtf(1) is exactly 1, so theta is exactly 0; this branch replaces the
        // divisions by sinTheta below.
        if (sinTheta == 0.0f) {
            // The page fully turned: the cone has closed onto its axis, where
            // every point of the page ends (the limit of the formulas below).
            v.x = 0.0f;
            v.y = R + ay;
            v.z = 0.5f;
        } else {
            const float r = R * sinTheta;
            // alpha is the vertex's angle from the y axis as seen from the apex; the guard avoids
            // dividing by a zero R.
            const float alpha = R > 0 ? asinf(o.x / R) : 0.0f;
            // Dividing by sinTheta widens the angle as the cone narrows, wrapping the page further
            // around it.
            const float beta = alpha / sinTheta;
            const float cosBeta = cosf(beta);
            // Points that wrapped round the cone collapse onto its axis.
            v.x = double(beta) <= M_PI ? r * sinf(beta) : 0.0f;
            // Both y and z scale with r(1 - cos beta), the lift off the flat page, which theta
            // splits between y and z; the division by 7 flattens the depth.
            v.y = R + ay - (r * (1 - cosBeta) * sinTheta);
            v.z = (r * (1 - cosBeta) * cosTheta) / 7;
            // The turning page never sinks below the page underneath.
            if (v.z < 0.5f) v.z = 0.5f;
        }
        setVertex(p, v);
    });
}
