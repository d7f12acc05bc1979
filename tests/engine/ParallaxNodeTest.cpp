// The parallax node: where children are placed when added and when the node or
// an ancestor moves, how entries follow removals, and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCNode.h"
#include "CCParallaxNode.h"
#include "CCScheduler.h"
#include "PreconditionText.h"
#include "foundation/Assert.h"
#include "Support/CGPointExtension.h"
#include "kazmath/kmGL.h"

namespace {

// A realloc replacement that always returns nullptr. Installing it through
// ccArraySetReallocFunction makes the next growth of a ccArray fail on demand, and TearDown passes
// nullptr to put the default back even when a test stops early.
void* failingParallaxRealloc(void*, size_t) { return nullptr; }

// Counts its own destruction, to see who still holds it.
class Watched : public CCNode {
public:
    // Returns an autoreleased node that will add one to *deaths when it is destroyed. The counter
    // belongs to the caller and must outlive every node made with it.
    static Watched* make(int* deaths) {
        auto* w = new Watched();
        w->init();
        w->deaths_ = deaths;
        return ns_autorelease(w);
    }

protected:
    // The destructor is protected, so the node cannot be deleted directly and goes away only
    // through reference counting. That lets the count show when the last holder lets go.
    ~Watched() override {
        if (deaths_) ++*deaths_;
    }
    int* deaths_ = nullptr;
};
}  // namespace

class ParallaxNode : public ::testing::Test {
protected:
    // Resets the realloc hook and drains the fixture's pool before the shared director, action
    // manager, scheduler and kmGL stacks are purged, so each test starts from fresh singletons.
    void TearDown() override {
        ccArraySetReallocFunction(nullptr);
        pool.drain();
        CCDirector::purgeSharedDirector();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        kmGLFreeAll();
    }
    // Visiting is what moves a parallax node's children. The kmGL push and pop keep the transforms
    // one visit applies from carrying into the next walk.
    void walk(CCNode* n) {
        kmGLPushMatrix();
        n->visit();
        kmGLPopMatrix();
    }
    static void expectAt(CCNode* n, float x, float y) {
        EXPECT_FLOAT_EQ(n->position().x, x);
        EXPECT_FLOAT_EQ(n->position().y, y);
    }
    // The children recorded in the parallax entries, in order.
    static std::vector<CCNode*> entryChildren(CCParallaxNode* p) {
        // Each parallax entry is a CGPointObject that records its child. Reading them in array
        // order gives the order the entries are kept in, which the removal test compares with the
        // children that remain.
        std::vector<CCNode*> out;
        ccArray* a = p->parallaxArray();
        for (uint32_t i = 0; i < a->count; ++i) out.push_back(static_cast<CGPointObject*>(a->objects[i])->child());
        return out;
    }

    // Autoreleased nodes made by node() stay alive until TearDown drains this pool.
    NSAutoreleasePool pool;
};

// A last position of (-100, -100) means that the first visit at any other absolute position counts
// as a move and places the children again.
TEST_F(ParallaxNode, StartsEmptyWithRoomForFiveAndAnUnlikelyLastPosition) {
    CCParallaxNode* p = CCParallaxNode::node();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parallaxArray()->count, 0u);
    EXPECT_EQ(p->parallaxArray()->capacity, 5u);
    EXPECT_FLOAT_EQ(p->lastPosition().x, -100);
    EXPECT_FLOAT_EQ(p->lastPosition().y, -100);
}

TEST_F(ParallaxNode, ChildIsPlacedAtAddAndAgainAtTheFirstVisit) {
    CCParallaxNode* p = CCParallaxNode::node();
    p->setPosition(ccp(10, 0));
    CCNode* child = CCNode::node();
    child->setTag(7);
    // At add time the child is placed at the node position times the ratio, plus the offset. With
    // position (10, 0), ratio (0.5, 1) and offset (5, 5), that gives (10, 5).
    p->addChild(child, 3, ccp(0.5f, 1), ccp(5, 5));

    expectAt(child, 10, 5);  // (10 * 0.5 + 5, 0 * 1 + 5)
    EXPECT_EQ(child->parent(), p);
    EXPECT_EQ(child->zOrder(), 3);
    EXPECT_EQ(child->tag(), 7);

    walk(p);
    expectAt(child, 0, 5);  // (-10 + 10 * 0.5 + 5, 0 + 0 + 5)
    // The visit records the absolute position it saw, so a later visit at (10, 0) will not move
    // the child again.
    EXPECT_FLOAT_EQ(p->lastPosition().x, 10);
}

TEST_F(ParallaxNode, RatiosMoveChildrenAtTheirOwnSpeeds) {
    // Ratio (1, 1) stays put on the node, (0, 0) stays put on the screen, (0.5, 0.5) moves at half speed.
    struct Row {
        CGPoint ratio;
        CGPoint screenAfterMove;  // node position + child position
    };
    // After a visit the child sits at -p + p * ratio + offset, so its screen position p + child is
    // p * ratio + offset. With p = (100, 40) and zero offsets, the ratios give (100, 40), (0, 0)
    // and (50, 20).
    const std::vector<Row> rows = {
        {ccp(1, 1), ccp(100, 40)},
        {ccp(0, 0), ccp(0, 0)},
        {ccp(0.5f, 0.5f), ccp(50, 20)},
    };
    CCParallaxNode* p = CCParallaxNode::node();
    p->setPosition(CGPointZero);
    std::vector<CCNode*> children;
    for (const Row& r : rows) {
        children.push_back(CCNode::node());
        p->addChild(children.back(), 0, r.ratio, CGPointZero);
    }
    // This first walk at the origin sets the last position to (0, 0), so the move to (100, 40) is
    // seen as a change by the second walk.
    walk(p);
    p->setPosition(ccp(100, 40));
    walk(p);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        CGPoint screen = ccpAdd(p->position(), children[i]->position());
        EXPECT_FLOAT_EQ(screen.x, rows[i].screenAfterMove.x);
        EXPECT_FLOAT_EQ(screen.y, rows[i].screenAfterMove.y);
    }
}

TEST_F(ParallaxNode, MovingAnAncestorMovesTheChildren) {
    CCNode* world = CCNode::node();
    CCNode* middle = CCNode::node();
    CCParallaxNode* p = CCParallaxNode::node();
    world->addChild(middle);
    middle->addChild(p);
    CCNode* child = CCNode::node();
    p->addChild(child, 0, ccp(0.25f, 0.5f), ccp(1, 2));
    walk(world);

    world->setPosition(ccp(40, 10));
    middle->setPosition(ccp(0, 10));
    // Scale and rotation of ancestors do not count.
    world->setScale(3);
    middle->setRotation(45);
    // The absolute position adds up the positions of the ancestors: (0, 10) from middle plus (40,
    // 10) from world gives (40, 20), whatever their scale or rotation.
    EXPECT_FLOAT_EQ(p->absolutePosition_().x, 40);
    EXPECT_FLOAT_EQ(p->absolutePosition_().y, 20);
    walk(world);
    // With absolute (40, 20), ratio (0.25, 0.5) and offset (1, 2): x = -40 + 10 + 1 = -29 and y =
    // -20 + 10 + 2 = -8.
    expectAt(child, -40 + 10 + 1, -20 + 10 + 2);
}

TEST_F(ParallaxNode, ChildrenStayWhereTheyAreUntilTheAbsolutePositionChanges) {
    CCParallaxNode* p = CCParallaxNode::node();
    // This position equals the starting last position, so the first walk sees no move and leaves
    // the add-time placement of (-50, -50).
    p->setPosition(ccp(-100, -100));
    CCNode* child = CCNode::node();
    p->addChild(child, 0, ccp(0.5f, 0.5f), CGPointZero);
    expectAt(child, -50, -50);
    // The first visit at exactly the starting last position changes nothing.
    walk(p);
    expectAt(child, -50, -50);
    // Nor does a visit after someone else moved the child, while the node stands still.
    child->setPosition(ccp(3, 3));
    walk(p);
    expectAt(child, 3, 3);
    // Only x changes, yet the child is placed again from its entry and the manual (3, 3) is
    // dropped: x = 100 + (-100 * 0.5) + 0 = 50, and y = 0.
    p->setPosition(ccp(-100, 0));
    walk(p);
    expectAt(child, 50, 0);
}

TEST_F(ParallaxNode, RemovalsDropTheirEntriesAndKeepTheOrder) {
    CCParallaxNode* p = CCParallaxNode::node();
    CCNode* a = CCNode::node();
    CCNode* b = CCNode::node();
    CCNode* c = CCNode::node();
    for (CCNode* n : {a, b, c}) p->addChild(n, 0, ccp(1, 1), CGPointZero);

    // Removing b drops b's entry from the middle of the array. The entries after it close up, and
    // a and c keep their relative order.
    p->removeChild(b, true);
    EXPECT_EQ(entryChildren(p), (std::vector<CCNode*>{a, c}));
    EXPECT_EQ(p->children()->count(), 2u);

    // A plain node added behind the node's back has no entry: only the node removal runs.
    CCNode* stranger = CCNode::node();
    // Calling the base addChild skips the parallax entry. The later removeChild finds no entry for
    // stranger and only takes it off the children.
    p->CCNode::addChild(stranger, 0, 1);
    p->removeChild(stranger, true);
    EXPECT_EQ(entryChildren(p), (std::vector<CCNode*>{a, c}));
    EXPECT_EQ(p->children()->count(), 2u);

    p->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(p->parallaxArray()->count, 0u);
    EXPECT_EQ(p->children()->count(), 0u);
}

// Eleven entries grow the capacity of 5 by doubling, 5 to 10 to 20, so it ends at 20.
TEST_F(ParallaxNode, EntriesGrowPastTheirFirstCapacityAndGoWithTheNode) {
    int deaths = 0;
    {
        NSAutoreleasePool inner;
        CCParallaxNode* p = CCParallaxNode::node();
        // The extra retain keeps p alive past the inner drain. Zero deaths after the drain shows
        // that p's children still hold each Watched, and releasing p then destroys all 11.
        p->retain();
        for (int i = 0; i < 11; ++i) p->addChild(Watched::make(&deaths), i, ccp(1, 1), ccp(i, 0));
        EXPECT_EQ(p->parallaxArray()->count, 11u);
        EXPECT_EQ(p->parallaxArray()->capacity, 20u);
        EXPECT_EQ(p->children()->count(), 11u);
        inner.drain();
        EXPECT_EQ(deaths, 0);
        p->release();
    }
    EXPECT_EQ(deaths, 11);
}

TEST_F(ParallaxNode, Refusals) {
    CCParallaxNode* p = CCParallaxNode::node();
    CCNode* n = CCNode::node();
    const std::string useRatio = "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead";
    // Each of the three plain addChild overloads is refused with the same text. A nil child is
    // refused with its own text.
    EXPECT_EQ(preconditionText([&] { p->addChild(n, 0, 1); }), useRatio);
    EXPECT_EQ(preconditionText([&] { p->addChild(n, 0); }), useRatio);
    EXPECT_EQ(preconditionText([&] { p->addChild(n); }), useRatio);
    EXPECT_EQ(preconditionText([&] { p->addChild(nullptr, 0, ccp(1, 1), CGPointZero); }),
              "Argument must be non-nil");
    // None of the refused calls created a children array or an entry.
    EXPECT_EQ(p->children(), nullptr);
    EXPECT_EQ(p->parallaxArray()->count, 0u);

    // A child of another node is refused without leaving an entry that would outlive it.
    CCNode* other = CCNode::node();
    other->addChild(n);
    // The refusal has to come before an entry is recorded. Otherwise a stale entry would remain
    // for a node that p does not own, and n would keep other as its parent.
    EXPECT_EQ(preconditionText([&] { p->addChild(n, 0, ccp(1, 1), CGPointZero); }),
              "child already added. It can't be added again");
    EXPECT_EQ(p->parallaxArray()->count, 0u);
    EXPECT_EQ(n->parent(), other);
}

TEST_F(ParallaxNode, FailingToGrowIsReportedAndLeavesTheChildOut) {
    CCParallaxNode* p = CCParallaxNode::node();
    // Five children fill the first capacity exactly, so the sixth must double the array and meets
    // the failing realloc.
    for (int i = 0; i < 5; ++i) p->addChild(CCNode::node(), 0, ccp(1, 1), CGPointZero);
    ccArraySetReallocFunction(failingParallaxRealloc);
    CCNode* sixth = CCNode::node();
    EXPECT_EQ(preconditionText([&] { p->addChild(sixth, 0, ccp(1, 1), CGPointZero); }),
              "ccArrayDoubleCapacity failed. Not enough memory");
    ccArraySetReallocFunction(nullptr);
    EXPECT_EQ(p->parallaxArray()->count, 5u);
    EXPECT_EQ(p->children()->count(), 5u);
    EXPECT_EQ(sixth->parent(), nullptr);

    // Under a handler that returns, the node stays consistent too.
    ns::AssertionHandler previous = ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    ccArraySetReallocFunction(failingParallaxRealloc);
    p->addChild(sixth, 0, ccp(1, 1), CGPointZero);
    ccArraySetReallocFunction(nullptr);
    ns::setAssertionHandler(previous);
    EXPECT_EQ(p->parallaxArray()->count, 5u);
    EXPECT_EQ(p->children()->count(), 5u);
    EXPECT_EQ(sixth->parent(), nullptr);
}
