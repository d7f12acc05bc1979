#pragma once
// The launched game for the loading, menu, options and credits scenes: a
// sound manager over a recording facade (music, effects and volumes, from any
// thread), an opener that records the pages asked for, and frames that also
// run a pass of the main run loop, so delayed sends and posted finishes
// arrive on the fake clock.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LaunchTestSupport.h"
#include "RunLoopPump.h"
#include "UndrawnFrames.h"
#include "device/DeviceProfile.h"
#include "foundation/NSRunLoop.h"
#include "shell/GameConstants.h"
#include "sound/SoundManager.h"

namespace menufx {

class SoundRecorder : public SoundFacade {
public:
    void preloadBackgroundMusic(const std::string& file) override { add("preloadMusic " + file); }
    void playBackgroundMusic(const std::string& file, bool loop) override {
        add("playMusic " + file + (loop ? " loop" : ""));
    }
    void stopBackgroundMusic() override { add("stopMusic"); }
    void setBackgroundMusicVolume(float) override {}
    void preloadEffect(const std::string& file) override { add("preloadEffect " + file); }
    void unloadEffect(const std::string&) override {}
    void playEffect(const std::string& file) override { add("effect " + file); }
    void playEffect(const std::string& file, float, float, float) override { add("effect " + file); }
    void setEffectsVolume(float volume) override { add("effectsVolume " + std::to_string(int(volume * 100))); }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(m_);
        return events_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_);
        events_.clear();
    }
    bool saw(const std::string& event) const {
        auto e = events();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    bool sawPrefix(const std::string& prefix) const {
        for (const std::string& e : events())
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(m_);
        events_.push_back(e);
    }
    mutable std::mutex m_;
    std::vector<std::string> events_;
};

class MenuTestBase : public launchfx::LaunchTestBase {
protected:
    // Launches (no frame drawn yet, so the loading scene has not entered) with
    // the recording sound manager and opener.
    void launchGame(bool transitions = false) {
        launch();
        defaults().setBool(transitions, kDefaultsTransition);
        sound = std::make_shared<SoundRecorder>();
        auto* manager = new SoundManager();
        ASSERT_TRUE(manager->initWithPreload(false, sound));
        scenes()->setSoundManager(manager);
        soundManager = manager;
        app()->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return openerAnswer;
        });
    }
    // A restart in the same home: the game quits and launches again.
    void restart(bool transitions = false) {
        restoreSoundManager();
        quit();
        launchGame(transitions);
    }
    void TearDown() override {
        restoreSoundManager();
        app()->setURLOpener({});
        launchfx::LaunchTestBase::TearDown();
    }
    // A loading still under way holds its own reference.
    void restoreSoundManager() {
        if (scenes()) scenes()->setSoundManager(root()->soundManager());
        CC_SAFE_RELEASE_NULL(soundManager);
    }

    // A frame, then a pass of the main run loop.
    void tick() {
        frame();
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Only the last is drawn: the checks read the scenes, not the frames between.
    void ticks(int n) {
        if (n <= 0) return;
        {
            UndrawnFrames between;
            for (int i = 1; i < n; ++i) tick();
        }
        tick();
    }
    // Frames of 1/64 s covering the time.
    void seconds(double s) { ticks(int(s * 64 + 0.5)); }

    template <class T> T* running() const { return dynamic_cast<T*>(CCDirector::sharedDirector()->runningScene()); }
    // Changes plainly (as with transitions off) and lets the new scene enter.
    void enter(const std::string& key) {
        scenes()->changeSceneWithKey(key);
        ticks(2);
    }

    // These scenes are checked by what they do, not by their pixels: the
    // standard phone's back buffer is a quarter of the high-density one, and
    // drawing it is most of a frame's time in software GL. The devices' own
    // layouts are checked where they are named.
    ScopedDeviceProfile device{DeviceProfile::phone()};
    std::shared_ptr<SoundRecorder> sound;
    SoundManager* soundManager = nullptr;
    std::vector<std::string> opened;
    bool openerAnswer = true;
};

}  // namespace menufx
