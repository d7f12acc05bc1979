// The sound manager against a recording audio facade: defaults and stored
// settings, volumes while enabled and disabled, the music switch, preloading
// and playing by name.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GeneratedBundle.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSUserDefaults.h"
#include "SimpleAudioEngine.h"
#include "sound/SoundManager.h"

namespace fs = std::filesystem;

namespace {

// Every facade call as one line of text, and the last volumes set.
class RecordingFacade : public SoundFacade {
public:
    void preloadBackgroundMusic(const std::string& file) override { calls.push_back("preloadMusic " + file); }
    void playBackgroundMusic(const std::string& file, bool loop) override {
        calls.push_back("playMusic " + file + (loop ? " loop" : " once"));
    }
    void stopBackgroundMusic() override { calls.push_back("stopMusic"); }
    void setBackgroundMusicVolume(float volume) override { musicVolume = volume; }
    void preloadEffect(const std::string& file) override { calls.push_back("preloadEffect " + file); }
    void unloadEffect(const std::string& file) override { calls.push_back("unloadEffect " + file); }
    // Only this overload records the effect volume at the moment of playing, so a test can see
    // whether an effect sounded while it was muted.
    void playEffect(const std::string& file) override {
        calls.push_back("playEffect " + file);
        effectVolumes.push_back(effectsVolume);
    }
    void playEffect(const std::string& file, float pitch, float pan, float gain) override {
        // Each float is printed with one decimal, which matches expected strings such as "pitch
        // 1.5".
        calls.push_back(ns::format("playEffect %s pitch %.1f pan %.1f gain %.1f", file.c_str(), pitch, pan, gain));
    }
    void setEffectsVolume(float volume) override { effectsVolume = volume; }

    std::vector<std::string> calls;
    std::vector<float> effectVolumes;  // the effect volume at each plain play
    float effectsVolume = -1;
    float musicVolume = -1;
};

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setAppHomePath(home.string());
        ns::setBundlePath(generatedBundle());
        NSUserDefaults::resetStandardUserDefaults();
        // A fresh facade for each test, so call lists and volumes start empty and at -1.
        facade = std::make_shared<RecordingFacade>();
    }
    void TearDown() override {
        // Releases a manager the test left alive; tests that release it themselves set it to
        // nullptr first so that it is not released twice.
        if (manager) manager->release();
        NSUserDefaults::resetStandardUserDefaults();
        ns::setBundlePath("");
        ns::setAppHomePath("");
    }
    void make(bool preload = false) {
        manager = new SoundManager();
        ASSERT_TRUE(manager->initWithPreload(preload, facade));
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    // What the user-defaults file holds now (the writes are synchronized).
    static PlistValue stored(const std::string& key) {
        return PlistValue::readFile(NSUserDefaults::filePath())[key];
    }
    // Looks up the file a sound name maps to in the same SoundData.plist table the manager reads,
    // so the expected call strings follow the generated table and not fixed file names.
    static std::string fileOf(const std::string& name) {
        return PlistValue::readFile(generatedBundle() + "/SoundData.plist")[name]["key"].asString();
    }

    TempDir temp{"zc-sound"};
    // Valid because temp is declared first, and members are initialised in declaration order.
    fs::path home = temp.path();
    std::shared_ptr<RecordingFacade> facade;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, AFreshInstallIsEnabledAtFullVolumeAndStoresIt) {
    make();
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_EQ(manager->sfxVolume(), 1.0f);
    EXPECT_EQ(manager->bgmVolume(), 1.0f);
    EXPECT_EQ(facade->effectsVolume, 1.0f);
    EXPECT_EQ(facade->musicVolume, 1.0f);
    EXPECT_EQ(stored("soundIsEnabled"), PlistValue(true));
    EXPECT_EQ(stored("soundSfxVolume").asFloat(), 1.0f);
    EXPECT_EQ(stored("soundBgmVolume").asFloat(), 1.0f);
    EXPECT_TRUE(facade->calls.empty());  // no preload asked for
}

TEST_F(SoundManagerTest, StoredSettingsDecideTheStartingState) {
    struct Case {
        bool enabled;
        float sfx, bgm;                  // stored before
        float fieldSfx, fieldBgm;        // after initialisation
        float facadeSfx, facadeBgm;
    };
    // Traced: when stored as disabled, 0.3 and 0.4 stay in the fields and in the file but the
    // facade gets 0; when stored as enabled, both volumes become 1.0 everywhere, so stored volumes
    // outlast start-up only while sound is off.
    const std::vector<Case> cases{
        {false, 0.3f, 0.4f, 0.3f, 0.4f, 0.0f, 0.0f},
        {true, 0.3f, 0.4f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled);
        defaults().setBool(c.enabled, "soundIsEnabled");
        defaults().setFloat(c.sfx, "soundSfxVolume");
        defaults().setFloat(c.bgm, "soundBgmVolume");
        defaults().synchronize();
        // The defaults are not reset between cases, so each case overwrites all three keys; a new
        // facade makes its volumes show only what this manager set.
        facade = std::make_shared<RecordingFacade>();
        make();
        EXPECT_EQ(manager->isEnabled(), c.enabled);
        EXPECT_FLOAT_EQ(manager->sfxVolume(), c.fieldSfx);
        EXPECT_FLOAT_EQ(manager->bgmVolume(), c.fieldBgm);
        EXPECT_FLOAT_EQ(facade->effectsVolume, c.facadeSfx);
        EXPECT_FLOAT_EQ(facade->musicVolume, c.facadeBgm);
        EXPECT_FLOAT_EQ(stored("soundSfxVolume").asFloat(), c.fieldSfx);
        EXPECT_FLOAT_EQ(stored("soundBgmVolume").asFloat(), c.fieldBgm);
        EXPECT_EQ(stored("soundIsEnabled").asBool(), c.enabled);
        manager->release();
        // Cleared so that TearDown does not release it a second time.
        manager = nullptr;
    }
}

TEST_F(SoundManagerTest, VolumeChangesAreIgnoredWhileDisabledAndComeBackOnEnabling) {
    make();
    manager->setSfxVolume(0.5f);
    manager->setBgmVolume(0.25f);
    EXPECT_FLOAT_EQ(facade->effectsVolume, 0.5f);
    EXPECT_FLOAT_EQ(facade->musicVolume, 0.25f);

    manager->setIsEnabled(false);
    EXPECT_EQ(facade->effectsVolume, 0.0f);
    EXPECT_EQ(facade->musicVolume, 0.0f);
    EXPECT_EQ(stored("soundIsEnabled"), PlistValue(false));
    // While disabled, these calls leave the fields, the stored value and the facade unchanged, so
    // enabling again restores 0.5 and 0.25.
    manager->setSfxVolume(0.9f);
    manager->setBgmVolume(0.9f);
    EXPECT_FLOAT_EQ(manager->sfxVolume(), 0.5f);
    EXPECT_FLOAT_EQ(manager->bgmVolume(), 0.25f);
    EXPECT_FLOAT_EQ(stored("soundSfxVolume").asFloat(), 0.5f);
    EXPECT_EQ(facade->effectsVolume, 0.0f);

    manager->setIsEnabled(true);
    EXPECT_FLOAT_EQ(facade->effectsVolume, 0.5f);
    EXPECT_FLOAT_EQ(facade->musicVolume, 0.25f);
}

TEST_F(SoundManagerTest, StoppingTheMusicSilencesEffectsUntilItPlaysAgain) {
    make();
    // stopBGM sets the effect volume to 0 and stores it, and playBGM brings it to 1.0, so the
    // first effect plays at 0 and the second at 1, as effectVolumes records.
    manager->stopBGM();
    EXPECT_EQ(manager->sfxVolume(), 0.0f);
    EXPECT_EQ(stored("soundSfxVolume").asFloat(), 0.0f);
    manager->playSFX("tappingEffect");
    manager->playBGM("cookieBGM", true);
    EXPECT_EQ(manager->sfxVolume(), 1.0f);
    manager->playSFX("tappingEffect");
    EXPECT_EQ(facade->calls, (std::vector<std::string>{"stopMusic", "playEffect " + fileOf("tappingEffect"),
                                                       "playMusic " + fileOf("cookieBGM") + " loop",
                                                       "playEffect " + fileOf("tappingEffect")}));
    EXPECT_EQ(facade->effectVolumes, (std::vector<float>{0.0f, 1.0f}));

    // A music name the table lacks plays nothing but still restores the effects.
    manager->stopBGM();
    facade->calls.clear();
    manager->playBGM("noSuchMusic", false);
    EXPECT_TRUE(facade->calls.empty());
    EXPECT_EQ(manager->sfxVolume(), 1.0f);
}

TEST_F(SoundManagerTest, PlaysByNameAndIgnoresUnknownNames) {
    make();
    manager->playSFX("noSuchSound");
    // Neither overload reaches the facade for an unknown name.
    manager->playSFX("noSuchSound", 0.5f, 0.5f, 2.0f);
    EXPECT_TRUE(facade->calls.empty());
    // The manager's trailing arguments reach the facade in another order: -0.5 arrives as pan, 0.8
    // as gain and 1.5 as pitch.
    manager->playSFX("eatingEffect", -0.5f, 0.8f, 1.5f);
    manager->playBGM("cookieBGM", false);
    EXPECT_EQ(facade->calls,
              (std::vector<std::string>{"playEffect " + fileOf("eatingEffect") + " pitch 1.5 pan -0.5 gain 0.8",
                                        "playMusic " + fileOf("cookieBGM") + " once"}));
}

TEST_F(SoundManagerTest, PreloadAndUnloadGoByKind) {
    make(true);
    const PlistValue table = PlistValue::readFile(generatedBundle() + "/SoundData.plist");
    std::vector<std::string> expected;
    // Expected order is the table's dictionary iteration order; an entry of type 2 is preloaded as
    // music and any other type as an effect.
    for (const auto& [name, entry] : table.asDict())
        expected.push_back((entry["type"].asInt() == 2 ? "preloadMusic " : "preloadEffect ") + entry["key"].asString());
    EXPECT_EQ(facade->calls, expected);
    // Pins the kinds of the named sounds, so the table is known to hold both effects and music.
    for (const char* name : {"tappingEffect", "itemSelectedEffect", "addIngredientEffect", "mixingEffect",
                             "finishMixingEffect", "dialSetEffect", "clockTimerEffect", "finishBakingEffect",
                             "addToppingEffect", "eatingEffect"})
        EXPECT_NE(table[name]["type"].asInt(), 2) << name;
    EXPECT_EQ(table["cookieBGM"]["type"].asInt(), 2);

    facade->calls.clear();
    manager->release();  // unloads
    manager = nullptr;
    expected.clear();
    for (const auto& [name, entry] : table.asDict())
        expected.push_back(entry["type"].asInt() == 2 ? "stopMusic" : "unloadEffect " + entry["key"].asString());
    EXPECT_EQ(facade->calls, expected);
}

// The first effect preloaded holds its thread until let go.
class HeldPreloadFacade : public RecordingFacade {
public:
    // The first call records itself, signals entered, then blocks until letGo is set; held_ makes
    // every later call return right after recording.
    void preloadEffect(const std::string& file) override {
        RecordingFacade::preloadEffect(file);
        if (held_) return;
        held_ = true;
        entered.set_value();
        letGo.get_future().wait();
    }
    std::promise<void> entered, letGo;

private:
    bool held_ = false;
};

TEST_F(SoundManagerTest, StoppingWaitsForTheSoundBeingLoadedAndEndsEveryLaterRequest) {
    auto held = std::make_shared<HeldPreloadFacade>();
    facade = held;
    make();
    facade->calls.clear();
    // Runs preload on its own thread so the test can act while that thread is blocked inside the
    // first preloadEffect.
    std::thread loader([this] { manager->preload(); });
    held->entered.get_future().wait();
    // The calls up to and including the held effect; any call after this means loading went on
    // after the stop.
    const std::vector<std::string> loading = facade->calls;

    std::atomic<bool> stopped{false};
    std::thread ending([&] {
        manager->stop();
        stopped = true;
    });
    // Time for a stop that does not wait to return (none is measured).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped) << "stop returned while a sound was being loaded";
    // Letting the held preload finish is what lets stop return, so both threads can then be
    // joined.
    held->letGo.set_value();
    ending.join();
    loader.join();
    EXPECT_EQ(facade->calls, loading) << "the preload went on after the stop";

    // After stop, playing, disabling and releasing must make no facade call, not even the unloads
    // that release otherwise makes.
    manager->playBGM("cookieBGM", true);
    manager->playSFX("tappingEffect");
    manager->setIsEnabled(false);
    manager->release();  // would unload
    manager = nullptr;
    EXPECT_EQ(facade->calls, loading);
}

TEST_F(SoundManagerTest, AMissingSoundTableMakesEveryRequestDoNothing) {
    TempDir emptyBundle("zc-nosound");
    // An empty folder as the bundle leaves no SoundData.plist; init still succeeds and logs
    // exactly one line that names the file.
    ns::setBundlePath(emptyBundle.str());
    std::vector<std::string> lines;
    // Captures log lines only during init; the previous sink is put back straight after, so later
    // logging is not collected.
    ns::LogSink previous = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    make(true);
    ns::setLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("SoundData.plist"), std::string::npos);
    manager->playSFX("tappingEffect");
    manager->playBGM("cookieBGM", true);
    EXPECT_TRUE(facade->calls.empty());
    EXPECT_TRUE(manager->isEnabled());
}

TEST_F(SoundManagerTest, WithoutAFacadeItDrivesTheSimpleAudioEngine) {
    manager = new SoundManager();
    // With no facade given, the manager drives the shared SimpleAudioEngine, which is checked
    // through the engine's own volume getters.
    ASSERT_TRUE(manager->initWithPreload(true));
    manager->setSfxVolume(0.5f);
    manager->setBgmVolume(0.25f);
    EXPECT_FLOAT_EQ(SimpleAudioEngine::sharedEngine()->effectsVolume(), 0.5f);
    EXPECT_FLOAT_EQ(SimpleAudioEngine::sharedEngine()->backgroundMusicVolume(), 0.25f);
    manager->playSFX("tappingEffect");
    manager->release();
    manager = nullptr;
    // Ends the shared engine after the manager is released, so it is not left for later tests.
    SimpleAudioEngine::end();
}

}  // namespace
