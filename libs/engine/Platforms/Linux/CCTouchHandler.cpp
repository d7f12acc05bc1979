/*
 * Builds the dispatcher's per-delegate records. Each factory runs the matching init through
 * makeHandler, which hands back an autoreleased handler, or nullptr when init refuses. The
 * standard and targeted inits first run the base init, which retains the delegate, sets the
 * priority and clears the bits. They then set one enabledSelectors bit for each phase interface
 * the delegate's dynamic type derives from. Targeted handlers also keep the touches their delegate
 * claimed: each is retained once while listed and released on removal or destruction.
 */
#include "Platforms/Linux/CCTouchHandler.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Format.h"

namespace {
// Balances the new object's initial reference on every exit. It is released when init throws (the
// exception is rethrown) or answers false; otherwise it goes to the autorelease pool, so a caller
// that wants to keep it must retain it.
template <class T, class Init> T* makeHandler(Init&& init) {
    auto* h = new T();
    bool ok = false;
    try {
        ok = init(h);
    } catch (...) {
        h->release();
        throw;
    }
    if (!ok) {
        h->release();
        return nullptr;
    }
    return ns_autorelease(h);
}
}  // namespace

// --- CCTouchHandler

CCTouchHandler* CCTouchHandler::handlerWithDelegate(NSObject* delegate, int32_t priority) {
    return makeHandler<CCTouchHandler>([&](CCTouchHandler* h) { return h->initWithDelegate(delegate, priority); });
}

bool CCTouchHandler::initWithDelegate(NSObject* delegate, int32_t priority) {
    NSAssert(delegate != nullptr, "Touch delegate may not be nil");
    // With assertions compiled out, a nil delegate still fails here, so the factories answer
    // nullptr.
    if (!delegate) return false;
    setDelegate(delegate);
    priority_ = priority;
    // Cleared so the subclass inits start from no phases and OR in only what the delegate answers.
    enabledSelectors_ = 0;
    return true;
}

// Drops the reference setDelegate took, so a delegate is kept alive only as long as its handler.
CCTouchHandler::~CCTouchHandler() { CC_SAFE_RELEASE(delegate_); }

std::string CCTouchHandler::description() const {
    return ns::format("<%s = %s | Delegate = %s | Priority = %i>", className().c_str(), ns::hexAddress(this).c_str(),
                      delegate_ ? delegate_->className().c_str() : "nil", priority_);
}

// --- CCStandardTouchHandler

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(NSObject* delegate, int32_t priority) {
    return makeHandler<CCStandardTouchHandler>(
        [&](CCStandardTouchHandler* h) { return h->initWithDelegate(delegate, priority); });
}

bool CCStandardTouchHandler::initWithDelegate(NSObject* delegate, int32_t priority) {
    if (!CCTouchHandler::initWithDelegate(delegate, priority)) return false;
    // Each test is independent. A delegate deriving only from the began and ended interfaces gets
    // bits 0 and 2, so enabledSelectors is 5 and moved and cancelled stay off.
    if (dynamic_cast<CCTouchesBeganDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorBeganBit;
    if (dynamic_cast<CCTouchesMovedDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorMovedBit;
    if (dynamic_cast<CCTouchesEndedDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorEndedBit;
    if (dynamic_cast<CCTouchesCancelledDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorCancelledBit;
    return true;
}

// --- CCTargetedTouchHandler

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(NSObject* delegate, int32_t priority,
                                                                    bool swallowsTouches) {
    return makeHandler<CCTargetedTouchHandler>(
        [&](CCTargetedTouchHandler* h) { return h->initWithDelegate(delegate, priority, swallowsTouches); });
}

bool CCTargetedTouchHandler::initWithDelegate(NSObject* delegate, int32_t priority, bool swallowsTouches) {
    // Every began touch is offered to it, so a delegate that cannot answer is refused here.
    const bool answersBegan = !delegate || dynamic_cast<CCTargetedTouchDelegate*>(delegate);
    NSAssert(answersBegan, "Targeted touch delegate must answer ccTouchBegan");
    if (!answersBegan) return false;
    if (!CCTouchHandler::initWithDelegate(delegate, priority)) return false;
    claimedTouches_.reserve(2);
    swallowsTouches_ = swallowsTouches;
    // Began is always on, since a targeted handler can claim a touch only through ccTouchBegan.
    enabledSelectors_ |= kCCTouchSelectorBeganBit;
    if (dynamic_cast<CCTouchMovedDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorMovedBit;
    if (dynamic_cast<CCTouchEndedDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorEndedBit;
    if (dynamic_cast<CCTouchCancelledDelegate*>(delegate)) enabledSelectors_ |= kCCTouchSelectorCancelledBit;
    return true;
}

CCTargetedTouchHandler::~CCTargetedTouchHandler() {
    // Releases the one reference addClaimedTouch took for each listed touch; the list never holds
    // a touch twice, so none is released twice.
    for (UITouch* t : claimedTouches_) t->release();
}

bool CCTargetedTouchHandler::hasClaimed(const UITouch* touch) const {
    return std::find(claimedTouches_.begin(), claimedTouches_.end(), touch) != claimedTouches_.end();
}

void CCTargetedTouchHandler::addClaimedTouch(UITouch* touch) {
    // The duplicate check keeps retains and releases one-to-one, because removeClaimedTouch
    // releases once per entry.
    if (!touch || hasClaimed(touch)) return;
    touch->retain();
    claimedTouches_.push_back(touch);
}

void CCTargetedTouchHandler::removeClaimedTouch(UITouch* touch) {
    auto it = std::find(claimedTouches_.begin(), claimedTouches_.end(), touch);
    // An unclaimed touch returns before any release, so removing it twice, or removing a touch
    // this handler never claimed, leaves reference counts alone.
    if (it == claimedTouches_.end()) return;
    claimedTouches_.erase(it);
    touch->release();
}
