/*
 * Checks NSNotificationCenter delivery: which registrations a post reaches by name and object, and
 * what the notification carries. It also covers removal by name and object, changes to the
 * observer list made during a post, block observers removed by their token, and delivery on the
 * posting thread. Listener records each notification it hears and can run a hook. The fixture
 * hands out listeners, and after each test it unregisters them from its own center and releases
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NSNotificationCenter.h"

namespace {
class Listener : public NSObject {
public:
    // The selector type passes an NSObject, so it is cast back to the notification. The hook runs
    // after the name, pointer and thread are recorded.
    void heard(NSObject* n) {
        auto* note = static_cast<NSNotification*>(n);
        names.push_back(note->name());
        last = note;
        thread = std::this_thread::get_id();
        if (onHeard) onHeard(note);
    }
    std::vector<std::string> names;
    NSNotification* last = nullptr;
    std::thread::id thread;
    // Lets a test act on the center from inside a delivery.
    std::function<void(NSNotification*)> onHeard;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    // Only the fixture's own center is cleaned here. A test that registers with the shared center
    // must remove its listener itself.
    void TearDown() override {
        for (Listener* l : listeners) {
            center.removeObserver(l);
            l->release();
        }
    }
    // Listeners made here are released in TearDown, so a test that frees a listener itself must
    // create it with new instead.
    Listener* listener() {
        listeners.push_back(new Listener());
        return listeners.back();
    }
    NSAutoreleasePool pool;
    NSNotificationCenter center;
    std::vector<Listener*> listeners;
};
}  // namespace

TEST_F(NotificationCenterTest, DeliveryFollowsTheNameAndObjectFilters) {
    auto* s1 = ns_autorelease(new NSObject());
    auto* s2 = ns_autorelease(new NSObject());
    struct Registration {
        const char* name;
        NSObject* object;
    };
    // An empty name matches any name, and a null object matches any sender.
    const std::vector<Registration> observers = {
        {"A", nullptr},  // 0: name A from anyone
        {"A", s1},       // 1: name A from s1
        {"", s2},        // 2: any name from s2
        {"", nullptr},   // 3: everything
    };
    struct Post {
        const char* name;
        NSObject* object;
        std::vector<int> reached;
    };
    // A post from a null object reaches only observers whose object filter is null, as "B" from
    // nil shows.
    const std::vector<Post> posts = {
        {"A", s1, {0, 1, 3}},
        {"A", s2, {0, 2, 3}},
        {"B", s1, {3}},
        {"B", nullptr, {3}},
    };
    std::vector<Listener*> ls;
    for (const auto& r : observers) {
        ls.push_back(listener());
        center.addObserver(ls.back(), callfuncO_selector(Listener::heard), r.name, r.object);
    }
    for (const auto& p : posts) {
        SCOPED_TRACE(std::string(p.name) + (p.object == s1 ? " from s1" : p.object == s2 ? " from s2" : " from nil"));
        // Counts are cleared before each post, so each row checks that post alone.
        for (Listener* l : ls) l->names.clear();
        center.postNotificationName(p.name, p.object);
        for (size_t i = 0; i < ls.size(); ++i) {
            bool expected = std::find(p.reached.begin(), p.reached.end(), int(i)) != p.reached.end();
            EXPECT_EQ(ls[i]->names.size(), expected ? 1u : 0u) << "observer " << i;
        }
    }
}

TEST_F(NotificationCenterTest, ObserverReceivesNameObjectAndUserInfo) {
    Listener* l = listener();
    NSNotificationCenter* shared = NSNotificationCenter::defaultCenter();
    EXPECT_EQ(shared, NSNotificationCenter::defaultCenter());
    shared->addObserver(l, callfuncO_selector(Listener::heard), "kCDN_AudioManagerInitialised", nullptr);
    auto* info = new NSObject();
    std::string name;
    // object starts as info, so the null check below proves the hook overwrote it.
    NSObject* object = info;
    NSObject* userInfo = nullptr;
    uint32_t infoCount = 0;
    l->onHeard = [&](NSNotification* n) {
        name = n->name();
        object = n->object();
        userInfo = n->userInfo();
        // Read during delivery, while the notification is still alive to hold its reference.
        infoCount = info->retainCount();
    };
    shared->postNotificationName("kCDN_AudioManagerInitialised", nullptr, info);
    // Removed before the checks, so the shared center keeps no pointer to a listener that TearDown
    // releases.
    shared->removeObserver(l);
    EXPECT_EQ(name, "kCDN_AudioManagerInitialised");
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(userInfo, info);
    EXPECT_EQ(infoCount, 2u);  // the notification holds its user info
    // After removal the name is posted again, and the count must stay at 1.
    shared->postNotificationName("kCDN_AudioManagerInitialised", nullptr);
    EXPECT_EQ(l->names.size(), 1u);
    info->release();
}

TEST_F(NotificationCenterTest, RemovingByNameAndObjectLeavesOtherRegistrations) {
    auto* s1 = ns_autorelease(new NSObject());
    auto* s2 = ns_autorelease(new NSObject());
    Listener* l = listener();
    center.addObserver(l, callfuncO_selector(Listener::heard), "A", s1);
    center.addObserver(l, callfuncO_selector(Listener::heard), "A", s2);
    center.addObserver(l, callfuncO_selector(Listener::heard), "B", nullptr);

    // Only the A-from-s1 registration goes; A from s2 and B from anyone still arrive.
    center.removeObserver(l, "A", s1);
    center.postNotificationName("A", s1);
    center.postNotificationName("A", s2);
    center.postNotificationName("B", nullptr);
    EXPECT_EQ(l->names, (std::vector<std::string>{"A", "B"}));

    // An empty name removes every registration for s2, whatever its name.
    center.removeObserver(l, "", s2);  // any name from s2
    center.postNotificationName("A", s2);
    EXPECT_EQ(l->names.size(), 2u);

    // With no name or object, every registration left for the listener goes.
    center.removeObserver(l);
    center.postNotificationName("B", nullptr);
    EXPECT_EQ(l->names.size(), 2u);
}

TEST_F(NotificationCenterTest, ObserversRemovedOrAddedDuringAPostAreSkippedByThatPost) {
    Listener* first = listener();
    Listener* self = listener();
    Listener* dropped = listener();     // removed by the first observer
    // Made with new rather than listener() because the hook releases it during the post, so
    // TearDown must not release it again.
    Listener* doomed = new Listener();  // removed and freed by the first observer
    Listener* late = listener();
    center.addObserver(first, callfuncO_selector(Listener::heard), "go", nullptr);
    center.addObserver(self, callfuncO_selector(Listener::heard), "go", nullptr);
    center.addObserver(dropped, callfuncO_selector(Listener::heard), "go", nullptr);
    center.addObserver(doomed, callfuncO_selector(Listener::heard), "go", nullptr);
    // During the first delivery this removes two later observers, frees one of them and adds a new
    // one. None of the three may be called by this post.
    first->onHeard = [&](NSNotification*) {
        center.removeObserver(dropped);
        center.removeObserver(doomed);
        doomed->release();
        center.addObserver(late, callfuncO_selector(Listener::heard), "go", nullptr);
    };
    // An observer that removes itself has still had its own call in this post.
    self->onHeard = [&](NSNotification*) { center.removeObserver(self); };

    center.postNotificationName("go", nullptr);
    EXPECT_EQ(first->names.size(), 1u);
    EXPECT_EQ(self->names.size(), 1u);
    EXPECT_TRUE(dropped->names.empty());
    EXPECT_TRUE(late->names.empty());

    // Clearing the hook stops the second post from removing and adding observers again.
    first->onHeard = nullptr;
    center.postNotificationName("go", nullptr);
    EXPECT_EQ(first->names.size(), 2u);
    EXPECT_EQ(self->names.size(), 1u);
    // late is called from the next post onward, and self stays removed.
    EXPECT_EQ(late->names.size(), 1u);
}

TEST_F(NotificationCenterTest, BlockObserverLastsUntilItsTokenIsRemoved) {
    int calls = 0;
    // The returned token is the only handle to the block registration, and removing it ends the
    // registration.
    NSObject* token = center.addObserverForName("removeMeNow", nullptr, [&](NSNotification* n) {
        EXPECT_EQ(n->name(), "removeMeNow");
        ++calls;
    });
    ASSERT_NE(token, nullptr);
    center.postNotificationName("removeMeNow", nullptr);
    center.removeObserver(token);
    center.postNotificationName("removeMeNow", nullptr);
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, PostFromAWorkerIsDeliveredOnThatThread) {
    Listener* l = listener();
    center.addObserver(l, callfuncO_selector(Listener::heard), "kCDN_AsynchLoadComplete", nullptr);
    std::thread::id worker;
    std::thread t([&] {
        // The worker has its own pool for anything autoreleased while it posts.
        NSAutoreleasePool pool;
        worker = std::this_thread::get_id();
        center.postNotificationName("kCDN_AsynchLoadComplete", nullptr);
    });
    // Joined before the checks, since delivery happens inside the post call on the worker.
    t.join();
    ASSERT_EQ(l->names.size(), 1u);
    EXPECT_EQ(l->thread, worker);
}
