/*
 * Starts the game through the launch fixture, stores the transition setting in the launched game's
 * defaults, and puts in a sound manager built over a RecordingSound, so a test can count the
 * effects the game plays. TearDown gives the scene manager back the root's own sound manager
 * before it releases the test one. fill writes a CookieRecipe into the components of a Food.
 * storedCopy and storeCookies push separate copies of that food into the user data's food array.
 * tap sends one finger's begin and end through the shared touch dispatcher and then advances
 * frames. raw turns a render texture's buffer into a width, a height and RGBA bytes. The helpers
 * that use root(), scenes() or the dispatcher need launchGame to have run first.
 */
#pragma once
// The launched game with a filled cookie, a recording sound facade and taps
// through the engine's touch dispatcher, for the eating scene and the share
// picture.
#include <memory>
#include <string>
#include <vector>

#include "CCRenderTexture.h"
#include "LaunchTestSupport.h"
#include "UndrawnFrames.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Support/CCArray.h"
#include "data/UserData.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"
#include "shell/GameConstants.h"
#include "sound/SoundManager.h"
#include "ui/UITouch.h"

namespace eatingfx {

// Plain effects by file name.
class RecordingSound : public SoundFacade {
public:
    void preloadBackgroundMusic(const std::string&) override {}
    void playBackgroundMusic(const std::string&, bool) override {}
    void stopBackgroundMusic() override {}
    void setBackgroundMusicVolume(float) override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    // Both playEffect overloads record only the file name; the pitch, pan and gain arguments of
    // the second are dropped.
    void playEffect(const std::string& file) override { effects.push_back(file); }
    void playEffect(const std::string& file, float, float, float) override { effects.push_back(file); }
    void setEffectsVolume(float) override {}
    // How many times the file was played through either overload, or 0 if it never was.
    int count(const std::string& file) const { return int(std::count(effects.begin(), effects.end(), file)); }
    // File names in the order they were played, repeats kept, so a test can check both the order
    // and the count.
    std::vector<std::string> effects;
};

// The cookie as the making scenes leave it.
struct CookieRecipe {
    int doughId = 1;
    int shapeId = 1;
    // The colour channels given to the Temperature component; all three are zero unless a test
    // sets them.
    int red = 0, green = 0, blue = 0;
    std::vector<std::string> toppingIds;  // each at the window's centre, turned 30 degrees
};

class EatingTestBase : public launchfx::LaunchTestBase {
protected:
    // launch() runs first, so the transition flag lands in the defaults of the game that was just
    // launched, not in earlier ones.
    void launchGame(bool transitions = false) {
        launch();
        defaults().setBool(transitions, kDefaultsTransition);
        sound = std::make_shared<RecordingSound>();
        auto* manager = new SoundManager();
        // On failure ASSERT_TRUE returns from launchGame before the scene manager is touched, so
        // soundManager stays null.
        ASSERT_TRUE(manager->initWithPreload(false, sound));
        scenes()->setSoundManager(manager);
        soundManager = manager;
    }
    void TearDown() override {
        // The root's manager goes back in before the test manager is released on the next line, so
        // the scene manager is not left holding a released manager. The check skips this when
        // there is no scene manager.
        if (scenes()) scenes()->setSoundManager(root()->soundManager());
        CC_SAFE_RELEASE_NULL(soundManager);
        launchfx::LaunchTestBase::TearDown();
    }

    // Overwrites every part of the cookie: dough id, shape id, the three colour channels, toppings
    // and frosting. Toppings and frosting are cleared first, so nothing from an earlier fill stays
    // behind. Each component key must be present, because the results are cast and used without a
    // null check.
    static void fill(Food* food, const CookieRecipe& recipe) {
        auto* dough = static_cast<Dough*>(food->componentsForKey(kDoughComponentKey));
        dough->setDoughId(recipe.doughId);
        static_cast<Shape*>(food->componentsForKey(kShapeComponentKey))->setShapeId(recipe.shapeId);
        auto* t = static_cast<Temperature*>(food->componentsForKey(kTemperatureComponentKey));
        t->setRed(recipe.red);
        t->setGreen(recipe.green);
        t->setBlue(recipe.blue);
        auto* toppings = static_cast<Toppings*>(food->componentsForKey(kToppingComponentKey));
        toppings->clearToppingsArray();
        // The window size is read on every call, so the toppings sit at its centre. A 320 x 480
        // window gives the position string "{160, 240}".
        CGSize w = CCDirector::sharedDirector()->winSize();
        for (const std::string& id : recipe.toppingIds)
            toppings->addToppings(FoodRecord(PlistValue::Dict{
                {"id", PlistValue(id)},
                {"position", PlistValue(ns::format("{%g, %g}", w.width / 2, w.height / 2))},
                {"rotation", PlistValue(std::string("30.000000"))}}));
        static_cast<Frosting*>(food->componentsForKey(kFrostingComponentKey))->clearFrostingArray();
    }

    // A stored cookie: an independent copy of the shared one filled by the recipe.
    Food* storedCopy(const CookieRecipe& recipe) {
        // The shared food is filled in place, so root()->food() shows this recipe afterwards as
        // well.
        fill(root()->food(), recipe);
        Food* copy = Food::food();
        for (const char* key : GAME_SCENE_ALL_COMPONENTS) {
            // Each component of GAME_SCENE_ALL_COMPONENTS is copied on its own, so later changes
            // to the shared food do not reach the stored cookie.
            auto* c = static_cast<FoodComponent*>(root()->food()->componentsForKey(key)->copy());
            copy->setFoodComponents(c, key);
            // copy() hands back an object the caller owns, so that reference is released once the
            // copy has been given to the new food.
            c->release();
        }
        return copy;
    }
    void storeCookies(int n, const CookieRecipe& recipe = {}) {
        // Every cookie is a new copy made from the same recipe. With n of 0 nothing is added, and
        // the default recipe is dough 1, shape 1, black, with no toppings.
        for (int i = 0; i < n; ++i) root()->userData()->foodArray()->addObject(storedCopy(recipe));
    }
    int storedCount() { return int(root()->userData()->foodArray()->count()); }

    // A tap of one finger at a point of the window (view points, origin top left).
    void tap(CGPoint p) {
        // The touch has no view. The same touch object is sent to begin and to end, one right
        // after the other, so the dispatcher sees a press and release at a single point.
        auto* t = new UITouch(nullptr, p, 0);
        CCTouchDispatcher::sharedDispatcher()->touchesBegan({t}, nullptr);
        CCTouchDispatcher::sharedDispatcher()->touchesEnded({t}, nullptr);
        t->release();
        {
            UndrawnFrames waiting;  // past the double-tap window
            // The 39 frames run while waiting is alive. The single frame() after the block runs
            // once it has been destroyed.
            frames(39);
        }
        frame();
    }

    // The render texture's pixels, RGBA, top row first.
    struct Raw {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        // Byte offset (y * width + x) * 4. With a width of 640, x 2 and y 1 that is byte 2568. x
        // and y must lie inside the picture.
        const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    };
    static Raw raw(CCRenderTexture* texture) {
        Raw r;
        auto bytes = texture->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
        // If the texture gives no buffer, the result has width 0, height 0 and no bytes.
        if (!bytes) return r;
        r.rgba = std::move(*bytes);
        // The width is in pixels, the window width times the content scale. A 320-point window at
        // scale 2 gives 640.
        r.width = int(CCDirector::sharedDirector()->winSize().width * CCDirector::sharedDirector()->contentScaleFactor());
        // The height comes from the byte count: 640 x 960 x 4 bytes divided by 4 and by 640 gives
        // 960. std::max stops a division by zero when the width is 0.
        r.height = int(r.rgba.size() / 4 / std::max(r.width, 1));
        return r;
    }

    // Shared with the sound manager made in launchGame, so the recorder stays alive while the game
    // holds it.
    std::shared_ptr<RecordingSound> sound;
    // The fixture's own reference to the test sound manager. TearDown releases it and sets it to
    // null.
    SoundManager* soundManager = nullptr;
};

}  // namespace eatingfx
