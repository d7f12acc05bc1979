/*
 * Keeps every scheduled display link in one list, which refreshAll walks once per screen refresh,
 * calling each target when its interval is reached. The list holds a retain on each link from
 * addToRunLoop until invalidate. invalidate empties the link's slot, and refreshAll compacts the
 * list after its walk. While tracking is set, refreshAll does nothing, so no link counts or fires.
 */
#include "ui/CADisplayLink.h"

#include <algorithm>

namespace {
std::vector<CADisplayLink*>& links() {
    static std::vector<CADisplayLink*> l;
    return l;
}
bool tracking = false;
}  // namespace

CADisplayLink* CADisplayLink::displayLinkWithTarget(NSObject* target, SEL_CallFuncO selector) {
    auto* link = new CADisplayLink();
    link->target_ = ns_retain(target);
    link->selector_ = selector;
    return ns_autorelease(link);
}

CADisplayLink::~CADisplayLink() { CC_SAFE_RELEASE(target_); }

void CADisplayLink::addToRunLoop() {
    // An invalidated link has no target and cannot rejoin the list.
    if (scheduled_ || !target_) return;
    scheduled_ = true;
    retain();
    links().push_back(this);
}

void CADisplayLink::invalidate() {
    CC_SAFE_RELEASE_NULL(target_);
    if (!scheduled_) return;
    scheduled_ = false;
    auto& l = links();
    auto it = std::find(l.begin(), l.end(), this);
    if (it != l.end()) *it = nullptr;  // compacted after the walk
    release();
}

void CADisplayLink::refresh(double now) {
    if (paused_ || !target_) return;
    // With an interval of 2, the count reaches 2 on every second refresh, which fires and resets
    // it.
    if (++refreshesSinceFire_ < frameInterval_) return;
    refreshesSinceFire_ = 0;
    timestamp_ = now;
    NSObject* target = target_;
    // Both are kept alive through the call, since the target may invalidate the link, which
    // releases the link and the target.
    target->retain();
    retain();
    (target->*selector_)(this);
    release();
    target->release();
}

void CADisplayLink::refreshAll(double now) {
    if (tracking) return;
    auto& l = links();
    // Links added during the walk wait for the next refresh; invalidated ones leave a hole.
    size_t n = l.size();
    for (size_t i = 0; i < n; ++i)
        if (CADisplayLink* link = l[i]) link->refresh(now);
    l.erase(std::remove(l.begin(), l.end(), nullptr), l.end());
}

bool CADisplayLink::anyActive() {
    auto& l = links();
    return std::any_of(l.begin(), l.end(), [](CADisplayLink* k) { return k && !k->paused_; });
}

void CADisplayLink::setTrackingMode(bool t) { tracking = t; }
