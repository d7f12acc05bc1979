#pragma once
// Moving one float property of an audio object from a start to an end value
// as the caller advances t from 0 to 1. Modifiers keep no clock: whoever
// drives them calls modify(t).
#include <typeinfo>

#include "foundation/NSObject.h"

enum tCDInterpolationType : int {
    kIT_Linear = 0,
    kIT_SCurve = 1,
    kIT_Exponential = 2,
};

class CDFloatInterpolator : public NSObject {
public:
    CDFloatInterpolator() = default;
    bool init(int type, float startVal, float endVal);

    // Exactly `end` for t >= 1 (and for a t that is not a number); 0 for an
    // unknown type below that. Negative t extrapolates.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }

private:
    float start_ = 0.0f;
    float end_ = 0.0f;
    float lastValue_ = 0.0f;
    int interpolationType_ = kIT_Linear;
};

class CDPropertyModifier : public NSObject {
public:
    CDPropertyModifier() = default;
    // Retains the target. Nothing checks it against _allowableType().
    bool init(NSObject* target, int interpolationType, float startVal, float endVal);

    // Below t = 1 sets the curve's value; from t = 1 on sets the end value and,
    // when asked to, stops the target.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool value) { stopTargetWhenComplete_ = value; }
    NSObject* target() const { return target_; }

    // Hooks of the concrete modifiers.
    virtual void _setTargetProperty(float value) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    virtual const std::type_info& _allowableType() const { return typeid(NSObject); }

protected:
    ~CDPropertyModifier() override;

    CDFloatInterpolator* interpolator_ = nullptr;  // owned
    float startValue_ = 0.0f;
    float endValue_ = 0.0f;
    NSObject* target_ = nullptr;  // retained
    bool stopTargetWhenComplete_ = false;
};

// Gain of a CDSoundSource; stops it at the end.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;
};

// Pan of a CDSoundSource; stops it at the end.
class CDSoundSourcePanner : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;
};

// Pitch of a CDSoundSource; stops it at the end.
class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;
};

// Master gain of a CDSoundEngine; stops all its sounds at the end.
class CDSoundEngineFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;
};

// Volume of a CDLongAudioSource; pauses it at the end, so it can resume.
class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;
};
