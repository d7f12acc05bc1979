#pragma once
// Passes mute and enable on to a list of members.
#include <vector>

#include "CDAudioInterruptProtocol.h"
#include "foundation/NSObject.h"

class CDAudioInterruptTargetGroup : public NSObject, public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup() = default;
    bool init();

    // The member takes the group's current mute and enable, then joins (retained).
    // It must be an NSObject that speaks the protocol.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    // Removes that very object.
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    size_t count() const { return children_.size(); }

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

protected:
    ~CDAudioInterruptTargetGroup() override;

private:
    bool mute_ = false;
    bool enabled_ = true;
    std::vector<CDAudioInterruptProtocol*> children_;
};
