/*
 * Drives one named float property of the target from a start value to an end value over the
 * action's duration. startWithTarget decides once how the key will be written: through the
 * target's key-value coding, through a fixed table of node setters, or through the colour
 * protocol's opacity. update then writes the interpolated value each frame. stop clears that
 * decision, so a later start resolves the key afresh, and copyWithZone and reverse rebuild the
 * action from the stored key and endpoints.
 */
#include "actions/CCActionTween.h"

#include "CCNode.h"
#include "actions/CCActionTargets.h"
#include "ccMacros.h"

CCActionTween* CCActionTween::actionWithDuration(float duration, const std::string& key, float from, float to) {
    return cc_make<CCActionTween>([&](CCActionTween* a) { return a->initWithDuration(duration, key, from, to); });
}

bool CCActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    key_ = key;
    from_ = from;
    to_ = to;
    return true;
}

CCActionTween* CCActionTween::copyWithZone() const {
    return cc_makeOwned<CCActionTween>([&](CCActionTween* a) { return a->initWithDuration(duration_, key_, from_, to_); });
}

void CCActionTween::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // Recomputed on every start from the stored endpoints, so update never needs them both.
    delta_ = to_ - from_;

    coded_ = dynamic_cast<CCKeyValueCoding*>(target);
    rgba_ = dynamic_cast<CCRGBAProtocol*>(target);
    property_ = Property::None;
    if (targetNode()) {
        static const struct {
            const char* key;
            Property property;
        } kNodeKeys[] = {{"rotation", Property::Rotation}, {"scale", Property::Scale},   {"scaleX", Property::ScaleX},
                         {"scaleY", Property::ScaleY},     {"skewX", Property::SkewX},   {"skewY", Property::SkewY},
                         {"vertexZ", Property::VertexZ}};
        // There is no break, but the keys are distinct, so at most one entry matches.
        for (const auto& k : kNodeKeys)
            if (key_ == k.key) property_ = k.property;
    }
    // Checked outside the node test, so any target with the colour protocol qualifies, node or
    // not.
    if (key_ == "opacity" && rgba_) property_ = Property::Opacity;
    // A coded target may still answer the key at update time, so only a target with neither route
    // is logged.
    if (property_ == Property::None && !coded_ && target)
        CCLOG("engine: CCActionTween: %s has no float property \"%s\"", target->className().c_str(), key_.c_str());
}

void CCActionTween::stop() {
    property_ = Property::None;
    coded_ = nullptr;
    rgba_ = nullptr;
    CCActionInterval::stop();
}

void CCActionTween::update(float t) {
    // Example: from 10 to 30 gives delta 20, and at t = 0.25 the value is 30 - 0.75 * 20 = 15; t =
    // 1 lands exactly on to.
    float value = to_ - (1 - t) * delta_;
    // The target's own answer first; the node's properties when it has none for the key.
    if (coded_ && coded_->setValueForKey(key_, value)) return;
    switch (property_) {
        case Property::None: break;
        case Property::Rotation: targetNode()->setRotation(value); break;
        case Property::Scale: targetNode()->setScale(value); break;
        case Property::ScaleX: targetNode()->setScaleX(value); break;
        case Property::ScaleY: targetNode()->setScaleY(value); break;
        case Property::SkewX: targetNode()->setSkewX(value); break;
        case Property::SkewY: targetNode()->setSkewY(value); break;
        case Property::VertexZ: targetNode()->setVertexZ(value); break;
        case Property::Opacity: rgba_->setOpacity(ccActionByteFromFloat(value)); break;
    }
}

// Built through actionWithDuration, whereas copyWithZone builds through cc_makeOwned.
CCActionTween* CCActionTween::reverse() const { return actionWithDuration(duration_, key_, to_, from_); }
