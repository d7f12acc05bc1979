#pragma once
// Scene transitions that run a tiled grid effect: tiles switched off in random
// order, tiles fading along a sweeping front, and strips split apart. The tile
// grid is (12 x width / height, 12) cells of the window in points, the width
// truncated. Each ends with finish and a CCStopGrid, after which the scene that
// carried the effect is drawn plainly again.
#include "CCTransition.h"
#include "ccTypes.h"

// The outgoing scene, drawn on top, loses its tiles in an order that is the
// same on every run (seed 0).
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_FACTORY(CCTransitionTurnOffTiles)

public:
    void sceneOrder() override;
    void onEnter() override;
    // The action unchanged.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// Three columns of the outgoing scene slide apart for half the duration; then
// the incoming scene's columns slide together, eased in and out (rate 3). The
// transition itself carries the grid, so both scenes are drawn through it.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_FACTORY(CCTransitionSplitCols)

public:
    void onEnter() override;
    // A split over half the duration.
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// The same with three rows.
class CCTransitionSplitRows : public CCTransitionSplitCols {
    CC_TRANSITION_FACTORY(CCTransitionSplitRows)

public:
    CCActionInterval* action() override;
};

// The outgoing scene, drawn on top, loses its tiles behind a front sweeping
// from the bottom left to the top right, uncovering the incoming one.
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_FACTORY(CCTransitionFadeTR)

public:
    void sceneOrder() override;
    void onEnter() override;
    // The fading effect over the whole duration.
    virtual CCActionInterval* actionWithSize(ccGridSize size);
    // The action unchanged.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// From the top right to the bottom left.
class CCTransitionFadeBL : public CCTransitionFadeTR {
    CC_TRANSITION_FACTORY(CCTransitionFadeBL)

public:
    CCActionInterval* actionWithSize(ccGridSize size) override;
};

// Upwards.
class CCTransitionFadeUp : public CCTransitionFadeTR {
    CC_TRANSITION_FACTORY(CCTransitionFadeUp)

public:
    CCActionInterval* actionWithSize(ccGridSize size) override;
};

// Downwards.
class CCTransitionFadeDown : public CCTransitionFadeTR {
    CC_TRANSITION_FACTORY(CCTransitionFadeDown)

public:
    CCActionInterval* actionWithSize(ccGridSize size) override;
};
