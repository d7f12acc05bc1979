#pragma once
// Instant actions do their whole work in startWithTarget and are done after
// their first step (which shows t = 1 and changes nothing more). Handed to
// runAction they therefore act before runAction returns; inside a sequence,
// when the sequence reaches them.
#include <functional>
#include <string>

#include "actions/CCAction.h"
#include "foundation/CGGeometry.h"
#include "foundation/Selector.h"

// Selector shapes of the call-back actions that pass the node.
using SEL_CallFuncN = void (NSObject::*)(CCNode*);
using SEL_CallFuncND = void (NSObject::*)(CCNode*, void*);
#define callfuncN_selector(M) static_cast<SEL_CallFuncN>(&M)
#define callfuncND_selector(M) static_cast<SEL_CallFuncND>(&M)

class CCActionInstant : public CCFiniteTimeAction {
public:
    bool init() override;
    CCActionInstant* copyWithZone() const override;
    bool isDone() const override;
    void step(float dt) override;
    void update(float t) override;
    // An autoreleased copy.
    CCFiniteTimeAction* reverse() const override;
};

class CCShow : public CCActionInstant {
public:
    static CCShow* action();
    CCShow* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCFiniteTimeAction* reverse() const override;
};

class CCHide : public CCActionInstant {
public:
    static CCHide* action();
    CCHide* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCFiniteTimeAction* reverse() const override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    static CCToggleVisibility* action();
    CCToggleVisibility* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
};

// Targets adopting CCFlipProtocol.
class CCFlipX : public CCActionInstant {
public:
    static CCFlipX* actionWithFlipX(bool flip);
    bool initWithFlipX(bool flip);
    void startWithTarget(NSObject* target) override;
    CCFiniteTimeAction* reverse() const override;
    CCFlipX* copyWithZone() const override;
    bool flipX() const { return flipX_; }

protected:
    bool flipX_ = false;
};

class CCFlipY : public CCActionInstant {
public:
    static CCFlipY* actionWithFlipY(bool flip);
    bool initWithFlipY(bool flip);
    void startWithTarget(NSObject* target) override;
    CCFiniteTimeAction* reverse() const override;
    CCFlipY* copyWithZone() const override;
    bool flipY() const { return flipY_; }

protected:
    bool flipY_ = false;
};

class CCPlace : public CCActionInstant {
public:
    static CCPlace* actionWithPosition(CGPoint position);
    bool initWithPosition(CGPoint position);
    CCPlace* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CGPoint position() const { return position_; }

protected:
    CGPoint position_{};
};

// --- call-backs ---------------------------------------------------------------
// The call-back object (and the argument object of the O form) is retained
// until the action goes: a scene that ends a sequence with a call to itself
// stays alive until the sequence finishes or is removed.

// Calls a selector without arguments.
class CCCallFunc : public CCActionInstant {
public:
    static CCCallFunc* actionWithTarget(NSObject* target, SEL_CallFunc selector);
    bool initWithTarget(NSObject* target, SEL_CallFunc selector);

    // "<Class = ADDRESS | Tag = n | target = TargetClass | selector = CODE>"
    std::string description() const override;
    CCCallFunc* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    virtual void execute();

    NSObject* targetCallback() const { return targetCallback_; }
    virtual void setTargetCallback(NSObject* target);

protected:
    ~CCCallFunc() override;
    // The selector's bits for the description; each form keeps its own shape.
    virtual const void* selectorCode() const;

    NSObject* targetCallback_ = nullptr;  // retained
    SEL_CallFunc selector_ = nullptr;
};

// Calls a selector with the node the action runs on.
class CCCallFuncN : public CCCallFunc {
public:
    static CCCallFuncN* actionWithTarget(NSObject* target, SEL_CallFuncN selector);
    bool initWithTarget(NSObject* target, SEL_CallFuncN selector);
    CCCallFuncN* copyWithZone() const override;
    void execute() override;

protected:
    const void* selectorCode() const override;

    SEL_CallFuncN selectorN_ = nullptr;
};

// Calls a selector with the node and a pointer that is passed on unchanged and never freed.
// The call goes through one callable bound to the current call-back object: changing
// the object binds the selector to the new one.
class CCCallFuncND : public CCCallFuncN {
public:
    using Callback = std::function<void(CCNode*, void*)>;

    static CCCallFuncND* actionWithTarget(NSObject* target, SEL_CallFuncND selector, void* data);
    bool initWithTarget(NSObject* target, SEL_CallFuncND selector, void* data);
    CCCallFuncND* copyWithZone() const override;
    void execute() override;
    void setTargetCallback(NSObject* target) override;

    const Callback& callbackMethod() const { return callbackMethod_; }
    // Replaces the call; setting a call-back object afterwards binds the selector again.
    void setCallbackMethod(Callback callback) { callbackMethod_ = std::move(callback); }
    void* data() const { return data_; }

protected:
    void bind();
    const void* selectorCode() const override;

    void* data_ = nullptr;  // not owned
    SEL_CallFuncND selectorND_ = nullptr;
    Callback callbackMethod_;
};

// Calls a selector with an object, retained by the action.
class CCCallFuncO : public CCCallFunc {
public:
    static CCCallFuncO* actionWithTarget(NSObject* target, SEL_CallFuncO selector, NSObject* object);
    bool initWithTarget(NSObject* target, SEL_CallFuncO selector, NSObject* object);
    CCCallFuncO* copyWithZone() const override;
    void execute() override;

    NSObject* object() const { return object_; }
    void setObject(NSObject* object);

protected:
    ~CCCallFuncO() override;
    const void* selectorCode() const override;

    SEL_CallFuncO selectorO_ = nullptr;
    NSObject* object_ = nullptr;  // retained
};

// Calls a block without arguments.
class CCCallBlock : public CCActionInstant {
public:
    using Block = std::function<void()>;
    static CCCallBlock* actionWithBlock(Block block);
    bool initWithBlock(Block block);
    CCCallBlock* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    virtual void execute();

protected:
    Block block_;
};

// Calls a block with the node.
class CCCallBlockN : public CCActionInstant {
public:
    using Block = std::function<void(CCNode*)>;
    static CCCallBlockN* actionWithBlock(Block block);
    bool initWithBlock(Block block);
    CCCallBlockN* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    virtual void execute();

protected:
    Block block_;
};

// Calls a block with an object, retained by the action.
class CCCallBlockO : public CCActionInstant {
public:
    using Block = std::function<void(NSObject*)>;
    static CCCallBlockO* actionWithBlock(Block block, NSObject* object);
    bool initWithBlock(Block block, NSObject* object);
    CCCallBlockO* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    virtual void execute();

    NSObject* object() const { return object_; }
    void setObject(NSObject* object);

protected:
    ~CCCallBlockO() override;

    Block block_;
    NSObject* object_ = nullptr;  // retained
};

// A block standing as the target of a target-and-selector call (menu items made
// from blocks): target = the CCBlockCallback, selector =
// callfuncO_selector(CCBlockCallback::ccCallbackBlockWithSender).
class CCBlockCallback : public NSObject {
public:
    using Block = std::function<void(NSObject*)>;
    // Autoreleased.
    static CCBlockCallback* callbackWithBlock(Block block);
    static CCBlockCallback* callbackWithBlock(std::function<void()> block);

    // Calls the block (a sender block gets nullptr).
    void ccCallbackBlock();
    // Calls the block with the sender (a block without arguments ignores it).
    void ccCallbackBlockWithSender(NSObject* sender);

    const Block& block() const { return block_; }

private:
    Block block_;
};
