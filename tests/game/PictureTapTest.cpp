// A picture that looks like a button answers a finger on the picture itself,
// as the words beside it do: the eating scene's back arrow and share picture,
// the share panel's Facebook, Twitter and e-mail icons, the box's trash can,
// the main menu's options and more-games pills. Each picture is tapped at its
// middle, away from its words, on a phone and on the tablet.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LogCapture.h"
#include "RunLoopPump.h"
#include "MakingSceneTestSupport.h"
#include "data/UserData.h"
#include "model/Food.h"
#include "scenes/CookieStorageScene.h"
#include "scenes/EatCookieScene.h"
#include "scenes/MainMenuScene.h"
#include "services/vnFacebookManager.h"
#include "share/ShareUI.h"
#include "ui/CaptionTarget.h"
#include "ui/UIButton.h"
#include "ui/UIController.h"

namespace {

class PictureTap : public MakingSceneHarness, public ::testing::WithParamInterface<const char*> {
protected:
    // The picture that answers with the caption, found under the node.
    static CCMenuItem* pictureOf(CCNode* node, CCMenuItem* caption) {
        if (!node || !caption) return nullptr;
        if (auto* t = dynamic_cast<CaptionTarget*>(node); t && t->caption() == caption) return t->picture();
        if (CCArray* children = node->children())
            for (uint32_t i = 0; i < children->count(); ++i)
                if (CCMenuItem* p = pictureOf(dynamic_cast<CCNode*>(children->objectAtIndex(i)), caption)) return p;
        return nullptr;
    }
    // A tap on the middle of the node's box.
    bool tapMiddle(CCNode* node) {
        if (!node || !node->parent()) return false;
        const CGRect box = node->boundingBox();
        return tapGL(node->parent()->convertToWorldSpace(
                   CGPointMake(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2))) &&
               game.step(3);
    }
    static bool facebookLogInUnderWay() {
        return vnFacebookManager::sharedInstance()->client()->sessionState() == FacebookSessionState::Opening;
    }
    // The eating scene (entered afresh) with its share panel open.
    EatCookieScene* eatingWithPanel() {
        if (game.currentSceneKey() == EatCookieScene::kSceneKey && !enter<MainMenuScene>("MainMenuScene"))
            return nullptr;
        auto* eating = enter<EatCookieScene>(EatCookieScene::kSceneKey);
        if (!eating || !game.wait(0.3)) return nullptr;
        eating->share();
        return game.step(2) ? eating : nullptr;
    }
};

TEST_P(PictureTap, EveryPictureAnswersAsItsWordsDo) {
    ASSERT_TRUE(startGame(GetParam())) << game.lastError();
    ASSERT_TRUE(game.step(2));
    std::vector<std::string> opened;
    UIApplication::sharedApplication()->setURLOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });

    struct Case {
        const char* name;
        std::function<CCMenuItem*()> picture;  // reaches the screen, answers the picture
        std::function<bool(LogCapture&)> answered;  // given the log of the tap
    };
    auto panelIcon = [this](int type) -> CCMenuItem* {
        EatCookieScene* eating = eatingWithPanel();
        if (!eating || !eating->shareUI()) return nullptr;
        return pictureOf(eating->shareUI()->renderLayer(), eating->shareUI()->uiController()->getButton(type));
    };
    auto eatingPicture = [this](int type) -> CCMenuItem* {
        auto* eating = enter<EatCookieScene>(EatCookieScene::kSceneKey);
        return eating && game.wait(0.3) ? pictureOf(eating, eating->uiController()->getButton(type)) : nullptr;
    };
    auto sceneIs = [this](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (game.currentSceneKey() == k) return true;
        return false;
    };
    const Case cases[] = {
        {"back arrow", [&] { return eatingPicture(EatCookieScene::kBackType); },
         [&](LogCapture&) { return sceneIs({"ChooseToppings"}); }},
        {"share picture", [&] { return eatingPicture(EatCookieScene::kShareType); },
         [&](LogCapture&) {
             auto* eating = scene<EatCookieScene>(EatCookieScene::kSceneKey);
             return eating && eating->shareUI() && eating->shareUI()->renderLayer()->parent();
         }},
        {"e-mail icon", [&] { return panelIcon(ShareUI::kEmailType); }, [&](LogCapture&) { return sceneIs({"EmailScene"}); }},
        {"twitter icon", [&] { return panelIcon(ShareUI::kTwitterType); },
         [&](LogCapture&) { return sceneIs({"TwitterScene", "TwitterIOS5Scene"}); }},
        // Only the Facebook share asks whether the internet is there, before anything else.
        // Online, the log-in's answer (an alert, with no service to reach) comes
        // whenever the network says: it is awaited, or it takes the next case's tap.
        {"facebook icon", [&] { return panelIcon(ShareUI::kFacebookType); },
         [&](LogCapture& log) {
             EXPECT_TRUE(pumpUntil([&] { return game.step(1) && !facebookLogInUnderWay(); }))
                 << "the Facebook log-in never ended";
             return log.contains("The internet is");
         }},
        {"trash can",
         [&]() -> CCMenuItem* {
             storeOneCookie();
             auto* box = enter<CookieStorageScene>("CookieStorage");
             if (!box || !game.wait(0.5) || box->pictureButtons().empty()) return nullptr;
             box->pictureButtons()[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
             auto* words = dynamic_cast<CCMenuItem*>(box->textMenu()->children()->objectAtIndex(0));
             return pictureOf(box, words);
         },
         [&](LogCapture&) { return root()->userData()->foodArray()->count() == 0; }},
        {"options pill",
         [&]() -> CCMenuItem* {
             auto* menu = enter<MainMenuScene>("MainMenuScene");
             return menu ? pictureOf(menu, menu->uiController()->getButton(MainMenuScene::kOptionsType)) : nullptr;
         },
         [&](LogCapture&) { return sceneIs({"OptionScene"}); }},
        {"more-games pill",
         [&]() -> CCMenuItem* {
             auto* menu = enter<MainMenuScene>("MainMenuScene");
             CCMenuItem* icon = menu ? menu->uiController()->getButton(MainMenuScene::kMoreGamesType) : nullptr;
             // The pill acts by itself; its words answer with it.
             CCMenuItem* words = nullptr;
             if (CCNode* texts = menu ? menu->worldLayer()->getChildByTag(MainMenuScene::kTextMenuTag) : nullptr)
                 words = dynamic_cast<CCMenuItem*>(texts->children()->objectAtIndex(1));
             return words && pictureOf(menu, words) == icon ? icon : nullptr;
         },
         [&](LogCapture&) { return !opened.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (game.visibleAlertCount() > 0) ASSERT_TRUE(game.answerAlert(0));
        CCMenuItem* picture = c.picture();
        ASSERT_NE(picture, nullptr) << "no picture answers with the words";
        LogCapture log;
        ASSERT_TRUE(tapMiddle(picture)) << game.lastError();
        EXPECT_TRUE(c.answered(log)) << "the tap on the picture did nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, PictureTap, ::testing::Values("phone-hd", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
