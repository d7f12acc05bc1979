// The sprite batch node: atlas order by z and arrival through nested sprite
// trees, reordering, growth, removal back to standalone sprites, hidden
// subtrees, refused children, and whole batches drawn for real (also beyond
// what 16-bit indices reach).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTextureAtlas.h"
#include "SpriteTestSupport.h"
#include "Support/CCArray.h"

using namespace spritefx;

// Fixture for the batch tests: `sprite()` tags and colours sprites, `atlasOrder()` checks that
// every descendant's atlas slot agrees with its own state, and `visit()` draws the batch under a
// throwaway parent.
class SpriteBatchTest : public SpriteGLTest {
protected:
    void SetUp() override {
        // The base fixture's set-up runs first. Each test then gets a fresh batch built on one 4 x
        // 4 white texture, so every sprite made by `sprite()` shares the batch texture and is
        // accepted.
        SpriteGLTest::SetUp();
        texture = textureOf(Picture(4, 4, kWhite));
        batch = CCSpriteBatchNode::batchNodeWithTexture(texture);
    }

    // A sprite whose colour carries its tag, so that atlas quads can be told apart.
    CCSprite* sprite(int tag, RGBA colour = kWhite) {
        CCSprite* s = CCSprite::spriteWithTexture(texture);
        s->setTag(tag);
        // The tag goes into the blue channel only when the given colour's blue is 0, so tag 3 on
        // such a colour gives blue 3. Any other colour is kept as given. The `uint8_t` cast wraps
        // tags above 255, so tag 256 would look like tag 0.
        s->setColor({colour.r, colour.g, uint8_t(colour.b == 0 ? tag : colour.b)});
        return s;
    }

    // The tags in atlas order, after checking that every descendant sits at its
    // own atlas index with its own quad there.
    std::vector<int> atlasOrder() {
        std::vector<int> tags;
        CCArray* d = batch->descendants();
        // A stray quad or a missing one shows up here before any slot is compared, because the
        // atlas must hold exactly one quad per descendant.
        EXPECT_EQ(batch->textureAtlas()->totalQuads(), d->count());
        for (uint32_t i = 0; i < d->count(); ++i) {
            auto* s = static_cast<CCSprite*>(d->objectAtIndex(i));
            // Uses EXPECT rather than ASSERT so that one call reports every misplaced sprite, not
            // just the first.
            EXPECT_EQ(s->atlasIndex(), i) << "tag " << s->tag();
            // Comparing the atlas quad's colour with the sprite's own quad catches a quad left in
            // the wrong slot, as long as neighbouring sprites differ in colour.
            EXPECT_EQ(batch->textureAtlas()->quadsForReading()[i].tl.colors, s->quad().tl.colors) << "tag " << s->tag();
            EXPECT_EQ(s->batchNode(), batch);
            tags.push_back(s->tag());
        }
        return tags;
    }

    void visit() {
        // The batch refuses to be visited as the root, as a later test checks. It is therefore
        // hung under a bare node once, and that parent stays for later calls.
        if (!batch->parent()) CCNode::node()->addChild(batch);
        batch->visit();
    }

    // Turns a braced list into a vector, so it can be compared with `atlasOrder()` by `EXPECT_EQ`.
    static std::vector<int> tags(std::initializer_list<int> t) { return t; }

    // Shared by every sprite made in a test. The fixture only passes it around and never releases
    // it.
    CCTexture2D* texture = nullptr;
    // Replaced per case in some tests; `visit()` and `atlasOrder()` always use the current value.
    CCSpriteBatchNode* batch = nullptr;
};

// ---------------------------------------------------------------- order

TEST_F(SpriteBatchTest, AtlasOrderFollowsZThenArrival) {
    batch->addChild(sprite(1), 0);
    batch->addChild(sprite(2), -1);
    batch->addChild(sprite(3), 2);
    batch->addChild(sprite(4), 0);
    EXPECT_EQ(atlasOrder(), tags({1, 2, 3, 4}));  // provisional: appended
    // The visit sorts by z, keeping arrival order among equal z. z -1 gives sprite 2 first, then
    // sprites 1 and 4 at z 0 in the order they came, then sprite 3 at z 2.
    visit();
    EXPECT_EQ(atlasOrder(), tags({2, 1, 4, 3}));
    // The sort during the visit clears the flag that the additions set.
    EXPECT_FALSE(batch->isReorderChildDirty_);
}

TEST_F(SpriteBatchTest, NestedSpritesSitBetweenTheirChildrenByZ) {
    struct Case {
        const char* name;
        std::vector<int> childZ;  // children of sprite 10, tagged 11, 12, ...
        std::vector<int> order;
        // Each pair is checked after a visit and again after a rebuild from scratch.
        uint32_t lowest, highest;  // atlas indices of the first and last child of sprite 10
    };
    // The first case traced: sprite 1 at z -5 takes index 0. Child 12 (z -1) comes before its
    // parent 10 and child 11 (z 1) after it, giving 12, 10, 11 at indices 1 to 3. Sprite 2 (z 5)
    // is last, so the lowest child index is 1 and the highest is 3.
    const Case cases[] = {
        {"BetweenNegativeAndPositive", {1, -1}, {1, 12, 10, 11, 2}, 1, 3},
        {"AfterChildrenThatAreAllBehind", {-1, -2}, {1, 12, 11, 10, 2}, 1, 2},
        {"BeforeAFirstChildAtZero", {0, 3}, {1, 10, 11, 12, 2}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties both the children and the atlas, so each case starts from index 0.
        batch->removeAllChildrenWithCleanup(true);
        batch->addChild(sprite(1), -5);
        CCSprite* parent = sprite(10);
        // Children given before the parent joins the batch, and after.
        parent->addChild(sprite(11), c.childZ[0]);
        // Child 11 was given before the parent joined and child 12 after, so both ways of entering
        // the batch are covered.
        batch->addChild(parent, 0);
        parent->addChild(sprite(12), c.childZ[1]);
        batch->addChild(sprite(2), 5);
        visit();
        EXPECT_EQ(atlasOrder(), c.order);

        // The renumbering agrees with a rebuild from scratch.
        EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), uint32_t(c.order.size()));
        EXPECT_EQ(atlasOrder(), c.order);
        EXPECT_EQ(batch->lowestAtlasIndexInChild(parent), c.lowest);
        EXPECT_EQ(batch->highestAtlasIndexInChild(parent), c.highest);
    }
}

TEST_F(SpriteBatchTest, ReorderingTakesEffectAtTheNextVisit) {
    CCSprite* a = sprite(1);
    CCSprite* b = sprite(2);
    CCSprite* c = sprite(3);
    batch->addChild(a, 0);
    batch->addChild(b, 0);
    batch->addChild(c, 0);
    visit();

    batch->reorderChild(a, 0);  // same z: nothing at all
    EXPECT_FALSE(batch->isReorderChildDirty_);
    // Only marks the batch: the atlas keeps the old order until the next visit sorts it.
    batch->reorderChild(a, 1);
    EXPECT_EQ(atlasOrder(), tags({1, 2, 3}));
    visit();
    // Sprite 1 now has z 1, the highest, so it moves behind sprites 2 and 3, which are both at z
    // 0.
    EXPECT_EQ(atlasOrder(), tags({2, 3, 1}));

    // Within a sprite: the sprite and every ancestor up to the batch are marked.
    CCSprite* x = sprite(31);
    CCSprite* y = sprite(32);
    c->addChild(x, 1);
    c->addChild(y, 2);
    visit();
    // Children at positive z follow their parent, here sprite 3, in z order.
    EXPECT_EQ(atlasOrder(), tags({2, 3, 31, 32, 1}));
    c->reorderChild(y, 2);
    // Reordering to the z the child already has marks nothing, in a nested sprite as in the batch.
    EXPECT_FALSE(c->isReorderChildDirty_);
    c->reorderChild(y, -1);
    EXPECT_TRUE(c->isReorderChildDirty_);
    EXPECT_TRUE(batch->isReorderChildDirty_);
    visit();
    // Sprite 32 now has z -1, which puts it before its parent 3. Sprite 31 (z 1) stays after the
    // parent.
    EXPECT_EQ(atlasOrder(), tags({2, 32, 3, 31, 1}));
}

TEST_F(SpriteBatchTest, InsertingPutsASpriteTreeAtItsZPlace) {
    batch->addChild(sprite(1), -1);
    batch->addChild(sprite(2), 1);
    visit();
    CCSprite* p = sprite(5);
    p->addChild(sprite(6), -1);
    p->addChild(sprite(7), 1);
    // Placed by hand the way subclasses do it, between the two.
    batch->CCNode::addChild(p, 0, 5);
    batch->CCNode::sortAllChildren();  // the children array only
    // `atlasIndexForChild` finds the slot after sprite 1, the only sibling with a lower z, which
    // is index 1. `insertChild` then lays out the whole tree there by z: 6 (z -1), 5, 7 (z 1).
    // Sprite 2 is pushed to index 4.
    batch->insertChild(p, batch->atlasIndexForChild(p, 0));
    EXPECT_EQ(atlasOrder(), tags({1, 6, 5, 7, 2}));
}

// ---------------------------------------------------------------- growth and removal

TEST_F(SpriteBatchTest, TheAtlasGrowsByAThirdWhenFull) {
    EXPECT_EQ(batch->textureAtlas()->capacity(), kDefaultSpriteBatchCapacity);
    // Exactly 29 sprites leave the capacity at 29, so the atlas is full without having grown.
    for (int i = 0; i < 29; ++i) batch->addChild(sprite(i));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 29u);
    batch->addChild(sprite(29));
    // Adding to a full atlas grows it to (capacity + 1) * 4 / 3, rounded down: (29 + 1) * 4 / 3 =
    // 40.
    EXPECT_EQ(batch->textureAtlas()->capacity(), 40u);
    for (uint32_t want : {54u, 73u, 98u, 132u}) {
        while (batch->textureAtlas()->totalQuads() < batch->textureAtlas()->capacity()) batch->addChild(sprite(0));
        batch->addChild(sprite(0));
        EXPECT_EQ(batch->textureAtlas()->capacity(), want);
    }
    CCSpriteBatchNode* empty = CCSpriteBatchNode::batchNodeWithTexture(texture, 0);
    empty->addChild(sprite(1));
    // The same rule from capacity 0: (0 + 1) * 4 / 3 rounds down to 1.
    EXPECT_EQ(empty->textureAtlas()->capacity(), 1u);
    empty->addChild(sprite(2));
    empty->addChild(sprite(3));
    // The second add grows to (1 + 1) * 4 / 3 = 2 and the third to (2 + 1) * 4 / 3 = 4.
    EXPECT_EQ(empty->textureAtlas()->capacity(), 4u);
}

TEST_F(SpriteBatchTest, RemovedSpritesTakeTheirSubtreeAlongAndStandAlone) {
    CCSprite* keep1 = sprite(1);
    CCSprite* parent = sprite(2);
    CCSprite* child = sprite(3);
    CCSprite* grandchild = sprite(4);
    CCSprite* keep2 = sprite(5);
    child->addChild(grandchild, 1);
    parent->addChild(child, -1);
    batch->addChild(keep1, 0);
    batch->addChild(parent, 1);
    batch->addChild(keep2, 2);
    visit();
    // The child's z of -1 puts sprite 3 before its parent 2. The grandchild's z of 1 puts sprite 4
    // after sprite 3, which is still before sprite 2.
    EXPECT_EQ(atlasOrder(), tags({1, 3, 4, 2, 5}));

    // Moved first, so the quad in batch space carries an offset. After removal that offset has to
    // be gone.
    parent->setPosition({50, 60});
    batch->removeChild(parent, true);
    EXPECT_EQ(atlasOrder(), tags({1, 5}));
    for (CCSprite* s : {parent, child, grandchild}) {
        EXPECT_EQ(s->batchNode(), nullptr) << s->tag();
        EXPECT_EQ(s->atlasIndex(), CCSpriteIndexNotInitialized) << s->tag();
        EXPECT_EQ(s->textureAtlas(), nullptr) << s->tag();
        // Back in node space: the quad starts at the sprite's own origin.
        EXPECT_EQ(s->quad().bl.vertices.x, 0) << s->tag();
        // The texture is 4 wide, so a quad in node space spans x = 0 to 4.
        EXPECT_EQ(s->quad().tr.vertices.x, 4) << s->tag();
    }
    EXPECT_EQ(parent->parent(), nullptr);

    batch->removeChild(nullptr, true);  // nothing
    try {
        // `parent` already left the batch above, so removing it again must raise the precondition
        // failure.
        batch->removeChild(parent, true);
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "CCSpriteBatchNode doesn't contain the sprite. Can't remove it");
    }

    // A batched sprite removes only its own children from the atlas.
    CCSprite* holder = sprite(6);
    holder->addChild(sprite(7));
    batch->addChild(holder, 3);
    holder->removeChild(keep1, true);  // not its child: nothing
    holder->removeChild(nullptr, true);
    visit();
    // Sprite 7 joins with its holder. Neither refused removal took anything out of the atlas.
    EXPECT_EQ(atlasOrder(), tags({1, 5, 6, 7}));
    holder->removeAllChildrenWithCleanup(true);
    // Only the holder's children leave the atlas; the holder itself keeps its slot.
    EXPECT_EQ(atlasOrder(), tags({1, 5, 6}));

    // Index 0 of the children array is `keep1`, which was added first at z 0.
    batch->removeChildAtIndex(0, true);
    EXPECT_EQ(atlasOrder(), tags({5, 6}));
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
    // After removing everything, the former children are standalone sprites again.
    EXPECT_EQ(keep2->batchNode(), nullptr);
    EXPECT_EQ(holder->batchNode(), nullptr);
}

TEST_F(SpriteBatchTest, SpritesOutlivingTheirBatchStandAlone) {
    // Retained here so the sprite lives on after the batch goes.
    CCSprite* s = ns_retain(sprite(1));
    {
        NSAutoreleasePool inner;
        CCSpriteBatchNode* b = ns_retain(CCSpriteBatchNode::batchNodeWithTexture(texture));
        b->addChild(s);
        // The batch was retained for this block only. After the pool drains and that retain is
        // released, the test expects `s` to have lost its batch and atlas.
        inner.drain();
        b->release();
    }
    EXPECT_EQ(s->batchNode(), nullptr);
    EXPECT_EQ(s->textureAtlas(), nullptr);
    s->setPosition({1, 1});  // no batch to reach
    s->release();
}

// ---------------------------------------------------------------- refused children

TEST_F(SpriteBatchTest, OnlySpritesOnTheBatchTextureAreTaken) {
    CCSprite* withPlainChild = sprite(3);
    // The plain node is a child of the sprite, not of the batch, so it can only be refused while
    // the whole sprite tree is being checked.
    withPlainChild->addChild(CCNode::node());
    CCSprite* withStrangerChild = sprite(4);
    // A fresh texture, so this child does not match the batch texture.
    withStrangerChild->addChild(CCSprite::spriteWithTexture(textureOf(Picture(4, 4))));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    // Each call must throw exactly the listed text.
    const Case cases[] = {
        {"nil", [&] { batch->addChild(nullptr, 0, 0); }, "Argument must be non-nil"},
        {"a plain node", [&] { batch->addChild(CCNode::node()); }, "CCSpriteBatchNode only supports CCSprites as children"},
        {"another texture", [&] { batch->addChild(CCSprite::spriteWithTexture(textureOf(Picture(4, 4)))); },
         "CCSprite is not using the same texture id"},
        {"a sprite with a plain child", [&] { batch->addChild(withPlainChild); },
         "CCSpriteBatchNode only supports CCSprites as children"},
        {"a sprite with a child on another texture", [&] { batch->addChild(withStrangerChild); },
         "CCSprite is not using the same texture id"},
        {"a visit as the root", [&] { batch->visit(); }, "CCSpriteBatchNode should NOT be root node"},
        {"reordering a stranger", [&] { batch->reorderChild(sprite(9), 1); }, "Child doesn't belong to Sprite"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw.
            ADD_FAILURE() << "accepted " << c.what;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text) << c.what;
        }
    }
    // Every refused call left the atlas and the children untouched, so each refusal happens before
    // any change.
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
    EXPECT_EQ(batch->children()->count(), 0u);

    CCSprite* taken = sprite(1);
    batch->addChild(taken);
    try {
        // Adding the same sprite twice is refused, and its one quad stays.
        batch->addChild(taken);
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "child already added. It can't be added again");
    }
    EXPECT_EQ(atlasOrder(), tags({1}));
}

// ---------------------------------------------------------------- dirty quads

TEST_F(SpriteBatchTest, AHiddenSpriteCollapsesItsSubtree) {
    CCSprite* parent = sprite(1);
    CCSprite* child = sprite(2);
    CCSprite* grandchild = sprite(3);
    child->addChild(grandchild);
    parent->addChild(child);
    CCSprite* beside = sprite(4);
    // All sprites are at z 0, so the atlas order is parent, child, grandchild, beside.
    batch->addChild(parent);
    batch->addChild(beside);
    parent->setPosition({100, 100});
    visit();
    // The pointer is read once and reused after later visits. That works because four quads never
    // grow the atlas, so its storage stays in place.
    const ccV3F_C4B_T2F_Quad* quads = batch->textureAtlas()->quadsForReading();
    // Index 2 is the grandchild. After the parent's move its corners are away from 0.
    EXPECT_NE(quads[2].tr.vertices.x, 0);

    // Hiding marks the whole subtree dirty, but not its siblings.
    parent->setVisible(false);
    EXPECT_TRUE(child->dirty());  // rewritten with its parent
    EXPECT_TRUE(grandchild->dirty());
    EXPECT_FALSE(beside->dirty());
    visit();
    // Slots 0 to 2 are the hidden subtree. Their quads are collapsed to all-zero corners rather
    // than removed, so the indices stay put.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].bl.vertices.x, 0) << i;
        EXPECT_EQ(quads[i].tr.vertices.y, 0) << i;
    }
    EXPECT_TRUE(grandchild->shouldBeHidden());
    // Sprite 4 is a sibling outside the hidden subtree, so its quad keeps its corners.
    EXPECT_NE(quads[3].tr.vertices.x, 0);

    parent->setVisible(true);
    visit();
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, 98);  // 4 x 4 about its centre at (100, 100)
    // The child sits at position (0, 0) in its parent, which is the parent's bottom-left corner at
    // 98, so the child spans 96 to 100. The grandchild is likewise centred on 96, which gives 94.
    EXPECT_FLOAT_EQ(quads[2].bl.vertices.x, 94);  // each child centred on its parent's corner
    EXPECT_FALSE(grandchild->shouldBeHidden());
}

TEST_F(SpriteBatchTest, ColourChangesGoStraightIntoTheAtlas) {
    CCSprite* s = sprite(1);
    batch->addChild(s);
    visit();
    s->setColor({10, 20, 30});
    // A sprite that already has an atlas slot writes its colour into its quad at once and stays
    // clean.
    EXPECT_EQ(batch->textureAtlas()->quadsForReading()[0].br.colors, (ccColor4B{10, 20, 30, 255}));
    EXPECT_FALSE(s->dirty());

    // Batched but not yet in the atlas: only marked.
    CCSprite* loose = CCSprite::spriteWithBatchNode(batch, CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(loose->batchNode(), batch);
    EXPECT_FALSE(loose->dirty());
    loose->setColor({1, 2, 3});
    // With no slot to write to, the colour change only sets the dirty mark.
    EXPECT_TRUE(loose->dirty());
    // Making the loose sprite added no quad to the atlas.
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 1u);
}

TEST_F(SpriteBatchTest, OnlyDirtySpritesRewriteTheirQuads) {
    CCSprite* a = sprite(1);
    CCSprite* b = sprite(2);
    batch->addChild(a);
    batch->addChild(b);
    visit();
    EXPECT_FALSE(a->dirty());
    // Scribble over b's quad: a clean b leaves it alone, a moved b rewrites it.
    batch->textureAtlas()->quads()[1].bl.vertices.x = 1234;
    a->setPosition({10, 10});
    visit();
    // Sprite b was not dirty, so the visit left its slot alone, scribble included.
    EXPECT_EQ(batch->textureAtlas()->quadsForReading()[1].bl.vertices.x, 1234);
    // 4 x 4 centred at (10, 10), so bottom-left is 8.
    EXPECT_FLOAT_EQ(batch->textureAtlas()->quadsForReading()[0].bl.vertices.x, 8);
    // Rotation marks b dirty, so the next visit rewrites its whole quad.
    b->setRotation(0.5f);
    visit();
    EXPECT_NE(batch->textureAtlas()->quadsForReading()[1].bl.vertices.x, 1234);
}

// After a first draw only what changed is rewritten: every change below must
// still reach the atlas. Each quad is checked against the corners the nodes'
// own transforms give (parent chain up to the batch), and against the sprite's
// texture coordinates and colours.
TEST_F(SpriteBatchTest, ChangesAfterAVisitReachTheAtlas) {
    struct Tree {
        // Arm holds hand; other is a second top-level sprite.
        CCSprite *arm, *hand, *other;
    };
    const struct {
        const char* name;
        std::function<void(Tree&)> change;
    } cases[] = {
        {"parent moved", [](Tree& t) { t.arm->setPosition({70, 30}); }},
        {"parent turned and scaled", [](Tree& t) { t.arm->setRotation(30); t.arm->setScaleX(2); }},
        {"parent's anchor moved", [](Tree& t) { t.arm->setAnchorPoint({0, 0}); }},
        {"child moved", [](Tree& t) { t.hand->setPosition({1, 9}); }},
        {"child re-parented", [](Tree& t) {
             // The retain keeps the hand alive between leaving the arm and joining the other
             // sprite.
             t.hand->retain();
             t.arm->removeChild(t.hand, false);
             t.other->addChild(t.hand);
             t.hand->release();
         }},
        {"child's rect changed", [](Tree& t) { t.hand->setTextureRect(CGRectMake(1, 1, 2, 3)); }},
        {"child flipped", [](Tree& t) { t.hand->setTextureRect(CGRectMake(0, 0, 2, 4)); t.hand->setFlipX(true); }},
        {"child recoloured", [](Tree& t) { t.hand->setColor({1, 2, 3}); t.hand->setOpacity(40); }},
        {"parent hidden", [](Tree& t) { t.arm->setVisible(false); }},
        {"parent hidden and shown again", [](Tree& t) { t.arm->setVisible(false); t.arm->setVisible(true); }},
        {"child hidden, then its parent moved", [](Tree& t) {
             t.hand->setVisible(false);
             t.arm->setPosition({5, 5});
         }},
        // A move writes only the corners: colour and rect changes around it
        // (in the same frame or the next) must neither lose them nor be lost.
        {"parent moved, then recoloured", [](Tree& t) { t.arm->setPosition({70, 30}); t.arm->setColor({9, 8, 7}); }},
        {"child recoloured, then moved", [](Tree& t) { t.hand->setOpacity(90); t.hand->setPosition({2, 2}); }},
        {"parent moved and drawn, then recoloured", [this](Tree& t) {
             t.arm->setPosition({70, 30});
             visit();
             t.arm->setColor({9, 8, 7});
         }},
        {"other moved and drawn, then its rect changed", [this](Tree& t) {
             t.other->setPosition({33, 44});
             visit();
             t.other->setTextureRect(CGRectMake(1, 0, 3, 2));
         }},
        {"other's rect changed, then moved", [](Tree& t) {
             t.other->setTextureRect(CGRectMake(1, 0, 3, 2));
             t.other->setPosition({33, 44});
         }},
        // Several changes to one tree in one frame, each reaching the atlas once.
        {"child moved, turned, scaled, re-anchored and deepened", [](Tree& t) {
             t.hand->setPosition({3, 3});
             t.hand->setRotation(45);
             t.hand->setScaleY(3);
             t.hand->setAnchorPoint({0, 1});
             t.hand->setVertexZ(2);
         }},
        {"parent moved twice, its child once", [](Tree& t) {
             t.arm->setPosition({60, 20});
             t.hand->setPosition({-4, 1});
             t.arm->setPosition({61, 22});
         }},
        {"parent's content size changed", [](Tree& t) { t.arm->setContentSize({8, 6}); }},
        {"other deepened and skewed", [](Tree& t) {
             t.other->setVertexZ(-3);
             t.other->setSkewX(20);
         }},
    };
    // True when the node or any ancestor below the batch is hidden. A hidden sprite's quad is
    // expected to be all zero.
    auto hiddenInBatch = [&](CCNode* n) {
        for (; n && n != batch; n = n->parent())
            if (!n->visible()) return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh batch per case. The first visit below writes every quad and clears every dirty
        // mark, so the second visit only shows what the change itself reached.
        batch = CCSpriteBatchNode::batchNodeWithTexture(texture);
        Tree t{sprite(1), sprite(2), sprite(3)};
        t.arm->setPosition({40, 50});
        t.hand->setPosition({4, 0});
        t.other->setPosition({10, 10});
        // Halved, so the other sprite's transform is not the identity.
        t.other->setScale(0.5f);
        t.arm->addChild(t.hand);
        batch->addChild(t.arm);
        batch->addChild(t.other);
        visit();
        c.change(t);
        visit();

        const ccV3F_C4B_T2F_Quad* quads = batch->textureAtlas()->quadsForReading();
        for (CCSprite* s : batch->descendants()->as<CCSprite>()) {
            SCOPED_TRACE(s->tag());
            const ccV3F_C4B_T2F_Quad& q = quads[s->atlasIndex()];
            // The quad's local corners are the sprite's offset position plus its rect size.
            float x1 = s->offsetPosition().x, y1 = s->offsetPosition().y;
            float x2 = x1 + s->textureRect().size.width, y2 = y1 + s->textureRect().size.height;
            CGPoint bl{0, 0}, tr{0, 0};
            if (!hiddenInBatch(s)) {
                CGAffineTransform m = s->nodeToParentTransform();
                // Concatenated from the sprite outward (own transform first, then each parent's in
                // turn), up to but not including the batch. That gives the corners in batch space.
                for (CCNode* p = s->parent(); p != batch; p = p->parent())
                    m = CGAffineTransformConcat(m, p->nodeToParentTransform());
                bl = CGPointApplyAffineTransform(CGPointMake(x1, y1), m);
                tr = CGPointApplyAffineTransform(CGPointMake(x2, y2), m);
            }
            EXPECT_NEAR(q.bl.vertices.x, bl.x, 1e-3);
            EXPECT_NEAR(q.bl.vertices.y, bl.y, 1e-3);
            EXPECT_NEAR(q.tr.vertices.x, tr.x, 1e-3);
            EXPECT_NEAR(q.tr.vertices.y, tr.y, 1e-3);
            // A hidden sprite's quad carries z 0; a visible one carries its own vertex z.
            EXPECT_EQ(q.tl.vertices.z, hiddenInBatch(s) ? 0 : s->vertexZ());
            // Texture coordinates and colours must match what the sprite itself holds, so rect,
            // flip and colour changes have reached the atlas.
            EXPECT_EQ(q.bl.texCoords.u, s->quad().bl.texCoords.u);
            EXPECT_EQ(q.tr.texCoords.v, s->quad().tr.texCoords.v);
            EXPECT_EQ(q.tr.colors, s->quad().tr.colors);
        }
    }
}

TEST_F(SpriteBatchTest, AnEmptyBatchTouchesNoGLState) {
    // Attached, since the batch may not be the root.
    CCNode::node()->addChild(batch);
    glUseProgram(0);
    // With no quads, drawing leaves the current program at 0.
    batch->draw();
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    // An untouched tag prints as -1.
    EXPECT_EQ(batch->description(), "<CCSpriteBatchNode = " + ns::hexAddress(batch) + " | Tag = -1>");
}

TEST_F(SpriteBatchTest, BlendFollowsTheTextureOnlyTowardsStraightAlpha) {
    EXPECT_EQ(batch->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));  // straight-alpha texture
    CCSpriteBatchNode* fromFile = CCSpriteBatchNode::batchNodeWithFile(writePNG("b.png", Picture(4, 4, kRed)));
    ASSERT_NE(fromFile, nullptr);
    // The texture loaded from the PNG file makes the batch use a source factor of GL_ONE.
    EXPECT_EQ(fromFile->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    fromFile->setTexture(texture);
    // Switching to the straight-alpha texture sets the source factor to GL_SRC_ALPHA.
    EXPECT_EQ(fromFile->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    fromFile->setTexture(CCTextureCache::sharedTextureCache()->addImage(pathOf("b.png")));
    // Going back to the file's texture does not restore GL_ONE: the blend only follows the texture
    // towards straight alpha.
    EXPECT_EQ(fromFile->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));  // kept
}

// ---------------------------------------------------------------- drawing

TEST_F(SpriteBatchTest, DrawnInAtlasOrderWithNestedTransforms) {
    CCScene* scene = CCScene::node();
    scene->addChild(batch);
    auto big = [&](int tag, RGBA c, float x, float y) {
        CCSprite* s = sprite(tag, c);
        s->setColor({c.r, c.g, c.b});
        s->setScale(5);  // 20 x 20
        s->setPosition({x, y});
        return s;
    };
    // Each sprite is 20 wide. Red spans x 90 to 110, green 100 to 120 and blue 110 to 130.
    CCSprite* red = big(1, kRed, 100, 100);
    CCSprite* green = big(2, kGreen, 110, 100);
    CCSprite* blue = big(3, kBlue, 120, 100);
    batch->addChild(red, 1);
    batch->addChild(green, 0);
    batch->addChild(blue, 1);  // same z as red, later: on top of it
    drawFrame(scene);
    EXPECT_COLOUR(at(93, 100), kRed);
    // Red has z 1 and green z 0, so red is drawn later and covers green.
    EXPECT_COLOUR(at(105, 100), kRed);    // red over green
    EXPECT_COLOUR(at(115, 100), kBlue);   // blue over both
    EXPECT_COLOUR(at(127, 100), kBlue);

    // At z 2, green now lies on top of both others.
    batch->reorderChild(green, 2);
    drawFrame(scene);
    EXPECT_COLOUR(at(105, 100), kGreen);
    EXPECT_COLOUR(at(115, 100), kGreen);
    EXPECT_COLOUR(at(127, 100), kBlue);

    batch->removeChild(green, true);
    drawFrame(scene);
    // With green gone, red shows again where it had been hidden.
    EXPECT_COLOUR(at(105, 100), kRed);
    EXPECT_COLOUR(at(115, 100), kBlue);

    // A child turns and moves with its parent; hiding the parent hides it too.
    CCSprite* arm = big(4, kWhite, 200, 300);
    CCSprite* hand = sprite(5, kGreen);
    hand->setColor({0, 255, 0});
    hand->setPosition({2 + 8, 2});  // 8 units to the right of the arm's centre
    arm->addChild(hand);
    batch->addChild(arm, 3);
    // Inside the arm, the hand is 8 units from the arm's centre, which the arm's scale of 5 makes
    // 40. The 90-degree rotation carries that 40 to just below the centre, at (200, 260).
    arm->setRotation(90);  // the hand ends up below the arm's centre
    drawFrame(scene);
    EXPECT_COLOUR(at(200, 300 - 40), kGreen);
    // Nothing lies 40 units to the right any longer; the hand was turned away from there.
    EXPECT_COLOUR(at(200 + 40, 300), kBlack);
    arm->setVisible(false);
    drawFrame(scene);
    // Hiding the arm hides the hand as well.
    EXPECT_COLOUR(at(200, 300), kBlack);
    EXPECT_COLOUR(at(200, 300 - 40), kBlack);
    arm->setVisible(true);
    drawFrame(scene);
    EXPECT_COLOUR(at(200, 300), kWhite);
    EXPECT_COLOUR(at(200, 300 - 40), kGreen);
    // The whole sequence raised no GL error.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteBatchTest, FiftyThousandSpritesInOneBatch) {
    CCScene* scene = CCScene::node();
    // Created with room for all 50000 sprites, so the atlas never grows (checked below). 50000
    // quads need 200000 vertices, more than a 16-bit index can address.
    CCSpriteBatchNode* big = CCSpriteBatchNode::batchNodeWithTexture(texture, 50000);
    scene->addChild(big);
    struct Marked {
        int index;
        float x;
        RGBA colour;
    };
    const Marked marked[] = {{100, 40, kRed}, {20000, 100, kGreen}, {40000, 160, kBlue}, {49999, 220, kWhite}};
    for (int i = 0; i < 50000; ++i) {
        CCSprite* s = CCSprite::spriteWithTexture(texture);
        // Placed off-screen, so only the marked sprites can show.
        s->setPosition({-20, -20});
        big->addChild(s);
    }
    auto* all = big->descendants();
    for (const Marked& m : marked) {
        // All sprites are at z 0, so a descendant's index is its arrival order.
        auto* s = static_cast<CCSprite*>(all->objectAtIndex(uint32_t(m.index)));
        s->setColor({m.colour.r, m.colour.g, m.colour.b});
        s->setScale(5);
        s->setPosition({m.x, 50});
    }
    EXPECT_EQ(big->textureAtlas()->capacity(), 50000u);
    drawFrame(scene);
    for (const Marked& m : marked) EXPECT_COLOUR(at(m.x, 50), m.colour) << "sprite " << m.index;
    // Between the marked sprites the frame stays black.
    EXPECT_COLOUR(at(70, 50), kBlack);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
