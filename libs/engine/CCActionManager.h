#pragma once
// The process-wide owner of running actions. Each target with actions has one
// record holding its actions in the order they were added; the manager steps
// them all once per frame from the shared scheduler (update at priority 0).
//
// Actions and their targets are retained while the action runs. An action is
// started (startWithTarget) the moment it is added, so instant actions do their
// work inside addAction. A finished action is sent stop and released; a removed
// one is only released. Any action's step may add or remove actions of any
// target, its own included: an action removed during its own step lives until
// the step returns, and a target that loses its last action during its turn is
// dropped at the end of that turn. Main thread only.
#include <cstdint>

#include "Support/ccPointerMap.h"
#include "Support/ccRecordPool.h"
#include "foundation/NSObject.h"

class CCAction;

class CCActionManager : public NSObject {
public:
    // Created on first use; registers its update with the shared scheduler.
    static CCActionManager* sharedManager();
    // Unschedules and releases the shared manager; the next sharedManager() makes a new one.
    static void purgeSharedManager();

    // A second instance while the shared one exists is a precondition failure.
    CCActionManager();
    bool init();

    // Starts the action on the target at once. `paused` applies only to a target
    // that has no actions yet; a known target keeps its own paused state.
    void addAction(CCAction* action, NSObject* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(NSObject* target);
    // Removes the action from the list of its originalTarget.
    void removeAction(CCAction* action);
    // The first action of the target with the tag (and that target as its originalTarget).
    void removeActionByTag(int tag, NSObject* target);
    // The first action of the target with the tag, or nullptr.
    CCAction* getActionByTag(int tag, NSObject* target);
    uint32_t numberOfRunningActionsInTarget(NSObject* target);
    // Unknown targets are left alone.
    void pauseTarget(NSObject* target);
    void resumeTarget(NSObject* target);
    // Whether the target has a record that is paused (false for unknown targets).
    bool isTargetPaused(NSObject* target);

    // One frame: every record in the order its target first got an action.
    void update(float dt) override;

protected:
    ~CCActionManager() override;

private:
    struct Record;
    Record* recordOf(const NSObject* target) const { return static_cast<Record*>(recordsByTarget_.find(target)); }
    void deleteRecord(Record* record);
    void removeActionAtIndex(uint32_t index, Record* record);
    static void prefetchAhead(const Record* record);

    // In the order their targets first got an action; they come from one arena.
    Record* first_ = nullptr;
    Record* last_ = nullptr;
    ccRecordPool records_;
    ccPointerMap recordsByTarget_;
    // The walk's place: only one record is stepped at a time.
    Record* currentTarget = nullptr;
    // The walk's far fetching: records whose memory is fetched in this step.
    static constexpr int kFarAhead = 32;
    Record* firstAhead_ = nullptr;
    Record* innerAhead_ = nullptr;
    bool currentTargetSalvaged = false;
    uint32_t stepIndex_ = 0;     // slot being stepped in currentTarget
    CCAction* stepAction_ = nullptr;  // being stepped; not retained
    bool stepActionKept_ = false;     // stepAction_ was removed during its own step and holds an extra retain
};
