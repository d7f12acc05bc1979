#pragma once
// Notifications: named broadcasts with an optional sender object and an opaque
// user-info object, delivered synchronously on the posting thread to every
// observer whose name and object filters match.
//
// Observers are not retained; an observer removes itself before it dies. An
// observer removed while a post is under way is not called by that post, and
// one added during a post first hears the next one. Any thread may add,
// remove and post.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class NSNotification : public NSObject {
public:
    static NSNotification* notificationWithName(const std::string& name, NSObject* object,
                                                NSObject* userInfo = nullptr);
    NSNotification() = default;
    bool initWithName(const std::string& name, NSObject* object, NSObject* userInfo);

    const std::string& name() const { return name_; }
    NSObject* object() const { return object_; }
    NSObject* userInfo() const { return userInfo_; }

protected:
    ~NSNotification() override;

private:
    std::string name_;
    NSObject* object_ = nullptr;    // retained
    NSObject* userInfo_ = nullptr;  // retained
};

class NSNotificationCenter {
public:
    using Block = std::function<void(NSNotification*)>;

    static NSNotificationCenter* defaultCenter();
    NSNotificationCenter();
    ~NSNotificationCenter();
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // The selector receives the NSNotification. An empty name matches every
    // name; a null object matches every sender.
    void addObserver(NSObject* observer, SEL_CallFuncO selector, const std::string& name, NSObject* object);
    // Answers the observer token, held by the centre until it is removed with removeObserver.
    NSObject* addObserverForName(const std::string& name, NSObject* object, Block block);

    // Every registration of the observer.
    void removeObserver(NSObject* observer);
    // The registrations of the observer that match: an empty name or a null object stands for all.
    void removeObserver(NSObject* observer, const std::string& name, NSObject* object);

    void postNotification(NSNotification* notification);
    void postNotificationName(const std::string& name, NSObject* object, NSObject* userInfo = nullptr);

    struct Entry;

private:
    void removeMatching(NSObject* observer, const std::string* name, NSObject* object, bool anyObject);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
