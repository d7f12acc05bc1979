/*
 * Maps a progress value t to a float with CDFloatInterpolator and writes it into one property of a
 * target through virtual hooks. init builds a fresh interpolator and copies the start and end
 * values into it; the setters keep both copies in step. modify asks the curve below t = 1 and
 * writes the exact end value from t = 1 on. Each concrete modifier reaches its target by
 * dynamic_cast, so a target of another class makes its hooks do nothing and its getter answer 0.
 */
#include "CDPropertyModifier.h"

#include <cmath>

#include "CDLongAudioSource.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

// ---- CDFloatInterpolator ----

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    interpolationType_ = type;
    start_ = startVal;
    end_ = endVal;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    // The end is returned before the switch, so no curve has to land exactly on it.
    if (t >= 1.0f || std::isnan(t)) return end_;
    const float s = start_;
    const float e = end_;
    switch (interpolationType_) {
        case kIT_Linear: return s + (e - s) * t;
        case kIT_SCurve: {
            const double td = t;
            // Smoothstep, in double: t = 0.25 gives 0.0625 × 2.5 = 0.15625, and t = 0.5 gives 0.5.
            const float u = static_cast<float>(td * td * (3.0 - 2.0 * td));
            return s + (e - s) * u;
        }
        case kIT_Exponential:
            if (e > s) {
                if (t == 0.0f) return s;
                // Rising values ease in: from 0 to 1 at t = 0.5 gives 2^-5 − 0.001 = 0.03025; t =
                // 0 is special-cased to exactly the start.
                return s + (e - s) * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
            }
            // Falling values ease out: from 1 to 0 at t = 0.5 gives 1 − (1 − 2^-5) = 0.03125.
            return s + (e - s) * (1.0f - std::pow(2.0f, -10.0f * t));
        default: return 0.0f;
    }
}

// ---- CDPropertyModifier ----

bool CDPropertyModifier::init(NSObject* target, int interpolationType, float startVal, float endVal) {
    ns_assign(target_, target);
    startValue_ = startVal;
    endValue_ = endVal;
    // Releases a previous interpolator, so init may be called again on the same modifier.
    CC_SAFE_RELEASE(interpolator_);
    interpolator_ = new CDFloatInterpolator();
    interpolator_->init(interpolationType, startVal, endVal);
    stopTargetWhenComplete_ = false;
    return true;
}

CDPropertyModifier::~CDPropertyModifier() {
    CC_SAFE_RELEASE(target_);
    CC_SAFE_RELEASE(interpolator_);
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        // Without an interpolator the start value is held until t reaches 1.
        _setTargetProperty(interpolator_ ? interpolator_->interpolate(t) : startValue_);
        return;
    }
    _setTargetProperty(endValue_);
    // Every call with t ≥ 1 writes the end value and, with the flag set, stops the target again.
    if (stopTargetWhenComplete_) _stopTarget();
}

void CDPropertyModifier::setStartValue(float value) {
    startValue_ = value;
    if (interpolator_) interpolator_->setStart(value);
}

void CDPropertyModifier::setEndValue(float value) {
    endValue_ = value;
    if (interpolator_) interpolator_->setEnd(value);
}

int CDPropertyModifier::interpolationType() const {
    // Answers linear when no interpolator has been made by init.
    return interpolator_ ? interpolator_->interpolationType() : kIT_Linear;
}

void CDPropertyModifier::setInterpolationType(int type) {
    if (interpolator_) interpolator_->setInterpolationType(type);
}

// ---- Sound-source modifiers ----

// A target of another kind is left alone rather than misread.
namespace {
CDSoundSource* soundSource(NSObject* target) { return dynamic_cast<CDSoundSource*>(target); }
CDSoundEngine* soundEngine(NSObject* target) { return dynamic_cast<CDSoundEngine*>(target); }
CDLongAudioSource* longSource(NSObject* target) { return dynamic_cast<CDLongAudioSource*>(target); }
}  // namespace

void CDSoundSourceFader::_setTargetProperty(float value) {
    if (auto* s = soundSource(target_)) s->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    auto* s = soundSource(target_);
    return s ? s->gain() : 0.0f;
}
void CDSoundSourceFader::_stopTarget() {
    if (auto* s = soundSource(target_)) s->stop();
}
const std::type_info& CDSoundSourceFader::_allowableType() const { return typeid(CDSoundSource); }

void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (auto* s = soundSource(target_)) s->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    auto* s = soundSource(target_);
    return s ? s->pan() : 0.0f;
}
void CDSoundSourcePanner::_stopTarget() {
    if (auto* s = soundSource(target_)) s->stop();
}
const std::type_info& CDSoundSourcePanner::_allowableType() const { return typeid(CDSoundSource); }

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (auto* s = soundSource(target_)) s->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    auto* s = soundSource(target_);
    return s ? s->pitch() : 0.0f;
}
void CDSoundSourcePitchBender::_stopTarget() {
    if (auto* s = soundSource(target_)) s->stop();
}
const std::type_info& CDSoundSourcePitchBender::_allowableType() const { return typeid(CDSoundSource); }

void CDSoundEngineFader::_setTargetProperty(float value) {
    if (auto* e = soundEngine(target_)) e->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    auto* e = soundEngine(target_);
    return e ? e->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (auto* e = soundEngine(target_)) e->stopAllSounds();
}
const std::type_info& CDSoundEngineFader::_allowableType() const { return typeid(CDSoundEngine); }

void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (auto* l = longSource(target_)) l->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    auto* l = longSource(target_);
    return l ? l->volume() : 0.0f;
}
void CDLongAudioSourceFader::_stopTarget() {
    // Paused rather than stopped, so the long source can resume from where the fade ended.
    if (auto* l = longSource(target_)) l->pause();
}
const std::type_info& CDLongAudioSourceFader::_allowableType() const { return typeid(CDLongAudioSource); }
