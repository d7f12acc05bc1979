#pragma once
// Tweens one float property reached by name from `from` to `to`. Targets that
// adopt CCKeyValueCoding are asked by key first; on nodes the keys "rotation",
// "scale", "scaleX", "scaleY", "skewX", "skewY", "vertexZ" and, for coloured
// nodes, "opacity" are understood. A key nothing answers is logged once at the
// start and the target left unchanged.
#include <string>

#include "actions/CCActionInterval.h"

class CCKeyValueCoding;

class CCActionTween : public CCActionInterval {
public:
    static CCActionTween* actionWithDuration(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    // Keeps the key, from and to.
    CCActionTween* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    // The property becomes to - (1 - t) * (to - from).
    void update(float t) override;
    // The same key with from and to swapped.
    CCActionTween* reverse() const override;

    const std::string& key() const { return key_; }
    float from() const { return from_; }
    float to() const { return to_; }

protected:
    enum class Property { None, Rotation, Scale, ScaleX, ScaleY, SkewX, SkewY, VertexZ, Opacity };

    std::string key_;
    float from_ = 0.0f;
    float to_ = 0.0f;
    float delta_ = 0.0f;
    Property property_ = Property::None;  // resolved at the start
    CCKeyValueCoding* coded_ = nullptr;
    CCRGBAProtocol* rgba_ = nullptr;
};
