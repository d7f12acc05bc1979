/*
 * Implements notifications and the observer registry behind them. A notification retains its
 * sender and user-info objects until it is destroyed. The centre keeps registrations as shared
 * entries in one list under a mutex. A post copies the matching entries under the lock and calls
 * them after unlocking, so a callback may add, remove or post without deadlocking. Removal flags
 * an entry so that a post which already copied it skips it. Block registrations own a token
 * object, which the centre releases on removal or when it is destroyed.
 */
#include "foundation/NSNotificationCenter.h"

#include <atomic>
#include <mutex>

#include "foundation/Assert.h"

NSNotification::~NSNotification() {
    CC_SAFE_RELEASE(object_);
    CC_SAFE_RELEASE(userInfo_);
}

// Always answers true; ns_assign retains the new objects before releasing the old, so a repeated
// call with the same objects leaves the counts as they were.
bool NSNotification::initWithName(const std::string& name, NSObject* object, NSObject* userInfo) {
    name_ = name;
    ns_assign(object_, object);
    ns_assign(userInfo_, userInfo);
    return true;
}

NSNotification* NSNotification::notificationWithName(const std::string& name, NSObject* object, NSObject* userInfo) {
    auto* n = new NSNotification();
    n->initWithName(name, object, userInfo);
    // The creator's count of 1 goes to the pool, so the caller owns no reference.
    return ns_autorelease(n);
}

// ---------------------------------------------------------------------------

struct NSNotificationCenter::Entry {
    NSObject* observer;  // not retained, except block tokens
    SEL_CallFuncO selector;
    Block block;
    std::string name;
    // Not retained; it is compared only by address as a sender filter, and null matches every
    // sender.
    NSObject* object;
    // True only for tokens made by addObserverForName; it decides whether removal and the
    // destructor call release.
    bool ownsObserver;
    // Set on removal so that a post already holding the entry skips it.
    std::atomic<bool> removed{false};
};

struct NSNotificationCenter::Impl {
    std::mutex m;
    // Kept in registration order, which is the order a post calls them; shared pointers let a
    // post's copy outlive removal.
    std::vector<std::shared_ptr<Entry>> entries;
};

NSNotificationCenter::NSNotificationCenter() : impl_(std::make_unique<Impl>()) {}

NSNotificationCenter::~NSNotificationCenter() {
    // Observers registered with a selector belong to their callers and are left alone.
    for (auto& e : impl_->entries)
        if (e->ownsObserver) e->observer->release();
}

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
    // Never destroyed: observers may still be registered at exit.
    static NSNotificationCenter* center = new NSNotificationCenter();
    return center;
}

void NSNotificationCenter::addObserver(NSObject* observer, SEL_CallFuncO selector, const std::string& name,
                                       NSObject* object) {
    NSAssert(observer && selector, "Argument must be non-nil");
    // A null argument registers nothing.
    if (!observer || !selector) return;
    auto e = std::make_shared<Entry>();
    e->observer = observer;
    e->selector = selector;
    e->name = name;
    e->object = object;
    e->ownsObserver = false;
    std::lock_guard lock(impl_->m);
    impl_->entries.push_back(std::move(e));
}

NSObject* NSNotificationCenter::addObserverForName(const std::string& name, NSObject* object, Block block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return nullptr;
    auto e = std::make_shared<Entry>();
    // The token starts with a count of 1 held by the centre; the caller gets it unretained, valid
    // until removeObserver with it.
    e->observer = new NSObject();
    e->selector = nullptr;
    e->block = std::move(block);
    e->name = name;
    e->object = object;
    e->ownsObserver = true;
    // Read before the move, since e is empty afterwards.
    NSObject* token = e->observer;
    std::lock_guard lock(impl_->m);
    impl_->entries.push_back(std::move(e));
    return token;
}

void NSNotificationCenter::removeObserver(NSObject* observer) { removeMatching(observer, nullptr, nullptr, true); }

void NSNotificationCenter::removeObserver(NSObject* observer, const std::string& name, NSObject* object) {
    // An empty name turns into a null pointer (every name) and a null object sets anyObject; so
    // removeObserver(obs, "", nullptr) removes the same entries as removeObserver(obs).
    removeMatching(observer, name.empty() ? nullptr : &name, object, object == nullptr);
}

void NSNotificationCenter::removeMatching(NSObject* observer, const std::string* name, NSObject* object,
                                          bool anyObject) {
    if (!observer) return;
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(impl_->m);
        auto& entries = impl_->entries;
        std::vector<std::shared_ptr<Entry>> kept;
        for (auto& e : entries) {
            // With a name given, a registration made with an empty name is not removed: registered
            // under "" and removed with "A" does not match.
            bool match = e->observer == observer && (!name || e->name == *name) && (anyObject || e->object == object);
            if (match) {
                // Atomic, because posts read it outside the lock.
                e->removed = true;
                removed.push_back(std::move(e));
            } else {
                kept.push_back(std::move(e));
            }
        }
        // The survivors replace the list in their original order.
        entries.swap(kept);
    }
    // A post still under way keeps the entry, and with it the block, alive.
    for (auto& e : removed)
        if (e->ownsObserver) e->observer->release();
}

void NSNotificationCenter::postNotification(NSNotification* notification) {
    NSAssert(notification != nullptr, "Argument must be non-nil");
    if (!notification) return;
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(impl_->m);
        for (const auto& e : impl_->entries) {
            // An empty registered name matches every posted name.
            if (!e->name.empty() && e->name != notification->name()) continue;
            if (e->object && e->object != notification->object()) continue;
            matching.push_back(e);
        }
    }
    for (const auto& e : matching) {
        // Covers an entry removed by an earlier observer of this same post.
        if (e->removed) continue;
        if (e->block) e->block(notification);
        else (e->observer->*e->selector)(notification);
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, NSObject* object, NSObject* userInfo) {
    // The notification is autoreleased, so it lives until the thread's pool drains, after every
    // observer has run.
    postNotification(NSNotification::notificationWithName(name, object, userInfo));
}
