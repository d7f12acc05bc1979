// The node tree without pixels: geometry, child bookkeeping, the order of the
// drawing walk, stage callbacks, scheduling through the node, and callbacks
// that change the tree while it is being walked.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CCActionManager.h"
#include "CCCamera.h"
#include "CCDirector.h"
#include "CCGridBase.h"
#include "CCNode.h"
#include "CCScheduler.h"
#include "PreconditionText.h"
#include "actions/CCAction.h"
#include "foundation/Assert.h"
#include "kazmath/kmGL.h"

namespace {
using Log = std::vector<std::string>;

// A node that writes what happens to it into a shared log.
class Rec : public CCNode {
public:
    // Returns the node autoreleased, so it lives only until the fixture's pool drains unless a
    // parent or an explicit retain also holds it.
    static Rec* make(const std::string& name, Log* log) {
        auto* r = new Rec();
        r->init();
        r->name = name;
        r->log = log;
        return ns_autorelease(r);
    }
    // The name is logged before the hook runs, so a hook that changes the tree always appears
    // after this node's own entry, as in "a" before "a.cleanup".
    void draw() override {
        if (log) log->push_back(name);
        if (onDraw) onDraw(this);
    }
    // Logging before the base call puts a parent's entry ahead of its children's, which gives the
    // pre-order lists the stage tests expect; the hook runs only after the whole subtree has
    // entered.
    void onEnter() override {
        if (log) log->push_back(name + ".enter");
        CCNode::onEnter();
        if (onEnterHook) onEnterHook(this);
    }
    void onEnterTransitionDidFinish() override {
        if (log) log->push_back(name + ".done");
        CCNode::onEnterTransitionDidFinish();
    }
    // Same order as onEnter: this node's exit is logged before its children's, and the hook fires
    // once the subtree has exited, which is when the exit tests remove siblings.
    void onExit() override {
        if (log) log->push_back(name + ".exit");
        CCNode::onExit();
        if (onExitHook) onExitHook(this);
    }
    // Logged before the base call, so cleanup entries also come out parent first.
    void cleanup() override {
        if (log) log->push_back(name + ".cleanup");
        CCNode::cleanup();
    }
    // Counts calls from the scheduler's per-frame update; tick below is the selector the timer
    // tests register.
    void update(float dt) override { ++updates; }
    void tick(float dt) { ++ticks; }

    // Exposes the protected transform-cache flag, which the tests see cleared by
    // nodeToParentTransform and set again by setters that change the 2D transform.
    bool dirty() const { return isTransformDirty_; }

    std::string name;
    Log* log = nullptr;
    std::function<void(Rec*)> onDraw;
    std::function<void(Rec*)> onExitHook;
    std::function<void(Rec*)> onEnterHook;
    // When a test points this at a flag, the destructor sets it, showing the moment the last
    // reference went away.
    bool* deallocated = nullptr;
    int updates = 0;
    int ticks = 0;

protected:
    ~Rec() override {
        if (deallocated) *deallocated = true;
    }
};

// An endless action that counts its steps.
class CountingNode : public CCAction {
public:
    // Returns the action autoreleased with the given tag, so getActionByTag and stopActionByTag
    // can find it.
    static CountingNode* make(int tag) {
        auto* a = new CountingNode();
        a->init();
        a->setTag(tag);
        return ns_autorelease(a);
    }
    void step(float dt) override { ++steps; }
    // Never done, so the action manager keeps it until stopAction, stopActionByTag or cleanup
    // removes it.
    bool isDone() const override { return false; }
    int steps = 0;
};

// A grid that records its hooks and the drawing around them.
class FakeGrid : public CCGridBase {
public:
    // Created with new rather than autoreleased; the tests release it right after setGrid, leaving
    // the node's retain as the only one.
    explicit FakeGrid(Log* l) : log(l) {}
    // active_ starts true, so a grid wraps the drawing as soon as it is set, until
    // setActive(false).
    bool active() const override { return active_; }
    void setActive(bool a) override { active_ = a; }
    void beforeDraw() override { log->push_back("grid.before"); }
    // Records the node passed in, so the test can check that the node hands itself to its grid.
    void afterDraw(CCNode* target) override {
        log->push_back("grid.after");
        this->target = target;
    }
    Log* log;
    bool active_ = true;
    CCNode* target = nullptr;
};

// Linear parts are compared to 1e-5 and translations to 1e-4, since translations here reach about
// a hundred and carry more rounding.
void expectTransform(const CGAffineTransform& t, float a, float b, float c, float d, float tx, float ty) {
    EXPECT_NEAR(t.a, a, 1e-5);
    EXPECT_NEAR(t.b, b, 1e-5);
    EXPECT_NEAR(t.c, c, 1e-5);
    EXPECT_NEAR(t.d, d, 1e-5);
    EXPECT_NEAR(t.tx, tx, 1e-4);
    EXPECT_NEAR(t.ty, ty, 1e-4);
}

// Gives an empty list when the parent has no children array; every child is cast to Rec, so only
// trees built from Rec nodes may be passed.
std::vector<std::string> childNames(CCNode* parent) {
    std::vector<std::string> names;
    if (parent->children())
        for (CCNode* c : parent->children()->as<CCNode>()) names.push_back(static_cast<Rec*>(c)->name);
    return names;
}

}  // namespace

class Node : public ::testing::Test {
protected:
    // Drains the pool before purging the shared director, action manager and scheduler and freeing
    // the kazmath stacks, so each test starts with fresh singletons and an empty matrix stack.
    void TearDown() override {
        pool.drain();
        CCDirector::purgeSharedDirector();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        kmGLFreeAll();
    }
    // Draws the tree the way a frame does (matrix push around the walk).
    void walk(CCNode* n) {
        // The push and pop leave the matrix stack as they found it;
        // TransformMultipliesPositionDepthAndCamera checks that the depth is back to 1.
        kmGLPushMatrix();
        n->visit();
        kmGLPopMatrix();
    }
    NSAutoreleasePool pool;
    Log log;
};

TEST_F(Node, AFreshNodeSitsOnItsParentsOriginAndDrawsAmongZeroSiblingsByArrival) {
    Rec* fresh = Rec::make("fresh", &log);
    // Not moved, turned, scaled or anchored: its points are its parent's, and it covers nothing.
    expectTransform(fresh->nodeToParentTransform(), 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(fresh->convertToWorldSpace({3, 4}), CGPointMake(3, 4));
    EXPECT_EQ(fresh->boundingBox(), CGRectZero);
    // Visible and without a grid: a walk draws it, and only it.
    walk(fresh);
    EXPECT_EQ(log, Log{"fresh"});
    // Off stage until a running parent takes it; between z -1 and z 1, after the z 0 sibling added first.
    EXPECT_FALSE(fresh->isRunning());
    // The parent is a plain CCNode that logs nothing, so only the four Rec children show up in the
    // walk, sorted by z first and then by order of arrival.
    CCNode* parent = CCNode::node();
    parent->addChild(Rec::make("above", &log), 1);
    parent->addChild(Rec::make("earlier", &log));
    // fresh arrives third, at the default z 0, after earlier, so its later arrival stamp puts it
    // after earlier.
    parent->addChild(fresh);
    parent->addChild(Rec::make("below", &log), -1);
    log.clear();
    walk(parent);
    EXPECT_EQ(log, (Log{"below", "earlier", "fresh", "above"}));
    // The parent was never entered, so adding a child does not make the child run.
    EXPECT_FALSE(fresh->isRunning());
    // An untagged node's description prints its tag as -1.
    EXPECT_NE(fresh->description().find(" | Tag = -1>"), std::string::npos) << "untagged";
}

TEST_F(Node, NodeToParentTransformTable) {
    struct Case {
        const char* name;
        std::function<void(CCNode*)> setup;
        float a, b, c, d, tx, ty;
    };
    const std::vector<Case> cases = {
        {"anchor centre places the centre", [](CCNode* n) {
             n->setPosition({100, 100});
             n->setContentSize({20, 10});
             n->setAnchorPoint({0.5f, 0.5f});
         }, 1, 0, 0, 1, 90, 95},
        {"relative anchor off places the origin", [](CCNode* n) {
             n->setPosition({100, 100});
             n->setContentSize({20, 10});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setIsRelativeAnchorPoint(false);
         }, 1, 0, 0, 1, 100, 100},
        {"rotation 90 turns clockwise", [](CCNode* n) { n->setRotation(90); }, 0, -1, 1, 0, 0, 0},
        {"rotation about the anchor", [](CCNode* n) {
             n->setPosition({50, 50});
             n->setContentSize({20, 10});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setRotation(90);
         }, 0, -1, 1, 0, 45, 60},
        {"skewX 45", [](CCNode* n) {
             n->setPosition({7, 9});
             n->setSkewX(45);
         }, 1, 0, 1, 1, 7, 9},
        {"skew keeps the anchor on the position", [](CCNode* n) {
             n->setPosition({10, 10});
             n->setContentSize({20, 20});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setSkewY(45);
         }, 1, 1, 0, 1, 0, -10},
        {"scale about the anchor", [](CCNode* n) {
             n->setPosition({100, 100});
             n->setContentSize({20, 10});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setScaleX(2);
             n->setScaleY(3);
         }, 2, 0, 0, 3, 80, 85},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCNode* n = CCNode::node();
        k.setup(n);
        expectTransform(n->nodeToParentTransform(), k.a, k.b, k.c, k.d, k.tx, k.ty);
        // The anchor point lands on the position (origin with relative anchor off).
        CGPoint anchor = CGPointApplyAffineTransform(n->anchorPointInPoints(), n->nodeToParentTransform());
        // The check is skipped for the relative-anchor-off case, where the origin and not the
        // anchor lands on the position, and for the skewX case.
        if (n->isRelativeAnchorPoint() && !n->skewX()) {
            EXPECT_NEAR(anchor.x, n->position().x, 1e-4);
            EXPECT_NEAR(anchor.y, n->position().y, 1e-4);
        }
    }
}

TEST_F(Node, SettersKeepAnchorInPointsAndTransformCacheInStep) {
    Rec* n = Rec::make("n", nullptr);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setContentSize({100, 50});
    // The anchor in points is the anchor times the content size: (0.5 * 100, 0.5 * 50) = (50, 25).
    EXPECT_EQ(n->anchorPointInPoints(), CGPointMake(50, 25));
    n->nodeToParentTransform();
    EXPECT_FALSE(n->dirty());
    // Setting the same anchor and size again must not mark the transform dirty, so these setters
    // compare against the stored values.
    n->setAnchorPoint({0.5f, 0.5f});
    n->setContentSize({100, 50});
    EXPECT_FALSE(n->dirty()) << "the same anchor and size leave the cache valid";
    n->setAnchorPoint({1, 0});
    EXPECT_TRUE(n->dirty());
    // Anchor (1, 0) on 100 x 50 gives (100, 0).
    EXPECT_EQ(n->anchorPointInPoints(), CGPointMake(100, 0));
    n->nodeToParentTransform();
    n->setVertexZ(5);
    n->setVisible(false);
    EXPECT_FALSE(n->dirty()) << "depth and visibility are not part of the 2D transform";
    // setScale sets both axes, so the scale getter below has one value to return and raises no
    // precondition.
    n->setScale(2);
    EXPECT_TRUE(n->dirty());
    EXPECT_EQ(n->scale(), 2);
}

TEST_F(Node, InverseWorldTransformsAndConversions) {
    CCNode* root = CCNode::node();
    root->setPosition({100, 50});
    root->setScale(2);
    CCNode* child = CCNode::node();
    child->setPosition({10, 20});
    child->setRotation(90);
    child->setContentSize({8, 4});
    child->setAnchorPoint({0.5f, 0.5f});
    root->addChild(child);

    // child's anchor (4, 2) is at (10, 20) in root, (120, 90) in the world.
    CGPoint w = child->convertToWorldSpace({4, 2});
    EXPECT_NEAR(w.x, 120, 1e-4);
    EXPECT_NEAR(w.y, 90, 1e-4);
    CGPoint back = child->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 4, 1e-4);
    EXPECT_NEAR(back.y, 2, 1e-4);
    // The AR forms measure from the anchor rather than the origin, so the world point of the
    // anchor is (0, 0) there.
    CGPoint ar = child->convertToNodeSpaceAR(w);
    EXPECT_NEAR(ar.x, 0, 1e-4);
    EXPECT_NEAR(ar.y, 0, 1e-4);
    CGPoint war = child->convertToWorldSpaceAR({0, 0});
    EXPECT_NEAR(war.x, 120, 1e-4);
    EXPECT_NEAR(war.y, 90, 1e-4);

    // Forward times inverse must give the identity, which checks the cached inverse against the
    // forward transform.
    CGAffineTransform id = CGAffineTransformConcat(child->nodeToParentTransform(), child->parentToNodeTransform());
    expectTransform(id, 1, 0, 0, 1, 0, 0);

    // A 90-degree turn of an 8 x 4 box gives a 4 x 8 box about the position.
    CGRect box = child->boundingBox();
    // The corners (0,0), (8,0), (0,4) and (8,4) map to (8,24), (8,16), (12,24) and (12,16), so the
    // box spans x 8 to 12 and y 16 to 24.
    EXPECT_NEAR(box.origin.x, 8, 1e-4);
    EXPECT_NEAR(box.origin.y, 16, 1e-4);
    EXPECT_NEAR(box.size.width, 4, 1e-4);
    EXPECT_NEAR(box.size.height, 8, 1e-4);
}

// The inverse is kept between calls: after any change, whether or not the
// forward transform was asked for in between, it must undo the new transform.
TEST_F(Node, TheInverseFollowsEveryChange) {
    const struct {
        const char* name;
        std::function<void(CCNode*)> change;
    } cases[] = {
        {"moved", [](CCNode* n) { n->setPosition({-7, 3}); }},
        {"turned", [](CCNode* n) { n->setRotation(30); }},
        {"scaled", [](CCNode* n) { n->setScaleX(0.5f); }},
        {"skewed", [](CCNode* n) { n->setSkewY(10); }},
        {"re-anchored", [](CCNode* n) { n->setAnchorPoint({1, 0}); }},
        {"resized", [](CCNode* n) { n->setContentSize({20, 2}); }},
        {"anchor no longer relative", [](CCNode* n) { n->setIsRelativeAnchorPoint(false); }},
    };
    for (const auto& c : cases)
        for (bool forwardFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (forwardFirst ? ", forward transform first" : ""));
            CCNode* n = CCNode::node();
            n->setContentSize({8, 4});
            n->setAnchorPoint({0.5f, 0.5f});
            n->setPosition({10, 20});
            n->setScale(2);
            // Asking for the inverse before the change caches it against the starting transform,
            // so the later call has a stale value that it must replace.
            n->parentToNodeTransform();
            c.change(n);
            // With forwardFirst the forward transform is rebuilt before the inverse is asked for;
            // the inverse must still be refreshed on this path, not only on the path where the
            // forward transform was left dirty.
            if (forwardFirst) n->nodeToParentTransform();
            CGAffineTransform inverse = n->parentToNodeTransform();
            expectTransform(CGAffineTransformConcat(n->nodeToParentTransform(), inverse), 1, 0, 0, 1, 0, 0);
        }
}

TEST_F(Node, ScaleGetterRefusesDifferentScales) {
    CCNode* n = CCNode::node();
    // Only x is set, so scaleY stays at 1 and the getter has two different values.
    n->setScaleX(2);
    EXPECT_EQ(preconditionText([&] { n->scale(); }), "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
}

TEST_F(Node, PreconditionTexts) {
    CCNode* parent = CCNode::node();
    CCNode* owned = CCNode::node();
    // owned now belongs to an anonymous running-free parent, so adding it to parent must be
    // refused.
    CCNode::node()->addChild(owned);
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"Argument must be non-nil", [&] { parent->addChild(nullptr, 0, 1); }},
        {"Argument must be non-nil", [&] { parent->addChild(nullptr, 0); }},
        {"Argument must be non-nil", [&] { parent->addChild(nullptr); }},
        {"child already added. It can't be added again", [&] { parent->addChild(owned, 0, 1); }},
        {"Child must be non-nil", [&] { parent->reorderChild(nullptr, 1); }},
        {"Invalid tag", [&] { parent->getChildByTag(kCCTagNone); }},
        {"Invalid tag", [&] { parent->removeChildByTag(kCCTagNone, true); }},
        {"Argument must be non-nil", [&] { parent->schedule(nullptr, 1, 0, 0); }},
        {"Arguemnt must be positive", [&] { parent->schedule(schedule_selector(Rec::tick), -1); }},
        {"Argument must be non-nil", [&] { parent->runAction(nullptr); }},
        {"Invalid tag", [&] { parent->stopActionByTag(kCCTagNone); }},
        {"Invalid tag", [&] { parent->getActionByTag(kCCTagNone); }},
    };
    // Each call must fail its precondition with exactly the listed text.
    for (const Case& k : cases) EXPECT_EQ(preconditionText(k.call), k.text);
    // The refused re-add left owned with its first parent, which still has one child.
    EXPECT_EQ(owned->parent()->children()->count(), 1u);
    // No call in the table created parent's children array.
    EXPECT_EQ(parent->children(), nullptr) << "refused additions leave no trace";
}

TEST_F(Node, AddingStampsTagsAndParents) {
    CCNode* parent = CCNode::node();
    Rec* a = Rec::make("a", &log);
    Rec* b = Rec::make("b", &log);
    a->setTag(7);
    a->setZOrder(3);
    // addChild without z or tag keeps the z 3 and tag 7 set beforehand.
    parent->addChild(a);
    parent->addChild(b, -2);
    Rec* c = Rec::make("c", &log);
    parent->addChild(c, 1, 7);
    EXPECT_EQ(a->zOrder(), 3);
    EXPECT_EQ(a->tag(), 7) << "addChild(child) keeps z and tag";
    EXPECT_EQ(b->zOrder(), -2);
    EXPECT_EQ(b->tag(), kCCTagNone) << "addChild(child, z) keeps the tag";
    EXPECT_EQ(a->parent(), parent);
    EXPECT_LT(a->orderOfArrival(), b->orderOfArrival());
    EXPECT_LT(b->orderOfArrival(), c->orderOfArrival());
    // Three children leave the children array with a capacity of 4.
    EXPECT_EQ(parent->children()->capacity(), 4u);
    // Both a and c carry tag 7; the lookup returns a, the first in child order.
    EXPECT_EQ(parent->getChildByTag(7), a) << "the first of two with the tag";
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    EXPECT_TRUE(log.empty()) << "a parent off stage sends nothing";

    // Removes only the first child with tag 7, so c becomes the one found next.
    parent->removeChildByTag(7, true);
    EXPECT_EQ(parent->getChildByTag(7), c);
    EXPECT_EQ(a->parent(), nullptr);
    parent->removeChild(a, true);  // no longer a child: ignored
    // Removing a child that is no longer there, or a tag no one has, changes nothing, so two
    // children remain.
    parent->removeChildByTag(99, true);
    EXPECT_EQ(parent->children()->count(), 2u);
}

TEST_F(Node, VisitDrawsNegativeChildrenThenSelfThenTheRest) {
    Rec* parent = Rec::make("P", &log);
    parent->addChild(Rec::make("z0a", &log), 0);
    parent->addChild(Rec::make("zm1", &log), -1);
    parent->addChild(Rec::make("z0b", &log), 0);
    walk(parent);
    // Children with negative z are drawn before the parent's own draw; z 0 children come after it,
    // in arrival order.
    EXPECT_EQ(log, (Log{"zm1", "P", "z0a", "z0b"}));
    EXPECT_EQ(parent->orderOfArrival(), 0u);
    // After a walk the parent and every visited child report an arrival stamp of 0.
    for (CCNode* c : parent->children()->as<CCNode>()) EXPECT_EQ(c->orderOfArrival(), 0u) << "visited nodes tie at 0";
}

TEST_F(Node, ReorderTakesEffectAtTheNextVisitOnly) {
    Rec* parent = Rec::make("P", &log);
    Rec* a = Rec::make("a", &log);
    Rec* b = Rec::make("b", &log);
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    walk(parent);
    // After the walk both children are stamped 0; reordering a gives it a fresh, larger stamp, so
    // at the next sort it falls behind b even though the z is unchanged.
    parent->reorderChild(a, 0);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b"})) << "nothing moves at once";
    log.clear();
    walk(parent);
    EXPECT_EQ(log, (Log{"P", "b", "a"})) << "a new stamp puts it after its equal";

    // The z-order is stored, but the parent is not asked to re-sort, so the next walk keeps the
    // old order.
    b->setZOrder(5);  // stores only
    log.clear();
    walk(parent);
    EXPECT_EQ(log, (Log{"P", "b", "a"})) << "setZOrder alone does not re-sort";
    // reorderChild makes the parent re-sort, and the sort then sees b at 5 and a at 1.
    parent->reorderChild(a, 1);
    log.clear();
    walk(parent);
    EXPECT_EQ(log, (Log{"P", "a", "b"})) << "the next sort uses the stored z-order 5";
}

TEST_F(Node, InvisibleNodesDrawNothingAndKeepTheirStamp) {
    Rec* parent = Rec::make("P", &log);
    Rec* hidden = Rec::make("hidden", &log);
    hidden->addChild(Rec::make("inner", &log));
    parent->addChild(hidden, 0);
    parent->addChild(Rec::make("b", &log), 0);
    parent->addChild(Rec::make("c", &log), 0);
    hidden->setVisible(false);
    walk(parent);
    // An invisible node is skipped with its whole subtree, so inner is not drawn either.
    EXPECT_EQ(log, (Log{"P", "b", "c"}));
    // The skipped node kept its arrival stamp, since only visited nodes are set to 0.
    EXPECT_NE(hidden->orderOfArrival(), 0u);

    parent->addChild(Rec::make("d", &log), 0);
    hidden->setVisible(true);
    log.clear();
    walk(parent);
    // b and c tie at stamp 0, hidden keeps its older stamp, and d has the newest, so among the z 0
    // children hidden sorts after b and c but before d.
    EXPECT_EQ(log, (Log{"P", "b", "c", "hidden", "inner", "d"}))
        << "the unvisited child sorts behind its visited equals";
}

TEST_F(Node, GridHooksWrapTheDrawingWhileActive) {
    Rec* n = Rec::make("n", &log);
    n->addChild(Rec::make("child", &log), 1);
    auto* grid = new FakeGrid(&log);
    n->setGrid(grid);
    grid->release();
    // After the test's release, the node's retain keeps the grid alive.
    EXPECT_EQ(grid->retainCount(), 1u);
    walk(n);
    // The grid's before hook runs ahead of the node's own drawing and its after hook runs once the
    // children are drawn too.
    EXPECT_EQ(log, (Log{"grid.before", "n", "child", "grid.after"}));
    EXPECT_EQ(grid->target, n);

    grid->setActive(false);
    log.clear();
    walk(n);
    // An inactive grid is skipped entirely, so the walk draws just as it would without one.
    EXPECT_EQ(log, (Log{"n", "child"}));
}

TEST_F(Node, TransformMultipliesPositionDepthAndCamera) {
    Rec* n = Rec::make("n", nullptr);
    n->setPosition({10, 20});
    n->setVertexZ(3);
    kmMat4 seen{};
    n->onDraw = [&](Rec*) { kmGLGetMatrix(KM_GL_MODELVIEW, &seen); };
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    walk(n);
    // kmMat4 is column-major, so mat[12], mat[13] and mat[14] are the x, y and z translation: the
    // position (10, 20) and vertexZ 3.
    EXPECT_FLOAT_EQ(seen.mat[12], 10);
    EXPECT_FLOAT_EQ(seen.mat[13], 20);
    EXPECT_FLOAT_EQ(seen.mat[14], 3);

    // A camera looking from x = 5 shifts what the node draws by -5, about its anchor.
    n->setContentSize({4, 4});
    n->setAnchorPoint({0.5f, 0.5f});
    n->camera()->setEyeX(5, 0, 1);
    n->camera()->setCenterX(5, 0, 0);
    walk(n);
    // Anchor (0.5, 0.5) of 4 x 4 is (2, 2), so drawing starts 2 left of and 2 below the position,
    // and the camera's eye and centre at x 5 shift it 5 further: 10 - 2 - 5 = 3.
    EXPECT_NEAR(seen.mat[12], 10 - 2 - 5, 1e-4);
    EXPECT_NEAR(seen.mat[13], 20 - 2, 1e-4);

    // An active grid applies the camera itself: the node skips it.
    auto* grid = new FakeGrid(&log);
    n->setGrid(grid);
    grid->release();
    walk(n);
    // With an active grid the camera shift of 5 is not applied, leaving only the anchor offset: 10
    // - 2 = 8.
    EXPECT_NEAR(seen.mat[12], 10 - 2, 1e-4);
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 1u) << "push and pop balance";
}

TEST_F(Node, StageCallbacksReachTheWholeSubtreeInOrder) {
    Rec* parent = Rec::make("P", &log);
    Rec* a = Rec::make("a", &log);
    a->addChild(Rec::make("a1", &log));
    parent->addChild(a);
    parent->addChild(Rec::make("b", &log));
    // Each stage callback reaches the whole subtree in pre-order, and one stage finishes before
    // the test calls the next.
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(a->isRunning());
    parent->onEnterTransitionDidFinish();
    parent->onExit();
    parent->cleanup();
    EXPECT_EQ(log, (Log{"P.enter", "a.enter", "a1.enter", "b.enter", "P.done", "a.done", "a1.done", "b.done",
                        "P.exit", "a.exit", "a1.exit", "b.exit", "P.cleanup", "a.cleanup", "a1.cleanup",
                        "b.cleanup"}));
    // After onExit the child no longer runs.
    EXPECT_FALSE(a->isRunning());
}

TEST_F(Node, AddingToARunningParentEntersTheChild) {
    Rec* parent = Rec::make("P", &log);
    parent->onEnter();
    log.clear();
    Rec* c = Rec::make("c", &log);
    // Adding to a running parent sends the child both enter and transition-done at once.
    parent->addChild(c);
    EXPECT_EQ(log, (Log{"c.enter", "c.done"}));
    EXPECT_TRUE(c->isRunning());
    log.clear();
    // Removing without cleanup sends only the exit.
    parent->removeChild(c, false);
    EXPECT_EQ(log, (Log{"c.exit"}));
    parent->onExit();
}

TEST_F(Node, SchedulingWaitsWhileOffStage) {
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    Rec* parent = Rec::make("P", nullptr);
    Rec* n = Rec::make("n", nullptr);
    parent->addChild(n);
    n->scheduleUpdate();
    n->schedule(schedule_selector(Rec::tick));
    scheduler->tick(0.1f);
    scheduler->tick(0.1f);
    // Work scheduled on a node that is not running is registered paused, so ticks do not reach it.
    EXPECT_EQ(n->updates, 0) << "off stage: registered paused";
    EXPECT_EQ(n->ticks, 0);

    parent->onEnter();
    // The first tick after entering arms the interval timer without firing it, so after two ticks
    // the timer has fired once while update ran twice.
    scheduler->tick(0.1f);  // arms the timer
    scheduler->tick(0.1f);
    EXPECT_EQ(n->updates, 2);
    EXPECT_EQ(n->ticks, 1);

    // Removed without cleanup: paused, kept; added to a running parent again: resumed.
    parent->removeAllChildrenWithCleanup(false);
    scheduler->tick(0.1f);
    EXPECT_EQ(n->updates, 2);
    EXPECT_TRUE(scheduler->hasUpdateForTarget(n));
    parent->addChild(n);
    scheduler->tick(0.1f);
    EXPECT_EQ(n->updates, 3);
    EXPECT_EQ(n->ticks, 2);

    // Removed with cleanup: gone for good.
    parent->removeChild(n, true);
    EXPECT_FALSE(scheduler->hasUpdateForTarget(n));
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Rec::tick), n));

    n->scheduleOnce(schedule_selector(Rec::tick), 0);
    EXPECT_TRUE(scheduler->isScheduled(schedule_selector(Rec::tick), n));
    n->unschedule(schedule_selector(Rec::tick));
    // Unscheduling a null selector raises no precondition here; the timer is already gone after
    // the call above.
    n->unschedule(nullptr);
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Rec::tick), n));
    parent->onExit();
}

TEST_F(Node, ActionsWaitOffStageAndStopAtCleanup) {
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    Rec* n = Rec::make("n", nullptr);
    CountingNode* a = CountingNode::make(5);
    // runAction returns the action it was given.
    EXPECT_EQ(n->runAction(a), a);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    EXPECT_EQ(n->getActionByTag(5), a);
    EXPECT_EQ(n->getActionByTag(6), nullptr);
    scheduler->tick(0.1f);
    // A node that is not running holds its actions paused.
    EXPECT_EQ(a->steps, 0) << "off stage the action waits";

    n->onEnter();
    scheduler->tick(0.1f);
    EXPECT_EQ(a->steps, 1);
    // Leaving pauses the actions again and entering resumes them, so the step count moves only
    // while running.
    n->onExit();
    scheduler->tick(0.1f);
    EXPECT_EQ(a->steps, 1) << "paused again when it leaves";
    n->onEnter();
    scheduler->tick(0.1f);
    EXPECT_EQ(a->steps, 2);

    n->stopActionByTag(5);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    CountingNode* b = CountingNode::make(kCCTagNone);
    n->runAction(b);
    n->runAction(CountingNode::make(7));
    // stopAction removes just b, leaving the tag 7 action as the only one.
    n->stopAction(b);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    Rec* child = Rec::make("child", nullptr);
    n->addChild(child);
    child->runAction(CountingNode::make(1));
    // cleanup stops the actions of the node and every node below it.
    n->cleanup();
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    EXPECT_EQ(child->numberOfRunningActions(), 0u) << "cleanup reaches the children";
    n->onExit();
}

// --- callbacks that change the tree while it is walked

TEST_F(Node, ChildRemovingItselfWhileDrawnStaysAliveAndSiblingsStillDraw) {
    Rec* parent = Rec::make("P", &log);
    Rec* a = Rec::make("a", &log);
    bool aGone = false;
    a->deallocated = &aGone;
    a->onDraw = [](Rec* self) { self->removeFromParentAndCleanup(true); };
    parent->addChild(a);
    parent->addChild(Rec::make("b", &log));
    parent->addChild(Rec::make("c", &log));
    // The retain keeps the parent after the drain; the children then live only through the
    // parent's children array.
    parent->retain();
    pool.drain();  // only the tree holds the nodes now
    {
        NSAutoreleasePool inner;
        // a removes itself during its own draw; the inner pool keeps it alive until it drains, so
        // the walk can go on past it.
        walk(parent);
        EXPECT_FALSE(aGone) << "released only when the pool drains";
        EXPECT_EQ(a->parent(), nullptr);
    }
    EXPECT_TRUE(aGone);
    // b and c are still drawn after a left in the middle of the walk.
    EXPECT_EQ(log, (Log{"P", "a", "a.cleanup", "b", "c"}));
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b", "c"}));
    parent->release();
}

TEST_F(Node, DrawingThatRemovesOrAddsSiblings) {
    Rec* parent = Rec::make("P", &log);
    Rec* a = Rec::make("a", &log);
    Rec* b = Rec::make("b", &log);
    Rec* c = Rec::make("c", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    walk(parent);
    log.clear();

    // b removes a (already drawn) and c (not yet drawn), then adds d.
    b->onDraw = [&](Rec*) {
        // a was already drawn and c had not been reached yet; the walk skips c and reaches d,
        // which arrives after b.
        parent->removeChild(a, true);
        parent->removeChild(c, true);
        parent->addChild(Rec::make("d", &log));
    };
    walk(parent);
    EXPECT_EQ(log, (Log{"P", "a", "b", "a.cleanup", "c.cleanup", "d"}))
        << "c left before its turn; d arrived and is reached";

    // The parent's own drawing removes the child drawn before it.
    Rec* q = Rec::make("Q", &log);
    Rec* neg = Rec::make("neg", &log);
    q->addChild(neg, -1);
    q->addChild(Rec::make("pos", &log), 1);
    // Q's draw runs after its negative children and before its positive ones, so it removes a
    // child that was already drawn, and pos is still drawn.
    q->onDraw = [&](Rec* self) { self->removeChild(neg, true); };
    log.clear();
    walk(q);
    EXPECT_EQ(log, (Log{"neg", "Q", "neg.cleanup", "pos"}));
}

TEST_F(Node, ExitCallbacksThatRemoveSiblingsOrTheirParentsChildren) {
    Rec* parent = Rec::make("P", &log);
    Rec* a = Rec::make("a", &log);
    Rec* b = Rec::make("b", &log);
    Rec* c = Rec::make("c", &log);
    bool bGone = false;
    b->deallocated = &bGone;
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    // The retain keeps the parent, and the drain leaves only the tree holding b, so the inner pool
    // decides when b is freed.
    parent->retain();
    parent->onEnter();
    pool.drain();
    // a tears down its siblings when it leaves, as scenes do with their content.
    a->onExitHook = [&](Rec*) { parent->removeChild(b, true); };
    log.clear();
    {
        NSAutoreleasePool inner;
        parent->onExit();
        EXPECT_FALSE(bGone);
    }
    EXPECT_TRUE(bGone);
    // The parent is already off stage, so b gets no exit of its own; c still gets its exit.
    EXPECT_EQ(log, (Log{"P.exit", "a.exit", "b.cleanup", "c.exit"}));

    // Removing all children while a child's exit adds another: the newcomer is removed too.
    parent->onEnter();
    Rec* late = nullptr;
    // The guard adds late only once, though c's exit hook may run more than once.
    c->onExitHook = [&](Rec*) {
        if (!late) {
            late = Rec::make("late", &log);
            parent->addChild(late);
        }
    };
    log.clear();
    parent->removeAllChildrenWithCleanup(true);
    // late enters because the parent is still running, and is then exited and cleaned up in the
    // same removal, so nothing is left behind.
    EXPECT_EQ(log, (Log{"a.exit", "a.cleanup", "c.exit", "late.enter", "late.done", "c.cleanup", "late.exit",
                        "late.cleanup"}));
    EXPECT_EQ(parent->children()->count(), 0u);
    EXPECT_EQ(late->parent(), nullptr);
    parent->onExit();
    parent->release();
}

TEST_F(Node, ChildLeavingDuringItsOwnEnterDoesNotStopTheWalk) {
    Rec* parent = Rec::make("P", &log);
    Rec* a = Rec::make("a", &log);
    bool aGone = false;
    a->deallocated = &aGone;
    // a removes itself inside its own enter, after the base call has entered its subtree.
    a->onEnterHook = [](Rec* self) { self->removeFromParentAndCleanup(true); };
    parent->addChild(a);
    parent->addChild(Rec::make("b", &log));
    parent->retain();
    pool.drain();
    {
        NSAutoreleasePool inner;
        parent->onEnter();
        EXPECT_FALSE(aGone);
    }
    EXPECT_TRUE(aGone);
    // The parent is not on stage until its children are: no exit for a.
    EXPECT_EQ(log, (Log{"P.enter", "a.enter", "a.cleanup", "b.enter"}));
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b"}));
    parent->onExit();
    parent->release();
}
