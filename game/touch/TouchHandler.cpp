#include "touch/TouchHandler.h"

#include <utility>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "ui/UITouch.h"

namespace {
TouchHandler* sharedHandler = nullptr;

// Begins closer together than this (in runLoop time) make a double tap.
constexpr float kDoubleTapInterval = 0.5f;

CCArray* emptyArray() {
    auto* a = new CCArray();
    a->init();
    return a;
}
}  // namespace

TouchHandler* TouchHandler::sharedInstance() {
    if (!sharedHandler) {
        auto* h = new TouchHandler();
        h->init();
        sharedHandler = h;
    }
    return sharedHandler;
}

void TouchHandler::purgeSharedInstance() {
    TouchHandler* h = sharedHandler;
    if (!h) return;
    sharedHandler = nullptr;
    CCTouchDispatcher::sharedDispatcher()->removeDelegate(h);
    CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(h);
    h->release();
}

bool TouchHandler::init() {
    if (!CCNode::init()) return false;
    delegates_ = emptyArray();
    delegatesToAdd_ = emptyArray();
    delegatesToDelete_ = emptyArray();
    return true;
}

TouchHandler::~TouchHandler() {
    CC_SAFE_RELEASE(delegates_);
    CC_SAFE_RELEASE(delegatesToAdd_);
    CC_SAFE_RELEASE(delegatesToDelete_);
}

void TouchHandler::load() {
    if (walkDepth_ > 0) {
        // Starting over from inside a callback: everything goes once the walk is over.
        removeAllDelegates();
    } else {
        delegates_->removeAllObjects();
        delegatesToAdd_->removeAllObjects();
        delegatesToDelete_->removeAllObjects();
        queueOrder_.clear();
        willCleanup_ = false;
    }
    doubleTapTimer_ = lastDoubleTapTimer_ = 0.0f;
    isTouchActive_ = false;
    // Closed, so the first touch is a tap whatever the clocks say.
    canDoubleTap_ = false;

    CCTouchDispatcher* dispatcher = CCTouchDispatcher::sharedDispatcher();
    if (!dispatcher->findHandler(this)) dispatcher->addTargetedDelegate(this, 0, false);
    // Never in a scene, so not through scheduleUpdate (which waits for the node to go on stage).
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, 0, false);
}

// ---------------------------------------------------------------- touches

bool TouchHandler::ccTouchBegan(UITouch* touch, UIEvent*) {
    if (isTouchActive_) return true;

    isTouchActive_ = true;
    CGPoint location = touch->locationInView(touch->view());
    lastTouchLocation_ = touch->previousLocationInView(touch->view());

    if (doubleTapTimer_ - lastDoubleTapTimer_ < kDoubleTapInterval && canDoubleTap_) {
        doubleTapTimer_ = 0.0f;
        dispatch(Callback::DoubleTap, location);
        canDoubleTap_ = false;
    } else {
        processCachedDelegates();
        dispatch(Callback::Tap, location);
    }
    cleanupIfAsked();
    lastDoubleTapTimer_ = doubleTapTimer_;
    return true;
}

void TouchHandler::ccTouchMoved(UITouch* touch, UIEvent*) {
    isTouchActive_ = true;
    CGPoint location = touch->locationInView(touch->view());
    lastTouchLocation_ = touch->previousLocationInView(touch->view());
    processCachedDelegates();
    dispatch(Callback::Moved, location);
    cleanupIfAsked();
}

void TouchHandler::ccTouchEnded(UITouch* touch, UIEvent*) { touchEnded(touch); }

// Without this a cancelled touch (an alert, the app going away) would leave
// isTouchActive set and every later tap ignored until some touch ended.
void TouchHandler::ccTouchCancelled(UITouch* touch, UIEvent*) { touchEnded(touch); }

void TouchHandler::touchEnded(UITouch* touch) {
    isTouchActive_ = false;
    CGPoint location = touch->locationInView(touch->view());
    dispatch(Callback::Ended, location);
    cleanupIfAsked();
}

void TouchHandler::cleanupIfAsked() {
    if (willCleanup_) removeAllDelegates();
}

void TouchHandler::dispatch(Callback callback, CGPoint location) {
    // A copy, so that whatever happens to the live list the walk and the
    // delegates in it stay valid.
    auto* walk = new CCArray();
    walk->initWithArray(delegates_);
    retain();
    ++walkDepth_;
    for (NSObject* d : *walk) {
        if (walkInterrupted_) break;
        switch (callback) {
            case Callback::Tap:
                if (auto* t = dynamic_cast<TouchHandlerTapDelegate*>(d)) t->_didTapLocation(location);
                break;
            case Callback::DoubleTap:
                if (auto* t = dynamic_cast<TouchHandlerDoubleTapDelegate*>(d)) t->_didDoubleTapLocation(location);
                break;
            case Callback::Moved:
                if (auto* t = dynamic_cast<TouchHandlerMovedDelegate*>(d)) t->_touchMoved(location);
                break;
            case Callback::Ended:
                if (auto* t = dynamic_cast<TouchHandlerEndedDelegate*>(d)) t->_touchEnded(location);
                break;
        }
    }
    if (--walkDepth_ == 0) {
        walkInterrupted_ = false;
        applyDeferred();
    }
    walk->release();
    release();
}

// ---------------------------------------------------------------- delegates

void TouchHandler::registerTouch(NSObject* delegate, int, bool) {
    if (!delegate) return;
    delegatesToAdd_->addObject(delegate);
    queueOrder_.push_back(true);
}

void TouchHandler::resignTouch(NSObject* delegate) {
    if (!delegate) return;
    delegatesToDelete_->addObject(delegate);
    queueOrder_.push_back(false);
}

void TouchHandler::processCachedDelegates() {
    if (walkDepth_ > 0) {
        deferred_.push_back(Deferred::Process);
        return;
    }
    // In the order asked for: a scene that leaves on its way out and joins
    // again on its next visit stays in.
    uint32_t nextJoin = 0, nextLeave = 0;
    for (bool join : queueOrder_) {
        if (join) {
            delegates_->addObject(delegatesToAdd_->objectAtIndex(nextJoin++));
        } else {
            NSObject* gone = delegatesToDelete_->objectAtIndex(nextLeave++);
            for (uint32_t at; (at = delegates_->indexOfObject(gone)) != NSNotFound;) delegates_->removeObjectAtIndex(at);
        }
    }
    queueOrder_.clear();
    delegatesToAdd_->removeAllObjects();
    delegatesToDelete_->removeAllObjects();
}

void TouchHandler::removeAllDelegates() {
    delegatesToAdd_->removeAllObjects();
    delegatesToDelete_->removeAllObjects();
    queueOrder_.clear();
    willCleanup_ = false;
    if (walkDepth_ > 0) {
        // The live list is being walked: it empties when the walk is over,
        // and nobody else hears this touch.
        deferred_.push_back(Deferred::RemoveAll);
        walkInterrupted_ = true;
        return;
    }
    delegates_->removeAllObjects();
}

void TouchHandler::applyDeferred() {
    while (!deferred_.empty()) {
        std::vector<Deferred> pending;
        pending.swap(deferred_);
        for (Deferred d : pending) {
            if (d == Deferred::Process)
                processCachedDelegates();
            else
                delegates_->removeAllObjects();
        }
    }
}

// ---------------------------------------------------------------- time

void TouchHandler::runLoop(float seconds) {
    doubleTapTimer_ += seconds;
    if (doubleTapTimer_ > kDoubleTapInterval) canDoubleTap_ = true;
}

void TouchHandler::syncTimeElapsed(float seconds) { runLoop(seconds); }

void TouchHandler::update(float dt) { runLoop(dt); }

// ---------------------------------------------------------------- conversion

CGPoint TouchHandler::convertTouchToNodeSpace(CGPoint uiPoint, CCNode* node) {
    if (!node) return CGPointZero;
    CGPoint gl = CCDirector::sharedDirector()->convertToGL(uiPoint);
    return node->convertToNodeSpace(gl);
}
