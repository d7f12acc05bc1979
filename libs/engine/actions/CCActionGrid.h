#pragma once
// Grid effects are interval actions whose start gives the target node a grid
// (or takes over the one a previous effect left for reuse) and whose update
// only computes vertex or tile positions. This header holds their bases, the
// amplitude wrappers that scale an effect's strength over time, and the two
// instant actions that end a grid or hand it on to the next effect.
//
// Binding at start: when the node's grid allows reuse (reuseGrid > 0) it must
// be active, of the action's size and of its mesh kind ("Cannot reuse grid"
// otherwise); it is then taken over and its count drops by one. Otherwise a
// fresh grid replaces it and is set active. The fresh grid (a window-sized
// texture) is made only on that path.
#include "CCGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "ccTypes.h"

class CCGridBase;

// Effects with a strength (`amplitude`): the amplitude wrappers set its rate
// (0 to 1), which starts at 1 and is not copied.
class CCAmplitudeAction {
public:
    virtual ~CCAmplitudeAction() = default;
    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) { amplitudeRate_ = rate; }

protected:
    float amplitude_ = 0.0f;
    float amplitudeRate_ = 1.0f;
};

// The same-class factory and copy of grid actions made only from a size and a duration.
#define CC_GRID_ACTION_FACTORY(Class)                                                              \
public:                                                                                            \
    static Class* actionWithSize(ccGridSize gridSize, float duration) {                            \
        return cc_make<Class>([&](Class* a) { return a->initWithSize(gridSize, duration); });      \
    }                                                                                              \
    Class* copyWithZone() const override {                                                         \
        return cc_makeOwned<Class>([&](Class* a) { return a->initWithSize(gridSize_, duration_); }); \
    }

class CCGridAction : public CCActionInterval {
    CC_GRID_ACTION_FACTORY(CCGridAction)

public:
    virtual bool initWithSize(ccGridSize gridSize, float duration);

    // Binds the grid (see the header comment).
    void startWithTarget(NSObject* target) override;
    // A new autoreleased grid for this action; the base is a precondition
    // failure ("Abstract class needs implementation") and answers nullptr.
    virtual CCGridBase* grid();
    // The effect played with time running backwards.
    CCActionInterval* reverse() const override;

    ccGridSize gridSize() const { return gridSize_; }
    void setGridSize(ccGridSize gridSize) { gridSize_ = gridSize; }

protected:
    // Whether the node's grid is of this action's mesh kind (its class or a subclass).
    virtual bool isGridOfKind(CCGridBase* grid) const { return false; }

    ccGridSize gridSize_{};
};

// Effects on the shared-vertex mesh.
class CCGrid3DAction : public CCGridAction {
    CC_GRID_ACTION_FACTORY(CCGrid3DAction)

public:
    CCGridBase* grid() override;

    // The target's vertices; (0, 0, 0) when it has no such grid.
    ccVertex3F vertex(ccGridSize pos) const;
    ccVertex3F originalVertex(ccGridSize pos) const;
    // Nothing happens without a grid.
    void setVertex(ccGridSize pos, const ccVertex3F& vertex);

protected:
    bool isGridOfKind(CCGridBase* grid) const override;
    CCGrid3D* targetGrid() const;
};

// Effects on the tiled mesh.
class CCTiledGrid3DAction : public CCGridAction {
    CC_GRID_ACTION_FACTORY(CCTiledGrid3DAction)

public:
    CCGridBase* grid() override;

    // The target's tiles; all zeros when it has no such grid.
    ccQuad3 tile(ccGridSize pos) const;
    ccQuad3 originalTile(ccGridSize pos) const;
    // Nothing happens without a grid.
    void setTile(ccGridSize pos, const ccQuad3& coords);

protected:
    bool isGridOfKind(CCGridBase* grid) const override;
    CCTiledGrid3D* targetGrid() const;
};

// --- amplitude wrappers ---------------------------------------------------------

// Runs an effect for the wrapper's own duration, setting the effect's
// amplitude rate each frame before its update. An effect without an amplitude
// is a precondition failure ("Abstract class needs implementation") at the
// first update.
class CCAmplitudeWrapper : public CCActionInterval {
public:
    bool initWithAction(CCActionInterval* action, float duration);

    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;

    float rate() const { return rate_; }
    void setRate(float rate) { rate_ = rate; }
    CCActionInterval* other() const { return other_; }

protected:
    ~CCAmplitudeWrapper() override;
    // The amplitude rate at time t.
    virtual float rateAt(float t) const = 0;

    float rate_ = 1.0f;
    CCActionInterval* other_ = nullptr;  // retained
};

#define CC_AMPLITUDE_WRAPPER(Class)                                                                   \
public:                                                                                               \
    static Class* actionWithAction(CCActionInterval* action, float duration) {                        \
        return cc_make<Class>([&](Class* a) { return a->initWithAction(action, duration); });         \
    }                                                                                                 \
    Class* copyWithZone() const override {                                                            \
        CCActionInterval* inner = ns_copy(other_);                                                    \
        Class* copy = cc_makeOwned<Class>([&](Class* a) { return a->initWithAction(inner, duration_); }); \
        ns_release(inner);                                                                            \
        if (copy) copy->rate_ = rate_;                                                                \
        return copy;                                                                                  \
    }                                                                                                 \
    /* The same wrapper around the effect played backwards. */                                        \
    CCActionInterval* reverse() const override {                                                      \
        CCActionInterval* inner = other_ ? other_->reverse() : nullptr;                               \
        return inner ? actionWithAction(inner, duration_) : nullptr;                                  \
    }                                                                                                 \
                                                                                                      \
protected:                                                                                            \
    float rateAt(float t) const override;

// Strength rises from 0 to full: t^rate.
class CCAccelAmplitude : public CCAmplitudeWrapper {
    CC_AMPLITUDE_WRAPPER(CCAccelAmplitude)
};

// Strength falls from full to 0: (1 - t)^rate.
class CCDeccelAmplitude : public CCAmplitudeWrapper {
    CC_AMPLITUDE_WRAPPER(CCDeccelAmplitude)
};

// Strength peaks at the middle of the duration.
class CCAccelDeccelAmplitude : public CCAmplitudeWrapper {
    CC_AMPLITUDE_WRAPPER(CCAccelDeccelAmplitude)
};

// --- instant actions on the grid --------------------------------------------------

// Sets the target's active grid inactive; the grid stays on the node.
class CCStopGrid : public CCActionInstant {
public:
    static CCStopGrid* action();
    CCStopGrid* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
};

// Lets the next `times` grid actions take over the target's active grid.
class CCReuseGrid : public CCActionInstant {
public:
    static CCReuseGrid* actionWithTimes(int times);
    bool initWithTimes(int times);
    CCReuseGrid* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;

    int times() const { return t_; }

private:
    int t_ = 0;
};
