#pragma once
// What actions need of their targets beyond CCNode. Drawing nodes adopt these
// next to their node base (class CCSprite : public CCNode, public CCRGBAProtocol, ...);
// an action finds them on its target with dynamic_cast at its start, and an
// action whose target lacks the protocol leaves it untouched.
#include <string>

#include "ccTypes.h"

class CCArray;
class NSObject;

// Coloured nodes: sprites, labels, colour layers, menu items, progress timers.
class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(ccColor3B color) = 0;
    virtual ccColor3B color() const = 0;
    virtual GLubyte opacity() const = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    // Optional.
    virtual void setOpacityModifyRGB(bool modify) {}
    virtual bool doesOpacityModifyRGB() const { return false; }
};

// Nodes that can be mirrored (sprites).
class CCFlipProtocol {
public:
    virtual ~CCFlipProtocol() = default;
    virtual void setFlipX(bool flip) = 0;
    virtual void setFlipY(bool flip) = 0;
};

// Nodes that show one sprite frame at a time (sprites). Frames are engine
// objects (sprite frames); the display compares them by content, not identity.
class CCFrameDisplayProtocol {
public:
    virtual ~CCFrameDisplayProtocol() = default;
    virtual void setDisplayFrame(NSObject* frame) = 0;
    virtual bool isFrameDisplayed(NSObject* frame) const = 0;
    // A new, autoreleased frame describing what is shown now.
    virtual NSObject* displayedFrame() = 0;
};

// A frame animation: frames shown in turn, each for `delay` seconds. The
// implementing class is an engine object (it derives from NSObject too).
class CCAnimationProtocol {
public:
    virtual ~CCAnimationProtocol() = default;
    // The frames in playing order.
    virtual CCArray* frames() const = 0;
    virtual float delay() const = 0;
    // A new, autoreleased animation of the receiver's class with these frames
    // (named apart from the class factories, which take the same arguments).
    virtual CCAnimationProtocol* makeAnimation(CCArray* frames, float delay) const = 0;
};

// Nodes showing a percentage from 0 to 100 (progress timers).
class CCPercentageProtocol {
public:
    virtual ~CCPercentageProtocol() = default;
    virtual float percentage() const = 0;
    virtual void setPercentage(float percentage) = 0;
};

// Float properties reached by name (the property tween). CCNode's own float
// properties are reached without it.
class CCKeyValueCoding {
public:
    virtual ~CCKeyValueCoding() = default;
    // Answers false when the object has no such property.
    virtual bool setValueForKey(const std::string& key, float value) = 0;
};
