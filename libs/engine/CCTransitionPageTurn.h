#pragma once
// A transition that curls the outgoing scene away like a book page, or, played
// backwards, curls the incoming scene in over it. The page-turn grid is 16 x 12
// cells in a landscape window and 12 x 16 otherwise.
#include "CCTransition.h"
#include "ccTypes.h"

class CCTransitionPageTurn : public CCTransitionScene {
public:
    static CCTransitionPageTurn* transitionWithDuration(float duration, CCScene* scene, bool backwards);
    // Forwards.
    static CCTransitionPageTurn* transitionWithDuration(float duration, CCScene* scene);
    // The direction is stored before the base initialiser asks for the scene order.
    bool initWithDuration(float duration, CCScene* scene, bool backwards);
    bool initWithDuration(float duration, CCScene* scene) override;

    // The turning scene is drawn on top: the incoming one when backwards.
    void sceneOrder() override;
    void onEnter() override;
    // The page turn over the whole duration, played backwards when `backwards`.
    CCActionInterval* actionWithSize(ccGridSize size);

    bool backwards() const { return back_; }

private:
    bool back_ = false;
};
