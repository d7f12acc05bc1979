/*
 * Keeps a retained list of members that speak the interrupt protocol and passes the group's mute
 * and enable on to them. A joining member is first brought to the group's current state, so a
 * later change needs to reach members only when the value really changes.
 */
#include "CDAudioInterruptTargetGroup.h"

#include <algorithm>

namespace {
// Retain and release work on NSObject, so each member is cast across to it; a member that is not
// an NSObject gives null here.
NSObject* asObject(CDAudioInterruptProtocol* member) { return dynamic_cast<NSObject*>(member); }
}  // namespace

bool CDAudioInterruptTargetGroup::init() {
    mute_ = false;
    enabled_ = true;
    children_.reserve(32);
    return true;
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* member : children_) ns_release(asObject(member));
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget) {
    if (!interruptibleTarget) return;
    interruptibleTarget->setMute(mute_);
    interruptibleTarget->setEnabled(enabled_);
    ns_retain(asObject(interruptibleTarget));
    children_.push_back(interruptibleTarget);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget) {
    auto it = std::find(children_.begin(), children_.end(), interruptibleTarget);
    if (it == children_.end()) return;
    children_.erase(it);
    ns_release(asObject(interruptibleTarget));
}

void CDAudioInterruptTargetGroup::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    mute_ = muteValue;
    for (CDAudioInterruptProtocol* member : children_) member->setMute(muteValue);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    for (CDAudioInterruptProtocol* member : children_) member->setEnabled(enabledValue);
}
