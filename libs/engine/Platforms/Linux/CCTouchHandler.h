#pragma once
// The touch dispatcher's record of one registered delegate: the delegate
// (retained, so a registered delegate lives until it is removed), its
// priority (lower is served earlier) and which phase callbacks it answers.
#include <cstdint>

#include "Platforms/Linux/CCTouchDelegateProtocol.h"
#include "foundation/NSObject.h"

// Bits of enabledSelectors, one per phase.
enum : int32_t {
    kCCTouchSelectorBeganBit = 1 << 0,
    kCCTouchSelectorMovedBit = 1 << 1,
    kCCTouchSelectorEndedBit = 1 << 2,
    kCCTouchSelectorCancelledBit = 1 << 3,
    kCCTouchSelectorAllBits = kCCTouchSelectorBeganBit | kCCTouchSelectorMovedBit | kCCTouchSelectorEndedBit |
                              kCCTouchSelectorCancelledBit,
};

class CCTouchHandler : public NSObject {
public:
    // Autoreleased; nullptr when the delegate is refused.
    static CCTouchHandler* handlerWithDelegate(NSObject* delegate, int32_t priority);
    // A nil delegate is a precondition failure. enabledSelectors starts at 0.
    bool initWithDelegate(NSObject* delegate, int32_t priority);

    NSObject* delegate() const { return delegate_; }
    // Retains the new delegate, releases the old one.
    void setDelegate(NSObject* delegate) { ns_assign(delegate_, delegate); }
    int32_t priority() const { return priority_; }
    void setPriority(int32_t priority) { priority_ = priority; }
    int32_t enabledSelectors() const { return enabledSelectors_; }
    void setEnabledSelectors(int32_t bits) { enabledSelectors_ = bits; }

    std::string description() const override;

protected:
    ~CCTouchHandler() override;

    NSObject* delegate_ = nullptr;  // retained
    int32_t priority_ = 0;
    int32_t enabledSelectors_ = 0;
};

// Delivers sets of touches: the bits are set for the CCTouches...Delegate
// interfaces that the delegate derives from.
class CCStandardTouchHandler : public CCTouchHandler {
public:
    static CCStandardTouchHandler* handlerWithDelegate(NSObject* delegate, int32_t priority);
    bool initWithDelegate(NSObject* delegate, int32_t priority);

protected:
    ~CCStandardTouchHandler() override = default;
};

// Delivers one touch at a time and remembers the touches its delegate claimed.
// The delegate must be a CCTargetedTouchDelegate (ccTouchBegan is required);
// the other bits follow the optional CCTouch...Delegate interfaces.
class CCTargetedTouchHandler : public CCTouchHandler {
public:
    static CCTargetedTouchHandler* handlerWithDelegate(NSObject* delegate, int32_t priority, bool swallowsTouches);
    bool initWithDelegate(NSObject* delegate, int32_t priority, bool swallowsTouches);

    bool swallowsTouches() const { return swallowsTouches_; }
    void setSwallowsTouches(bool swallows) { swallowsTouches_ = swallows; }

    // The touches claimed and not yet ended or cancelled, in claiming order.
    // They are retained, so a claimed touch keeps its identity.
    const UITouchSet& claimedTouches() const { return claimedTouches_; }
    bool hasClaimed(const UITouch* touch) const;
    // Adding a touch that is already claimed changes nothing.
    void addClaimedTouch(UITouch* touch);
    // Removing a touch that is not claimed changes nothing.
    void removeClaimedTouch(UITouch* touch);

protected:
    ~CCTargetedTouchHandler() override;

private:
    bool swallowsTouches_ = false;
    UITouchSet claimedTouches_;  // retained
};
