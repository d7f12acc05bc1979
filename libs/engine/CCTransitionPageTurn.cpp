/*
 * Builds and runs the page-turn transition. The factories and initialisers funnel into one
 * initialiser that records the direction, sceneOrder puts the turning scene on top, and onEnter
 * picks a grid shaped to the window and runs the turn on exactly one scene. Forwards, the outgoing
 * scene runs the turn, then finishAction, then CCStopGrid. Backwards, the incoming scene is
 * hidden, shown again by the first step of its sequence, and then runs the reversed turn with the
 * same ending.
 */
#include "CCTransitionPageTurn.h"

#include "CCDirector.h"
#include "actions/CCAction.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionInstant.h"

CCTransitionPageTurn* CCTransitionPageTurn::transitionWithDuration(float duration, CCScene* scene, bool backwards) {
    return cc_make<CCTransitionPageTurn>(
        [&](CCTransitionPageTurn* t) { return t->initWithDuration(duration, scene, backwards); });
}

CCTransitionPageTurn* CCTransitionPageTurn::transitionWithDuration(float duration, CCScene* scene) {
    return transitionWithDuration(duration, scene, false);
}

bool CCTransitionPageTurn::initWithDuration(float duration, CCScene* scene, bool backwards) {
    back_ = backwards;
    return CCTransitionScene::initWithDuration(duration, scene);
}

bool CCTransitionPageTurn::initWithDuration(float duration, CCScene* scene) {
    return initWithDuration(duration, scene, false);
}

void CCTransitionPageTurn::sceneOrder() { inSceneOnTop_ = back_; }

CCActionInterval* CCTransitionPageTurn::actionWithSize(ccGridSize size) {
    CCActionInterval* turn = CCPageTurn3D::actionWithSize(size, duration_);
    // Reversing the turn makes the incoming page start curled away and flatten down over the
    // outgoing scene.
    return back_ ? CCReverseTime::actionWithAction(turn) : turn;
}

void CCTransitionPageTurn::onEnter() {
    CCTransitionScene::onEnter();
    CCDirector* director = CCDirector::existingDirector();
    CGSize s = director ? director->winSize() : CGSizeZero;
    // A 1024 x 320 window gives ccg(16, 12). A square or portrait window gives ccg(12, 16), and so
    // does a missing director, whose zero size fails the width test.
    CCActionInterval* action = actionWithSize(s.width > s.height ? ccg(16, 12) : ccg(12, 16));

    if (!back_) {
        // finishAction ends the transition, and CCStopGrid then drops the grid so the scene that
        // carried the turn draws plainly again.
        CCFiniteTimeAction* steps = CCSequence::actions({action, finishAction(), CCStopGrid::action()});
        if (outScene_ && steps) outScene_->runAction(steps);
    } else {
        // Hidden until its first turned frame, so it does not flash up whole.
        if (!inScene_) return;
        inScene_->setVisible(false);
        CCFiniteTimeAction* steps =
            CCSequence::actions({CCShow::action(), action, finishAction(), CCStopGrid::action()});
        // With no incoming scene the method returns before any action runs, so nothing is played
        // and finishAction is never reached.
        if (steps) inScene_->runAction(steps);
    }
}
