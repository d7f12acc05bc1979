/*
 * Implements instant actions. The base has zero duration, always reports itself done, and on any
 * step jumps straight to update(1); the subclasses do their work in startWithTarget. Visibility
 * and place actions act on targetNode(), and the flip actions act on a target implementing
 * CCFlipProtocol. CCCallFunc retains its callback target through ns_assign, releases it on
 * destruction, and runs execute when started. Its N, ND and O forms initialise the base with a
 * null selector and keep their own typed member pointer, which their own execute and selectorCode
 * read. The block forms hold a Block callable, and CCBlockCallback adapts blocks to calls with or
 * without a sender.
 */
#include "actions/CCActionInstant.h"

#include <cstring>
#include <utility>

#include "CCNode.h"
#include "actions/CCActionTargets.h"
#include "ccMacros.h"

// ---------------------------------------------------------------------------
// CCActionInstant

bool CCActionInstant::init() {
    if (!CCFiniteTimeAction::init()) return false;
    // duration_ is forced to 0 after the finite-time base has set itself up, whatever that base
    // stored.
    duration_ = 0.0f;
    return true;
}

CCActionInstant* CCActionInstant::copyWithZone() const {
    return cc_makeOwned<CCActionInstant>([](CCActionInstant* a) { return a->init(); });
}

bool CCActionInstant::isDone() const { return true; }

// dt is ignored; any step goes straight to update(1), which does nothing in this class.
void CCActionInstant::step(float dt) { update(1.0f); }

void CCActionInstant::update(float t) {}

// The base instant action is its own reverse: a fresh copy, passed through ns_autorelease because
// copyWithZone returns it without that step.
CCFiniteTimeAction* CCActionInstant::reverse() const { return ns_autorelease(copyWithZone()); }

// ---------------------------------------------------------------------------
// Visibility

CCShow* CCShow::action() {
    return cc_make<CCShow>([](CCShow* a) { return a->init(); });
}

CCShow* CCShow::copyWithZone() const {
    return cc_makeOwned<CCShow>([](CCShow* a) { return a->init(); });
}

void CCShow::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    // When targetNode() is null, nothing changes.
    if (targetNode()) targetNode()->setVisible(true);
}

// Show reverses to hide and hide to show, not to the visibility the node had before the action
// ran.
CCFiniteTimeAction* CCShow::reverse() const { return CCHide::action(); }

CCHide* CCHide::action() {
    return cc_make<CCHide>([](CCHide* a) { return a->init(); });
}

CCHide* CCHide::copyWithZone() const {
    return cc_makeOwned<CCHide>([](CCHide* a) { return a->init(); });
}

void CCHide::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    if (targetNode()) targetNode()->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() const { return CCShow::action(); }

CCToggleVisibility* CCToggleVisibility::action() {
    return cc_make<CCToggleVisibility>([](CCToggleVisibility* a) { return a->init(); });
}

CCToggleVisibility* CCToggleVisibility::copyWithZone() const {
    return cc_makeOwned<CCToggleVisibility>([](CCToggleVisibility* a) { return a->init(); });
}

void CCToggleVisibility::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    // Reads the visibility at start, so running the same toggle twice restores the original state.
    if (targetNode()) targetNode()->setVisible(!targetNode()->visible());
}

// ---------------------------------------------------------------------------
// Flips

CCFlipX* CCFlipX::actionWithFlipX(bool flip) {
    return cc_make<CCFlipX>([&](CCFlipX* a) { return a->initWithFlipX(flip); });
}

bool CCFlipX::initWithFlipX(bool flip) {
    if (!CCActionInstant::init()) return false;
    flipX_ = flip;
    return true;
}

void CCFlipX::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    // Targets that do not implement CCFlipProtocol are skipped; the flag is set, not toggled.
    if (auto* sprite = dynamic_cast<CCFlipProtocol*>(target)) sprite->setFlipX(flipX_);
}

// The reverse sets the opposite flag: a flip of true reverses to false, whatever the sprite showed
// before.
CCFiniteTimeAction* CCFlipX::reverse() const { return actionWithFlipX(!flipX_); }

CCFlipX* CCFlipX::copyWithZone() const {
    return cc_makeOwned<CCFlipX>([&](CCFlipX* a) { return a->initWithFlipX(flipX_); });
}

CCFlipY* CCFlipY::actionWithFlipY(bool flip) {
    return cc_make<CCFlipY>([&](CCFlipY* a) { return a->initWithFlipY(flip); });
}

bool CCFlipY::initWithFlipY(bool flip) {
    if (!CCActionInstant::init()) return false;
    flipY_ = flip;
    return true;
}

void CCFlipY::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    if (auto* sprite = dynamic_cast<CCFlipProtocol*>(target)) sprite->setFlipY(flipY_);
}

CCFiniteTimeAction* CCFlipY::reverse() const { return actionWithFlipY(!flipY_); }

CCFlipY* CCFlipY::copyWithZone() const {
    return cc_makeOwned<CCFlipY>([&](CCFlipY* a) { return a->initWithFlipY(flipY_); });
}

// ---------------------------------------------------------------------------
// CCPlace

CCPlace* CCPlace::actionWithPosition(CGPoint position) {
    return cc_make<CCPlace>([&](CCPlace* a) { return a->initWithPosition(position); });
}

bool CCPlace::initWithPosition(CGPoint position) {
    if (!CCActionInstant::init()) return false;
    position_ = position;
    return true;
}

CCPlace* CCPlace::copyWithZone() const {
    return cc_makeOwned<CCPlace>([&](CCPlace* a) { return a->initWithPosition(position_); });
}

void CCPlace::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    // The node jumps to the position at start; nothing moves over time.
    if (targetNode()) targetNode()->setPosition(position_);
}

// ---------------------------------------------------------------------------
// CCCallFunc and its forms

CCCallFunc* CCCallFunc::actionWithTarget(NSObject* target, SEL_CallFunc selector) {
    return cc_make<CCCallFunc>([&](CCCallFunc* a) { return a->initWithTarget(target, selector); });
}

bool CCCallFunc::initWithTarget(NSObject* target, SEL_CallFunc selector) {
    if (!CCActionInstant::init()) return false;
    // Qualified call, so a derived setter such as CCCallFuncND's does not run here. That is why
    // the ND form calls bind() itself after storing its selector.
    CCCallFunc::setTargetCallback(target);
    selector_ = selector;
    return true;
}

// Balances the reference taken through ns_assign in setTargetCallback.
CCCallFunc::~CCCallFunc() { CC_SAFE_RELEASE(targetCallback_); }

void CCCallFunc::setTargetCallback(NSObject* target) { ns_assign(targetCallback_, target); }

namespace {
// A member pointer has no name: it is shown by its code address (a virtual one by its table offset + 1).
template <class Selector>
const void* codeOf(Selector selector) {
    const void* code = nullptr;
    // Copies only the first pointer-sized bytes. memcpy is used because the language allows no
    // cast from a member pointer to void*.
    std::memcpy(&code, &selector, sizeof code);
    return code;
}
}  // namespace

const void* CCCallFunc::selectorCode() const { return codeOf(selector_); }

std::string CCCallFunc::description() const {
    // A missing target prints "(null)", and the selector appears as the address from selectorCode,
    // which each form redefines to read its own member pointer.
    const void* code = selectorCode();
    return ns::format("<%s = %s | Tag = %i | target = %s | selector = %s>", className().c_str(),
                      ns::hexAddress(this).c_str(), tag_,
                      targetCallback_ ? targetCallback_->className().c_str() : "(null)",
                      ns::hexAddress(code).c_str());
}

CCCallFunc* CCCallFunc::copyWithZone() const {
    return cc_makeOwned<CCCallFunc>([&](CCCallFunc* a) { return a->initWithTarget(targetCallback_, selector_); });
}

void CCCallFunc::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    // The callback fires as soon as the action starts; the N, ND and O forms share this start and
    // differ in execute.
    execute();
}

void CCCallFunc::execute() {
    // A null target or selector makes the call do nothing.
    if (targetCallback_ && selector_) (targetCallback_->*selector_)();
}

CCCallFuncN* CCCallFuncN::actionWithTarget(NSObject* target, SEL_CallFuncN selector) {
    return cc_make<CCCallFuncN>([&](CCCallFuncN* a) { return a->initWithTarget(target, selector); });
}

bool CCCallFuncN::initWithTarget(NSObject* target, SEL_CallFuncN selector) {
    // The base selector stays null, and only selectorN_ is called, with targetNode() as its
    // argument.
    if (!CCCallFunc::initWithTarget(target, SEL_CallFunc(nullptr))) return false;
    selectorN_ = selector;
    return true;
}

const void* CCCallFuncN::selectorCode() const { return codeOf(selectorN_); }

CCCallFuncN* CCCallFuncN::copyWithZone() const {
    return cc_makeOwned<CCCallFuncN>([&](CCCallFuncN* a) { return a->initWithTarget(targetCallback_, selectorN_); });
}

void CCCallFuncN::execute() {
    // Read once: GCC 12 with -fsanitize=undefined at -O1 re-reads the members
    // after the virtual/non-virtual branch of the member call through a
    // register it sets on one path only.
    NSObject* target = targetCallback_;
    SEL_CallFuncN selector = selectorN_;
    CCNode* node = targetNode();
    // The node is passed as is, even when it is null.
    if (target && selector) (target->*selector)(node);
}

CCCallFuncND* CCCallFuncND::actionWithTarget(NSObject* target, SEL_CallFuncND selector, void* data) {
    return cc_make<CCCallFuncND>([&](CCCallFuncND* a) { return a->initWithTarget(target, selector, data); });
}

bool CCCallFuncND::initWithTarget(NSObject* target, SEL_CallFuncND selector, void* data) {
    if (!CCCallFunc::initWithTarget(target, SEL_CallFunc(nullptr))) return false;
    selectorND_ = selector;
    data_ = data;
    // Must follow the assignments to targetCallback_ and selectorND_, because the lambda captures
    // both by value.
    bind();
    return true;
}

void CCCallFuncND::bind() {
    // The values are captured when bind runs, so callbackMethod_ must be rebuilt whenever either
    // changes; setTargetCallback below does this for the target.
    NSObject* target = targetCallback_;
    SEL_CallFuncND selector = selectorND_;
    if (target && selector)
        callbackMethod_ = [target, selector](CCNode* node, void* data) { (target->*selector)(node, data); };
    else
        callbackMethod_ = nullptr;
}

void CCCallFuncND::setTargetCallback(NSObject* target) {
    CCCallFunc::setTargetCallback(target);
    // Rebinds so that the stored callable reaches the new target.
    bind();
}

CCCallFuncND* CCCallFuncND::copyWithZone() const {
    return cc_makeOwned<CCCallFuncND>([&](CCCallFuncND* a) {
        return a->initWithTarget(targetCallback_, selectorND_, data_);
    });
}

const void* CCCallFuncND::selectorCode() const { return codeOf(selectorND_); }

void CCCallFuncND::execute() {
    // Goes through the bound callable rather than targetCallback_; a null target or selector left
    // it empty, so nothing runs.
    if (callbackMethod_) callbackMethod_(targetNode(), data_);
}

CCCallFuncO* CCCallFuncO::actionWithTarget(NSObject* target, SEL_CallFuncO selector, NSObject* object) {
    return cc_make<CCCallFuncO>([&](CCCallFuncO* a) { return a->initWithTarget(target, selector, object); });
}

bool CCCallFuncO::initWithTarget(NSObject* target, SEL_CallFuncO selector, NSObject* object) {
    if (!CCCallFunc::initWithTarget(target, SEL_CallFunc(nullptr))) return false;
    selectorO_ = selector;
    // setObject takes a reference through ns_assign, which the destructor releases.
    setObject(object);
    return true;
}

CCCallFuncO::~CCCallFuncO() { CC_SAFE_RELEASE(object_); }

void CCCallFuncO::setObject(NSObject* object) { ns_assign(object_, object); }

CCCallFuncO* CCCallFuncO::copyWithZone() const {
    return cc_makeOwned<CCCallFuncO>([&](CCCallFuncO* a) {
        return a->initWithTarget(targetCallback_, selectorO_, object_);
    });
}

const void* CCCallFuncO::selectorCode() const { return codeOf(selectorO_); }

void CCCallFuncO::execute() {
    // object_ is passed as is and may be null.
    if (targetCallback_ && selectorO_) (targetCallback_->*selectorO_)(object_);
}

// ---------------------------------------------------------------------------
// Blocks

CCCallBlock* CCCallBlock::actionWithBlock(Block block) {
    // The block is moved into init rather than copied a second time.
    return cc_make<CCCallBlock>([&](CCCallBlock* a) { return a->initWithBlock(std::move(block)); });
}

bool CCCallBlock::initWithBlock(Block block) {
    if (!CCActionInstant::init()) return false;
    block_ = std::move(block);
    return true;
}

CCCallBlock* CCCallBlock::copyWithZone() const {
    // block_ is copied, not moved, so the source action keeps its own block.
    return cc_makeOwned<CCCallBlock>([&](CCCallBlock* a) { return a->initWithBlock(block_); });
}

void CCCallBlock::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlock::execute() {
    // An empty block does nothing.
    if (block_) block_();
}

CCCallBlockN* CCCallBlockN::actionWithBlock(Block block) {
    return cc_make<CCCallBlockN>([&](CCCallBlockN* a) { return a->initWithBlock(std::move(block)); });
}

bool CCCallBlockN::initWithBlock(Block block) {
    if (!CCActionInstant::init()) return false;
    block_ = std::move(block);
    return true;
}

CCCallBlockN* CCCallBlockN::copyWithZone() const {
    return cc_makeOwned<CCCallBlockN>([&](CCCallBlockN* a) { return a->initWithBlock(block_); });
}

void CCCallBlockN::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlockN::execute() {
    // Receives targetNode() as it is when the action starts.
    if (block_) block_(targetNode());
}

CCCallBlockO* CCCallBlockO::actionWithBlock(Block block, NSObject* object) {
    return cc_make<CCCallBlockO>([&](CCCallBlockO* a) { return a->initWithBlock(std::move(block), object); });
}

bool CCCallBlockO::initWithBlock(Block block, NSObject* object) {
    if (!CCActionInstant::init()) return false;
    block_ = std::move(block);
    setObject(object);
    return true;
}

CCCallBlockO::~CCCallBlockO() {
    CC_SAFE_RELEASE(object_);
    // Cleared after the release so the member does not keep a pointer to a released object.
    object_ = nullptr;
}

void CCCallBlockO::setObject(NSObject* object) { ns_assign(object_, object); }

CCCallBlockO* CCCallBlockO::copyWithZone() const {
    return cc_makeOwned<CCCallBlockO>([&](CCCallBlockO* a) { return a->initWithBlock(block_, object_); });
}

void CCCallBlockO::startWithTarget(NSObject* target) {
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlockO::execute() {
    // object_ stays held by the action for the duration of the call.
    if (block_) block_(object_);
}

// ---------------------------------------------------------------------------
// CCBlockCallback

CCBlockCallback* CCBlockCallback::callbackWithBlock(Block block) {
    // Built with new and handed straight to ns_autorelease, with no init step.
    auto* callback = new CCBlockCallback();
    callback->block_ = std::move(block);
    return ns_autorelease(callback);
}

CCBlockCallback* CCBlockCallback::callbackWithBlock(std::function<void()> block) {
    // An empty function maps to an empty Block, so both callback methods stay no-ops.
    if (!block) return callbackWithBlock(Block());
    // The wrapper ignores the sender, so both entry points run the same function.
    return callbackWithBlock(Block([block = std::move(block)](NSObject*) { block(); }));
}

void CCBlockCallback::ccCallbackBlock() {
    // With no sender available, the block receives nullptr.
    if (block_) block_(nullptr);
}

void CCBlockCallback::ccCallbackBlockWithSender(NSObject* sender) {
    if (block_) block_(sender);
}
