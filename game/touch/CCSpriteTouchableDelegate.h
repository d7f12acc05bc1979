#pragma once
// What a touchable sprite reports to its delegate. Every report is optional:
// a delegate answers one by deriving from its interface (all share
// CCSpriteTouchableDelegate as a virtual base), and the sprite sends only the
// reports the delegate answers.
#include "foundation/CGGeometry.h"

class CCSpriteTouchable;

class CCSpriteTouchableDelegate {
public:
    virtual ~CCSpriteTouchableDelegate() = default;
};

// A tap (or a double tap that the sprite did not arm) inside the sprite.
class CCSpriteTouchableTouchDelegate : public virtual CCSpriteTouchableDelegate {
public:
    virtual void _didTouchSprite(CCSpriteTouchable* sprite) = 0;
};

// A tap inside the sprite, with the touch in GL coordinates (origin bottom left).
class CCSpriteTouchableLocationDelegate : public virtual CCSpriteTouchableDelegate {
public:
    virtual void _didTouchSprite(CCSpriteTouchable* sprite, CGPoint glLocation) = 0;
};

// A tap or double tap outside the sprite.
class CCSpriteTouchableMissDelegate : public virtual CCSpriteTouchableDelegate {
public:
    virtual void _didNotTouchSprite(CCSpriteTouchable* sprite) = 0;
};

// A double tap inside the sprite after a tap inside it.
class CCSpriteTouchableDoubleTapDelegate : public virtual CCSpriteTouchableDelegate {
public:
    virtual void _didDoubleTapSprite(CCSpriteTouchable* sprite) = 0;
};
