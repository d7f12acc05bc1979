#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/Assert.h"
#include "foundation/NSObject.h"

namespace {
struct Tracked : NSObject {
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }
    int* deaths_;
};
// Releasing it autoreleases another object into the pool being drained.
struct Chained : NSObject {
    explicit Chained(NSObject* next) : next_(next) {}
    ~Chained() override { next_->autorelease(); }
    NSObject* next_;
};
}  // namespace

TEST(ObjectModel, RetainReleaseCounts) {
    int deaths = 0;
    auto* o = new Tracked(&deaths);
    EXPECT_EQ(o->retainCount(), 1u);
    o->retain();
    EXPECT_EQ(o->retainCount(), 2u);
    o->release();
    EXPECT_EQ(deaths, 0);
    o->release();
    EXPECT_EQ(deaths, 1);
}

TEST(ObjectModel, PoolReleasesOncePerAutorelease) {
    int deaths = 0;
    auto* o = new Tracked(&deaths);
    {
        NSAutoreleasePool pool;
        o->retain();
        o->autorelease();
        o->autorelease();
        EXPECT_EQ(NSAutoreleasePool::pendingCount(), 2u);
        pool.drain();
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(NSAutoreleasePool::pendingCount(), 0u);
    }
}

TEST(ObjectModel, NestedPoolsAndObjectsAutoreleasedWhileDraining) {
    int deaths = 0;
    auto* inner = new Tracked(&deaths);
    {
        NSAutoreleasePool outer;
        {
            NSAutoreleasePool pool;
            (new Chained(inner))->autorelease();
        }
        // The chained object's death autoreleased `inner` into the pool being drained.
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(NSAutoreleasePool::pendingCount(), 0u);
    }
}

// Objects autoreleased with no pool in place wait in the thread's base pool;
// the main thread's is drained when the process exits, so an object there
// that someone released once too often is reported (under the sanitizers at
// least) instead of going unseen.
TEST(ObjectModel, TheMainThreadsBasePoolIsDrainedAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Loud : NSObject {
        ~Loud() override { std::fputs("released at exit\n", stderr); }
    };
    EXPECT_EXIT(
        {
            // The second one reaches the base pool only while it is drained.
            (new Chained(new Loud))->autorelease();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "released at exit");
}

TEST(ObjectModel, CopyOfUncopyableClassIsAPreconditionFailure) {
    int deaths = 0;
    auto* o = new Tracked(&deaths);
    EXPECT_THROW(o->copy(), ns::PreconditionFailure);
    EXPECT_EQ(o->className(), "Tracked");
    EXPECT_NE(o->description().find("<Tracked = "), std::string::npos);
    o->release();
}

TEST(ObjectModel, AssignRetainsNewBeforeReleasingOld) {
    int deaths = 0;
    NSObject* field = nullptr;
    auto* a = new Tracked(&deaths);
    ns_assign(field, a);
    a->release();
    EXPECT_EQ(a->retainCount(), 1u);
    ns_assign(field, a);  // same value: no change
    EXPECT_EQ(a->retainCount(), 1u);
    ns_assign(field, static_cast<NSObject*>(nullptr));
    EXPECT_EQ(deaths, 1);
}
