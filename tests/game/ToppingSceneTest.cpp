// The topping scene played through the harness: taps place toppings only
// inside the cookie's outline, a drag turns only the newest topping, a tap
// without a drag keeps the last angle, the records' exact texts, re-entry from
// the stored records, a stored frosting that is no picture, and the choice
// among a topping's variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "MakingSceneTestSupport.h"
#include "model/Frosting.h"
#include "model/Toppings.h"
#include "scenes/ChooseToppingScene.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/CookieHitShapes.h"

namespace {

struct StoredTopping {
    std::string id, position, rotation;
    bool operator==(const StoredTopping&) const = default;
};

void PrintTo(const StoredTopping& t, std::ostream* os) { *os << t.id << " " << t.position << " " << t.rotation; }

}  // namespace

class ToppingScene : public MakingSceneTestBase {
protected:
    ChooseToppingScene* toppingScene() { return scene<ChooseToppingScene>(ChooseToppingScene::kSceneKey); }
    static std::vector<StoredTopping> stored() {
        std::vector<StoredTopping> out;
        for (const FoodRecord& r : cookie()->toppings()->toppingsArray())
            out.push_back({r["id"].asString(), r["position"].asString(), r["rotation"].asString()});
        return out;
    }
    // A touch that places (or not) and, when given, moves to a second point; then the
    // double-tap gate opens again.
    void touch(CGPoint at, const CGPoint* moveTo = nullptr) {
        ASSERT_TRUE(game.touchDown(at));
        ASSERT_TRUE(game.step(1));
        if (moveTo) {
            ASSERT_TRUE(game.touchMove(*moveTo));
            ASSERT_TRUE(game.step(1));
        }
        ASSERT_TRUE(game.touchUp(moveTo ? *moveTo : at));
        ASSERT_TRUE(game.wait(0.6));
    }
};

// On a high-density phone the plain cookie's picture covers window points
// x 85-235, y 100-250; its round outline has a radius of about 69 points.
TEST_F(ToppingScene, PlacesInsideTheOutlineTurnsOnlyTheNewestAndStoresExactTexts) {
    enter("phone-hd", ChooseToppingScene::kSceneKey);
    ChooseToppingScene* scene = toppingScene();
    ASSERT_NE(scene->hitShapes(), nullptr);
    EXPECT_GT(scene->hitShapes()->numberOfVertices(), 0);

    scene->_didSelectItemInTable(2);  // chocolate chips: no variants
    touch(CGPointMake(90, 105));
    EXPECT_EQ(scene->toppingCount(), 0u) << "inside the picture, outside the outline";

    touch(CGPointMake(165, 178));
    ASSERT_EQ(scene->toppingCount(), 1u);
    EXPECT_EQ(scene->toppingRotations(), (std::vector<std::string>{"0.000000"})) << "0 on entry";

    // Placed, then turned towards a finger to its right (a quarter turn clockwise).
    const CGPoint right = CGPointMake(215, 148);
    touch(CGPointMake(165, 148), &right);
    ASSERT_EQ(scene->toppingCount(), 2u);
    EXPECT_FLOAT_EQ(scene->angle(), -270.0f);
    EXPECT_FLOAT_EQ(scene->toppingSprite(0)->rotation(), 0.0f) << "only the newest turns";
    EXPECT_FLOAT_EQ(scene->toppingSprite(1)->rotation(), -270.0f);

    touch(CGPointMake(140, 200));
    ASSERT_EQ(scene->toppingCount(), 3u);
    EXPECT_FLOAT_EQ(scene->toppingSprite(2)->rotation(), -270.0f) << "a tap keeps the last angle";

    // A move outside any placing touch turns nothing.
    const CGPoint below = CGPointMake(60, 400);
    touch(CGPointMake(60, 380), &below);
    EXPECT_FLOAT_EQ(scene->toppingSprite(2)->rotation(), -270.0f);

    scene->moveToNextScene(nullptr);
    ASSERT_TRUE(game.step(3));
    EXPECT_EQ(game.currentSceneKey(), "EatCookieScene");
    EXPECT_EQ(stored(), (std::vector<StoredTopping>{{"2", "{165, 302}", "0.000000"},
                                                   {"2", "{165, 332}", "-270.000000"},
                                                   {"2", "{140, 280}", "-270.000000"}}));

    // Coming back shows them again, empties the component, and next stores them anew.
    show(ChooseToppingScene::kSceneKey);
    scene = toppingScene();
    ASSERT_EQ(scene->toppingCount(), 3u);
    EXPECT_TRUE(cookie()->toppings()->toppingsArray().empty());
    EXPECT_EQ(scene->toppingSprite(1)->position(), CGPointMake(165, 332));
    EXPECT_FLOAT_EQ(scene->toppingSprite(1)->rotation(), -270.0f);
    EXPECT_FLOAT_EQ(scene->angle(), 0.0f) << "a new visit starts upright";

    // Placing and turning go on over the restored toppings.
    const CGPoint left = CGPointMake(110, 190);
    touch(CGPointMake(160, 190), &left);
    ASSERT_EQ(scene->toppingCount(), 4u);
    EXPECT_FLOAT_EQ(scene->toppingSprite(3)->rotation(), -90.0f);

    scene->undoToppings(nullptr);
    scene->undoToppings(nullptr);
    EXPECT_EQ(scene->toppingCount(), 2u);
    scene->moveToNextScene(nullptr);
    ASSERT_TRUE(game.step(3));
    EXPECT_EQ(stored(), (std::vector<StoredTopping>{{"2", "{165, 302}", "0.000000"},
                                                   {"2", "{165, 332}", "-270.000000"}}));
}

TEST_F(ToppingScene, UndoWithoutToppingsAndBackLeaveNothingStored) {
    enter("phone-hd", ChooseToppingScene::kSceneKey);
    ChooseToppingScene* scene = toppingScene();
    scene->undoToppings(nullptr);
    EXPECT_EQ(scene->toppingCount(), 0u);
    touch(CGPointMake(165, 178));
    ASSERT_EQ(scene->toppingCount(), 1u);
    scene->backToPreviousScene(nullptr);
    ASSERT_TRUE(game.step(3));
    EXPECT_EQ(game.currentSceneKey(), "ChooseFrostings");
    EXPECT_TRUE(cookie()->toppings()->toppingsArray().empty());
    EXPECT_EQ(scene->hitShapes(), nullptr) << "the hit shapes go with the visit";
}

TEST_F(ToppingScene, AStoredFrostingThatIsNoPictureShowsThePlainCookieAndIsKept) {
    enter("phone-hd", ChooseToppingScene::kSceneKey);
    harness::CapturedFrame plain = frame();
    struct Case {
        const char* name;
        PlistValue::Bytes bytes;
    };
    const std::string text = "not a picture";
    const PlistValue::Bytes pngSignatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Case& c : {Case{"text", PlistValue::Bytes(text.begin(), text.end())}, Case{"cut short", pngSignatureOnly},
                          Case{"empty", {}}}) {
        SCOPED_TRACE(c.name);
        Frosting* frosting = cookie()->frosting();
        frosting->clearFrostingArray();
        PlistValue::Dict record;
        record["imageData"] = PlistValue::data(c.bytes);
        record["id"] = std::string("1");
        frosting->addFrosting(FoodRecord(std::move(record)));

        LogCapture log;
        show("EatCookieScene");
        show(ChooseToppingScene::kSceneKey);
        EXPECT_TRUE(log.contains("the frosting record is no picture"));
        ASSERT_NE(toppingScene()->cookieSprite(), nullptr);
        harness::CapturedFrame shown = frame();
        for (auto [x, y] : {std::pair{160.f, 175.f}, std::pair{120.f, 175.f}, std::pair{160.f, 230.f}})
            EXPECT_TRUE(same(at(plain, x, y, 2), at(shown, x, y, 2))) << x << ", " << y;
        ASSERT_EQ(frosting->frostingArray().size(), 1u) << "the stored record stays";
        EXPECT_EQ(frosting->frostingArray()[0]["imageData"].asData(), c.bytes);
    }
}

TEST(ToppingVariant, AnEntryWithVariantsPlacesOneOfTheFirstSMinusOne) {
    auto entry = [](int hasSub, int sub) {
        PlistValue::Dict d;
        d["id"] = "4";
        d["hasSubToppings"] = hasSub;
        d["subToppings"] = sub;
        return PlistValue(d);
    };
    struct Case {
        int hasSub, sub;
        uint32_t random;
        const char* key;
    };
    const Case cases[] = {
        {0, 0, 7, "4"},   {1, 4, 0, "4_1"}, {1, 4, 1, "4_2"},  {1, 4, 2, "4_3"},
        {1, 4, 3, "4_1"}, {1, 2, 9, "4_1"}, {1, 1, 5, "4"},    {1, 0, 5, "4"},
        {1, 4, 0xFFFFFFFFu, "4_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseToppingScene::placedToppingKey(entry(c.hasSub, c.sub), c.random), c.key)
            << c.hasSub << " " << c.sub << " " << c.random;
}
