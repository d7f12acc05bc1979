// Every screen the play-through scripts reach, on each device, with a cookie
// in the box and the share panel opened once: no text is cut by the window,
// and none lies partly over a picture it does not belong to. A text that lies
// wholly on a picture is written on it (a sign, a panel, a button's face); a
// text belongs to the button it is part of, and only to that.
// The node tree and the views over the GL view are walked alike, in window
// points with the origin at the bottom left.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CCLabelTTF.h"
#include "CCSprite.h"
#include "MakingSceneTestSupport.h"
#include "data/UserData.h"
#include "harness/HarnessScript.h"
#include "model/Food.h"
#include "scenes/EatCookieScene.h"
#include "share/ShareUI.h"
#include "text/TextRenderer.h"
#include "text/UIFont.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UIApplication.h"
#include "ui/UILabel.h"

namespace {

// Texts allowed to break the rules, with the reason.
struct Exception {
    const char* scene;
    const char* text;
    const char* reason;
};
const std::vector<Exception> kExceptions = {
};

const char* exceptionFor(const std::string& scene, const std::string& text) {
    for (const Exception& e : kExceptions)
        if (scene == e.scene && text == e.text) return e.reason;
    return nullptr;
}

const char* const kPlayScripts[] = {"launch.play", "menus.play", "making.play", "making-tablet.play"};

// The scenes the scripts reach, in the order first reached.
std::vector<std::string> scriptedScenes() {
    std::vector<std::string> keys;
    for (const char* name : kPlayScripts) {
        std::ifstream in(std::string(ZC_TEST_DATA_DIR) + "/../scripts/" + name);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<harness::ScriptCommand> commands;
        harness::ScriptError error;
        EXPECT_TRUE(harness::parseScript(text.str(), &commands, &error)) << name << ": " << error.describe();
        for (const harness::ScriptCommand& c : commands)
            if ((c.op == harness::ScriptOp::ExpectScene || c.op == harness::ScriptOp::AwaitScene ||
                 c.op == harness::ScriptOp::Scene) &&
                std::find(keys.begin(), keys.end(), c.text) == keys.end())
                keys.push_back(c.text);
    }
    return keys;
}

CGRect intersection(const CGRect& a, const CGRect& b) {
    const float l = std::max(a.origin.x, b.origin.x), r = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float d = std::max(a.origin.y, b.origin.y), u = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return r > l && u > d ? CGRectMake(l, d, r - l, u - d) : CGRectZero;
}
bool contains(const CGRect& outer, const CGRect& inner, float slack) {
    return inner.origin.x >= outer.origin.x - slack && inner.origin.y >= outer.origin.y - slack &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + slack &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + slack;
}
std::string describe(const CGRect& r) {
    std::ostringstream s;
    s << "(" << int(r.origin.x) << ", " << int(r.origin.y) << ", " << int(r.size.width) << " x "
      << int(r.size.height) << ")";
    return s.str();
}

// Where the text's ink lies in a box of `box` points, origin bottom left.
bool inkIn(const std::string& text, const std::string& fontName, float fontSize, CGSize box, int alignment,
           int lineBreakMode, CGRect* ink) {
    UIFont* font = UIFont::fontWithName(fontName, fontSize);
    UITextBitmap bitmap;
    if (!font || !UIStringDrawInRect(text, font, box, alignment, lineBreakMode, &bitmap)) return false;
    int left = int(bitmap.width), right = -1, top = int(bitmap.height), bottom = -1;
    for (uint32_t y = 0; y < bitmap.height; ++y)
        for (uint32_t x = 0; x < bitmap.width; ++x)
            if (bitmap.at(x, y) > 64) {
                left = std::min(left, int(x)), right = std::max(right, int(x));
                top = std::min(top, int(y)), bottom = std::max(bottom, int(y));
            }
    if (right < 0) return false;
    *ink = CGRectMake(float(left), box.height - float(bottom + 1), float(right + 1 - left), float(bottom + 1 - top));
    return true;
}

struct Text {
    std::string text;
    CGRect ink;
    std::vector<const void*> owners;  // its ancestors: the button it is part of
    int order;                        // place in the drawing order
};
struct Picture {
    CGRect box;
    const void* node;
    int order;
};

class ScreenLayout : public MakingSceneHarness, public ::testing::WithParamInterface<const char*> {
protected:
    CGSize win() const { return game.windowSize(); }

    // ---- the node tree
    static CGRect worldBox(CCNode* node, CGRect local) {
        const CGPoint a = node->convertToWorldSpace(local.origin);
        const CGPoint b = node->convertToWorldSpace(
            CGPointMake(local.origin.x + local.size.width, local.origin.y + local.size.height));
        return CGRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }

    // In drawing order: children below zero, the node, the other children.
    void walkNodes(CCNode* node, std::vector<const void*> ancestors) {
        if (!node || !node->visible()) return;
        ancestors.push_back(node);
        std::vector<CCNode*> children;
        if (CCArray* list = node->children())
            for (uint32_t i = 0; i < list->count(); ++i)
                if (auto* child = dynamic_cast<CCNode*>(list->objectAtIndex(i))) children.push_back(child);
        std::stable_sort(children.begin(), children.end(),
                         [](CCNode* a, CCNode* b) { return a->zOrder() < b->zOrder(); });
        size_t i = 0;
        for (; i < children.size() && children[i]->zOrder() < 0; ++i) walkNodes(children[i], ancestors);
        auto* sprite = dynamic_cast<CCSprite*>(node);
        if (auto* label = dynamic_cast<CCLabelTTF*>(node)) {
            const CGSize box = label->dimensions().width > 0 || label->dimensions().height > 0 ? label->dimensions()
                                                                                              : label->contentSize();
            CGRect ink;
            if (label->opacity() > 0 &&
                inkIn(label->string(), label->fontName(), label->fontSize(), box, label->alignment(),
                      label->lineBreakMode(), &ink))
                texts_.push_back({label->string(), worldBox(label, ink), ancestors, order_++});
        } else if (sprite && sprite->opacity() > 0 && sprite->texture()) {
            pictures_.push_back({worldBox(sprite, CGRectMake(0, 0, sprite->contentSize().width,
                                                              sprite->contentSize().height)),
                                 sprite, order_++});
        }
        for (; i < children.size(); ++i) walkNodes(children[i], ancestors);
    }

    // ---- the views over the GL view
    CGRect glRect(const CGRect& windowRect) const {
        return CGRectMake(windowRect.origin.x, win().height - windowRect.origin.y - windowRect.size.height,
                          windowRect.size.width, windowRect.size.height);
    }

    void walkViews(UIView* view, CGRect clip, std::vector<const void*> ancestors) {
        if (!view || view->isHidden() || view->alpha() <= 0.01f) return;
        UIWindow* window = UIApplication::sharedApplication()->keyWindow();
        const CGRect frame = view->superview() ? view->superview()->convertRectToView(view->frame(), window)
                                               : view->frame();
        ancestors.push_back(view);
        if (auto* label = dynamic_cast<UILabel*>(view); label && !label->text().empty() && label->font()) {
            const CGSize size = UIStringSizeWithFont(label->text(), label->font());
            const float w = std::min(size.width, frame.size.width), h = std::min(size.height, frame.size.height);
            const float x = label->textAlignment() == UITextAlignmentCenter  ? frame.origin.x + (frame.size.width - w) / 2
                            : label->textAlignment() == UITextAlignmentRight ? frame.origin.x + frame.size.width - w
                                                                             : frame.origin.x;
            const CGRect text = intersection(CGRectMake(x, frame.origin.y + (frame.size.height - h) / 2, w, h), clip);
            if (text.size.width > 0) texts_.push_back({label->text(), glRect(text), ancestors, order_++});
        }
        const bool picture = (dynamic_cast<UIImageView*>(view) && static_cast<UIImageView*>(view)->image()) ||
                             (dynamic_cast<UIButton*>(view) && static_cast<UIButton*>(view)->currentImage());
        if (picture) pictures_.push_back({glRect(intersection(frame, clip)), view, order_++});
        if (view->clipsToBounds()) clip = intersection(clip, frame);
        for (UIView* sub : view->subviews()) walkViews(sub, clip, ancestors);
    }

    // ---- the rules
    // A text lies on the last picture drawn before it that holds all of it
    // (a sign, a panel, a button's face, a backdrop); what was drawn before
    // that picture is hidden under it. Pictures as wide as the window are
    // backdrops: a text may cross their edges. A picture drawn after the text
    // over any of it hides it, unless it is a window-sized layer. With `only`,
    // just the texts under that node are looked at (a panel over a scene).
    void expectLaidOut(const std::string& what, CCNode* only = nullptr) {
        SCOPED_TRACE(what);
        texts_.clear(), pictures_.clear();
        order_ = 0;
        walkNodes(CCDirector::sharedDirector()->runningScene(), {});
        if (UIWindow* window = UIApplication::sharedApplication()->keyWindow())
            walkViews(window, CGRectMake(0, 0, win().width, win().height), {});

        const CGRect window = CGRectMake(0, 0, win().width, win().height);
        const std::string scene = game.currentSceneKey();
        auto owns = [](const Text& t, const void* node) {
            return std::find(t.owners.begin(), t.owners.end(), node) != t.owners.end();
        };
        for (const Text& text : texts_) {
            if (only && !owns(text, only)) continue;
            if (exceptionFor(scene, text.text)) continue;
            EXPECT_TRUE(contains(window, text.ink, 1.0f))
                << "\"" << text.text << "\" " << describe(text.ink) << " is cut by the window";
            int floor = -1;
            for (const Picture& p : pictures_)
                if (p.order < text.order && p.order > floor && contains(p.box, text.ink, 0.5f)) floor = p.order;
            for (const Picture& p : pictures_) {
                if (p.order < floor || owns(text, p.node)) continue;
                const CGRect over = intersection(text.ink, p.box);
                if (over.size.width < 2 || over.size.height < 2) continue;
                const bool wide = p.box.size.width >= 0.9f * window.size.width;
                if (p.order < text.order && (wide || contains(p.box, text.ink, 0.5f))) continue;
                if (p.order > text.order && wide && p.box.size.height >= 0.9f * window.size.height) continue;
                ADD_FAILURE() << "\"" << text.text << "\" " << describe(text.ink)
                              << (p.order > text.order ? " lies under a picture " : " lies partly over a picture ")
                              << describe(p.box);
            }
        }
    }

    std::vector<Text> texts_;
    std::vector<Picture> pictures_;
    int order_ = 0;
};

TEST_P(ScreenLayout, TextsStayInTheWindowAndOffOtherPictures) {
    const std::vector<std::string> keys = scriptedScenes();
    ASSERT_FALSE(keys.empty());
    ASSERT_TRUE(startGame(GetParam())) << game.lastError();
    ASSERT_TRUE(game.step(30));
    if (game.currentSceneKey() == "LoadingScene") expectLaidOut("LoadingScene");
    storeOneCookie();
    for (const std::string& key : keys) {
        if (key == "LoadingScene") continue;
        ASSERT_TRUE(game.changeScene(key)) << game.lastError();
        ASSERT_TRUE(game.wait(0.6));  // choosers fill in over their first frames
        ASSERT_EQ(game.currentSceneKey(), key);
        expectLaidOut(key);
        if (key == EatCookieScene::kSceneKey) {
            auto* eating = scene<EatCookieScene>(key);
            ASSERT_NE(eating, nullptr);
            eating->share();
            ASSERT_TRUE(game.step(2));
            expectLaidOut(key + " with the share panel", eating->shareUI()->renderLayer());
            eating->shareUI()->closeShareUI(nullptr);
            ASSERT_TRUE(game.step(2));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ScreenLayout, ::testing::Values("phone", "phone-hd", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
