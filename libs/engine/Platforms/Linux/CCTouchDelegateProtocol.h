#pragma once
// What touch delegates answer. Delegates are engine objects (NSObject) that
// register with the touch dispatcher.
//
// Targeted delegates see one touch at a time: ccTouchBegan is required and
// claims the touch by answering true; the moved, ended and cancelled callbacks
// are optional. Standard delegates see the set of touches that is left; all
// four callbacks are optional. An optional callback is answered by deriving
// from its own interface below, which is how the dispatcher tells whether to
// send it:
//
//   class Paint : public CCLayer, public CCTouchesMovedDelegate { ... };
//   class Drag : public NSObject, public CCTargetedTouchDelegate, public CCTouchEndedDelegate { ... };
#include "ui/UITouch.h"

// --- targeted delegates

class CCTargetedTouchDelegate {
public:
    virtual ~CCTargetedTouchDelegate() = default;
    // True claims the touch: its later phases then come to this delegate.
    virtual bool ccTouchBegan(UITouch* touch, UIEvent* event) = 0;
};

class CCTouchMovedDelegate {
public:
    virtual ~CCTouchMovedDelegate() = default;
    virtual void ccTouchMoved(UITouch* touch, UIEvent* event) = 0;
};

class CCTouchEndedDelegate {
public:
    virtual ~CCTouchEndedDelegate() = default;
    virtual void ccTouchEnded(UITouch* touch, UIEvent* event) = 0;
};

class CCTouchCancelledDelegate {
public:
    virtual ~CCTouchCancelledDelegate() = default;
    virtual void ccTouchCancelled(UITouch* touch, UIEvent* event) = 0;
};

// --- standard delegates

// Adopted by objects meant to be standard delegates; it answers nothing by itself.
class CCStandardTouchDelegate {
public:
    virtual ~CCStandardTouchDelegate() = default;
};

class CCTouchesBeganDelegate {
public:
    virtual ~CCTouchesBeganDelegate() = default;
    virtual void ccTouchesBegan(const UITouchSet& touches, UIEvent* event) = 0;
};

class CCTouchesMovedDelegate {
public:
    virtual ~CCTouchesMovedDelegate() = default;
    virtual void ccTouchesMoved(const UITouchSet& touches, UIEvent* event) = 0;
};

class CCTouchesEndedDelegate {
public:
    virtual ~CCTouchesEndedDelegate() = default;
    virtual void ccTouchesEnded(const UITouchSet& touches, UIEvent* event) = 0;
};

class CCTouchesCancelledDelegate {
public:
    virtual ~CCTouchesCancelledDelegate() = default;
    virtual void ccTouchesCancelled(const UITouchSet& touches, UIEvent* event) = 0;
};
