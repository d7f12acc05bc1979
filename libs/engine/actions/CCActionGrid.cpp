/*
 * Implements the grid action bases, the amplitude wrappers and the instant grid actions. A grid
 * action's start binds a grid to the target node: it either takes over a grid left for reuse or
 * installs one made by the virtual grid(). Later reads and writes go through targetGrid, which
 * looks the grid up afresh on each call. The amplitude wrappers run an inner effect and set its
 * amplitude rate before each update. CCStopGrid and CCReuseGrid only change the active flag or the
 * reuse count of the grid the node already has.
 */
#include "actions/CCActionGrid.h"

#include <cmath>

#include "CCNode.h"
#include "foundation/Assert.h"

// --- CCGridAction -----------------------------------------------------------------

bool CCGridAction::initWithSize(ccGridSize gridSize, float duration) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    gridSize_ = gridSize;
    return true;
}

void CCGridAction::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    CCNode* node = targetNode();
    // Nothing is bound when the target is not a node.
    if (!node) return;

    CCGridBase* current = node->grid();
    // A reuse count above 0 means an earlier effect left its grid for the next one, so the grid
    // must fit this action exactly. On a misfit nothing is bound, and the node's grid stays as it
    // was.
    if (current && current->reuseGrid() > 0) {
        bool fits = current->active() && current->gridSize() == gridSize_ && isGridOfKind(current);
        NSAssert(fits, "Cannot reuse grid");
        if (!fits) return;
        current->reuse();
        return;
    }

    // Only now is a fresh grid (and its window-sized texture) worth making.
    CCGridBase* fresh = grid();
    // The previous active grid is deactivated before it is replaced on the node.
    if (current && current->active()) current->setActive(false);
    node->setGrid(fresh);
    if (fresh) fresh->setActive(true);
}

CCGridBase* CCGridAction::grid() {
    NSAssert(false, "Abstract class needs implementation");
    return nullptr;
}

CCActionInterval* CCGridAction::reverse() const {
    // The const_cast is needed because the factory takes a non-const pointer.
    return CCReverseTime::actionWithAction(const_cast<CCGridAction*>(this));
}

// --- CCGrid3DAction ---------------------------------------------------------------

CCGridBase* CCGrid3DAction::grid() { return CCGrid3D::gridWithSize(gridSize_); }

// Uses the same asGrid3D lookup as targetGrid, so a grid that passes here can also be read and
// written.
bool CCGrid3DAction::isGridOfKind(CCGridBase* grid) const { return grid && grid->asGrid3D(); }

// Looked up from the node on each call rather than stored, so it follows the node's current grid.
CCGrid3D* CCGrid3DAction::targetGrid() const {
    CCGridBase* grid = targetNode() ? targetNode()->grid() : nullptr;
    return grid ? grid->asGrid3D() : nullptr;
}

ccVertex3F CCGrid3DAction::vertex(ccGridSize pos) const {
    CCGrid3D* g = targetGrid();
    return g ? g->vertex(pos) : ccVertex3F{};
}

ccVertex3F CCGrid3DAction::originalVertex(ccGridSize pos) const {
    CCGrid3D* g = targetGrid();
    return g ? g->originalVertex(pos) : ccVertex3F{};
}

void CCGrid3DAction::setVertex(ccGridSize pos, const ccVertex3F& vertex) {
    if (CCGrid3D* g = targetGrid()) g->setVertex(pos, vertex);
}

// --- CCTiledGrid3DAction ------------------------------------------------------------

CCGridBase* CCTiledGrid3DAction::grid() { return CCTiledGrid3D::gridWithSize(gridSize_); }

bool CCTiledGrid3DAction::isGridOfKind(CCGridBase* grid) const {
    return grid && grid->asTiledGrid3D();
}

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid() const {
    CCGridBase* grid = targetNode() ? targetNode()->grid() : nullptr;
    return grid ? grid->asTiledGrid3D() : nullptr;
}

ccQuad3 CCTiledGrid3DAction::tile(ccGridSize pos) const {
    CCTiledGrid3D* g = targetGrid();
    return g ? g->tile(pos) : ccQuad3{};
}

ccQuad3 CCTiledGrid3DAction::originalTile(ccGridSize pos) const {
    CCTiledGrid3D* g = targetGrid();
    return g ? g->originalTile(pos) : ccQuad3{};
}

void CCTiledGrid3DAction::setTile(ccGridSize pos, const ccQuad3& coords) {
    if (CCTiledGrid3D* g = targetGrid()) g->setTile(pos, coords);
}

// --- amplitude wrappers ------------------------------------------------------------

bool CCAmplitudeWrapper::initWithAction(CCActionInterval* action, float duration) {
    NSAssert(action != nullptr, "%s: action must not be nil", className().c_str());
    if (!action) return false;
    // The wrapper's duration is its own, separate from the inner effect's.
    if (!CCActionInterval::initWithDuration(duration)) return false;
    // Each init resets the rate to 1; copies set their rate again afterwards.
    rate_ = 1.0f;
    ns_assign(other_, action);
    return true;
}

CCAmplitudeWrapper::~CCAmplitudeWrapper() { CC_SAFE_RELEASE(other_); }

void CCAmplitudeWrapper::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    other_->startWithTarget(target);
}

void CCAmplitudeWrapper::stop() {
    other_->stop();
    CCActionInterval::stop();
}

void CCAmplitudeWrapper::update(float t) {
    // A cross-cast: CCAmplitudeAction is a separate base, not a CCActionInterval, so dynamic_cast
    // is needed to reach it.
    auto* effect = dynamic_cast<CCAmplitudeAction*>(other_);
    NSAssert(effect != nullptr, "Abstract class needs implementation");
    if (!effect) return;
    // The rate is set before the inner update, so this frame's positions use this frame's
    // strength.
    effect->setAmplitudeRate(rateAt(t));
    other_->update(t);
}

// With rate 2, t = 0.5 gives 0.25.
float CCAccelAmplitude::rateAt(float t) const { return powf(t, rate_); }

// With rate 1, t = 0.25 gives 0.75, and t = 1 gives 0.
float CCDeccelAmplitude::rateAt(float t) const { return powf(1.0f - t, rate_); }

float CCAccelDeccelAmplitude::rateAt(float t) const {
    float f = t * 2;
    // f rises from 0 to 1 over the first half and falls back over the second. t = 0.75 gives f =
    // 0.5, which becomes 0.25 with rate 2.
    if (f > 1) f = 1 - (f - 1);
    return powf(f, rate_);
}

// --- CCStopGrid and CCReuseGrid ------------------------------------------------------

CCStopGrid* CCStopGrid::action() {
    return cc_make<CCStopGrid>([](CCStopGrid* a) { return a->init(); });
}

CCStopGrid* CCStopGrid::copyWithZone() const {
    return cc_makeOwned<CCStopGrid>([](CCStopGrid* a) { return a->init(); });
}

void CCStopGrid::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = targetNode() ? targetNode()->grid() : nullptr;
    // Only an active grid is switched off; a missing or inactive grid is left alone.
    if (grid && grid->active()) grid->setActive(false);
}

CCReuseGrid* CCReuseGrid::actionWithTimes(int times) {
    return cc_make<CCReuseGrid>([&](CCReuseGrid* a) { return a->initWithTimes(times); });
}

bool CCReuseGrid::initWithTimes(int times) {
    if (!CCActionInstant::init()) return false;
    t_ = times;
    return true;
}

CCReuseGrid* CCReuseGrid::copyWithZone() const {
    return cc_makeOwned<CCReuseGrid>([&](CCReuseGrid* a) { return a->initWithTimes(t_); });
}

void CCReuseGrid::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = targetNode() ? targetNode()->grid() : nullptr;
    // Adds to the count rather than setting it, so counts from several CCReuseGrid actions add up.
    // An inactive grid gets nothing.
    if (grid && grid->active()) grid->setReuseGrid(grid->reuseGrid() + t_);
}
