/*
 * Grid-effect transitions: each onEnter first runs the base onEnter, then builds a grid action and
 * runs it with its ease, followed by finishAction and CCStopGrid. The tile transitions keep the
 * incoming scene below and run the effect on the outgoing scene. The split transitions run on the
 * transition itself, with the incoming scene hidden until hideOutShowIn at the halfway point,
 * after which the split plays in reverse.
 */
#include "CCTransitionGrid.h"

#include "CCDirector.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionTiledGrid.h"

namespace {
// (12 x width / height, 12) cells of the window in points.
ccGridSize tileGrid() {
    CCDirector* director = CCDirector::existingDirector();
    CGSize s = director ? director->winSize() : CGSizeZero;
    // With no director the size is zero and the aspect falls back to 1, giving 12 x 12. A 480 x
    // 320 window gives 1.5, so 18 x 12 cells.
    float aspect = s.height > 0 ? s.width / s.height : 1.0f;
    return ccg(int(12 * aspect), 12);
}

void runSteps(CCNode* node, std::initializer_list<CCFiniteTimeAction*> steps) {
    CCFiniteTimeAction* action = CCSequence::actions(steps);
    // Runs nothing when the node or the built sequence is null.
    if (node && action) node->runAction(action);
}
}  // namespace

// --- CCTransitionTurnOffTiles ------------------------------------------------------------

void CCTransitionTurnOffTiles::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    CCActionInterval* effect = CCTurnOffTiles::actionWithSize(tileGrid(), duration_);
    // CCStopGrid comes after finishAction, so the grid stays on the outgoing scene until the
    // hand-over has been scheduled.
    runSteps(outScene_, {easeActionWithAction(effect), finishAction(), CCStopGrid::action()});
}

// No ease: the tiles turn off at a linear pace.
CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) { return action; }

// --- CCTransitionSplitCols and CCTransitionSplitRows ----------------------------------------

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    // Stays hidden until hideOutShowIn swaps the scenes between the split and its reverse.
    if (inScene_) inScene_->setVisible(false);

    CCActionInterval* split = action();
    CCFiniteTimeAction* inner = CCSequence::actions(
        {split, CCCallFunc::actionWithTarget(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
         split->reverse()});
    auto* interval = dynamic_cast<CCActionInterval*>(inner);
    if (!interval) return;
    runSteps(this, {easeActionWithAction(interval), finishAction(), CCStopGrid::action()});
}

// Each half takes duration_ / 2, so a 1 s transition splits out for 0.5 s and back for 0.5 s.
CCActionInterval* CCTransitionSplitCols::action() { return CCSplitCols::actionWithCols(3, duration_ / 2.0f); }

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    return CCEaseInOut::actionWithAction(action, 3.0f);
}

// Rows reuse the SplitCols onEnter; only the effect differs.
CCActionInterval* CCTransitionSplitRows::action() { return CCSplitRows::actionWithRows(3, duration_ / 2.0f); }

// --- fading tiles ---------------------------------------------------------------------------

void CCTransitionFadeTR::sceneOrder() { inSceneOnTop_ = false; }

// BL, Up and Down share this onEnter and change only actionWithSize.
void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    CCActionInterval* effect = actionWithSize(tileGrid());
    runSteps(outScene_, {easeActionWithAction(effect), finishAction(), CCStopGrid::action()});
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(ccGridSize size) {
    return CCFadeOutTRTiles::actionWithSize(size, duration_);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) { return action; }

CCActionInterval* CCTransitionFadeBL::actionWithSize(ccGridSize size) {
    return CCFadeOutBLTiles::actionWithSize(size, duration_);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(ccGridSize size) {
    return CCFadeOutUpTiles::actionWithSize(size, duration_);
}

CCActionInterval* CCTransitionFadeDown::actionWithSize(ccGridSize size) {
    return CCFadeOutDownTiles::actionWithSize(size, duration_);
}
