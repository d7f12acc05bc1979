#pragma once
// Effects that bend the shared-vertex mesh. Every update starts again from the
// undeformed mesh, so the picture is a function of t alone (and of the random
// draws for the shaky effect); arithmetic is single precision. The phase of the
// periodic effects is t x pi x waves x 2, their strength amplitude x rate.
#include "actions/CCActionGrid.h"
#include "foundation/CGGeometry.h"

class CCWaves3D : public CCGrid3DAction, public CCAmplitudeAction {
public:
    static CCWaves3D* actionWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration);
    CCWaves3D* copyWithZone() const override;
    void update(float t) override;

    int waves() const { return waves_; }

private:
    int waves_ = 0;
};

// Folds a single quad over its vertical axis; only a 1 x 1 grid
// ("Grid size must be (1,1)" otherwise).
class CCFlipX3D : public CCGrid3DAction {
public:
    static CCFlipX3D* actionWithDuration(float duration);
    static CCFlipX3D* actionWithSize(ccGridSize gridSize, float duration);
    bool initWithDuration(float duration);
    bool initWithSize(ccGridSize gridSize, float duration) override;
    CCFlipX3D* copyWithZone() const override;
    void update(float t) override;
};

// The same fold over the horizontal axis.
class CCFlipY3D : public CCFlipX3D {
public:
    static CCFlipY3D* actionWithDuration(float duration);
    static CCFlipY3D* actionWithSize(ccGridSize gridSize, float duration);
    CCFlipY3D* copyWithZone() const override;
    void update(float t) override;
};

// Bulges a disc towards the viewer; computed once, and again only after the centre moves.
class CCLens3D : public CCGrid3DAction {
public:
    static CCLens3D* actionWithPosition(CGPoint position, float radius, ccGridSize gridSize, float duration);
    bool initWithPosition(CGPoint position, float radius, ccGridSize gridSize, float duration);
    // Starts dirty, with the lens effect at 0.7.
    CCLens3D* copyWithZone() const override;
    void update(float t) override;

    CGPoint position() const { return position_; }
    // Marks the lens dirty only when the centre changes.
    void setPosition(CGPoint position);
    float lensEffect() const { return lensEffect_; }
    void setLensEffect(float effect) { lensEffect_ = effect; }
    bool dirty() const { return dirty_; }

private:
    CGPoint position_{};
    float radius_ = 0.0f;
    float lensEffect_ = 0.7f;
    bool dirty_ = false;
};

// Rings travelling outwards from a centre, strongest there, flat at the radius.
class CCRipple3D : public CCGrid3DAction, public CCAmplitudeAction {
public:
    static CCRipple3D* actionWithPosition(CGPoint position, float radius, int waves, float amplitude,
                                          ccGridSize gridSize, float duration);
    bool initWithPosition(CGPoint position, float radius, int waves, float amplitude, ccGridSize gridSize,
                          float duration);
    CCRipple3D* copyWithZone() const override;
    void update(float t) override;

    CGPoint position() const { return position_; }
    void setPosition(CGPoint position) { position_ = position; }

private:
    CGPoint position_{};
    float radius_ = 0.0f;
    int waves_ = 0;
};

// Jitters every vertex by a random whole number of points within -range..range-1.
// A range below 1 is refused ("CCShaky3D: range must be at least 1").
class CCShaky3D : public CCGrid3DAction {
public:
    static CCShaky3D* actionWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration);
    bool initWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration);
    CCShaky3D* copyWithZone() const override;
    void update(float t) override;

private:
    int randrange_ = 1;
    bool shakeZ_ = false;
};

// Sways the inner vertices; the border stays put.
class CCLiquid : public CCGrid3DAction, public CCAmplitudeAction {
public:
    static CCLiquid* actionWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration);
    CCLiquid* copyWithZone() const override;
    void update(float t) override;

private:
    int waves_ = 0;
};

// Waves across the picture: `vertical` sways x by y, then `horizontal` sways y
// by the x just changed.
class CCWaves : public CCGrid3DAction, public CCAmplitudeAction {
public:
    static CCWaves* actionWithWaves(int waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                                    float duration);
    bool initWithWaves(int waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                       float duration);
    CCWaves* copyWithZone() const override;
    void update(float t) override;

private:
    int waves_ = 0;
    bool vertical_ = false;
    bool horizontal_ = false;
};

// Turns every vertex about a centre by an angle that grows with its distance,
// in cells, from the middle of the grid.
class CCTwirl : public CCGrid3DAction, public CCAmplitudeAction {
public:
    static CCTwirl* actionWithPosition(CGPoint position, int twirls, float amplitude, ccGridSize gridSize,
                                       float duration);
    bool initWithPosition(CGPoint position, int twirls, float amplitude, ccGridSize gridSize, float duration);
    CCTwirl* copyWithZone() const override;
    void update(float t) override;

    CGPoint position() const { return position_; }
    void setPosition(CGPoint position) { position_ = position; }

private:
    CGPoint position_{};
    int twirls_ = 0;
};

// Curls the picture around a cone like a book page. At t = 1 the page is
// fully turned: every vertex lies on the cone's axis (x = 0), still finite.
class CCPageTurn3D : public CCGrid3DAction {
    CC_GRID_ACTION_FACTORY(CCPageTurn3D)

public:
    void update(float t) override;
};
