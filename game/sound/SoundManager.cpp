/*
 * Routes named sounds from the "SoundData" table to an audio facade and keeps the enable flag and
 * the volumes in the user defaults. Every facade call passes through toFacade, whose shared lock
 * lets requests run side by side. stop() takes the lock exclusively, waits for requests under way
 * and turns all later ones into no-ops. initWithPreload runs first: it picks the facade, loads the
 * table and applies the stored settings.
 */
#include "sound/SoundManager.h"

#include "SimpleAudioEngine.h"
#include "data/PlistHelper.h"
#include "foundation/NSUserDefaults.h"

namespace {
class SimpleAudioEngineFacade : public SoundFacade {
public:
    void preloadBackgroundMusic(const std::string& file) override { engine()->preloadBackgroundMusic(file); }
    void playBackgroundMusic(const std::string& file, bool loop) override {
        engine()->playBackgroundMusic(file, loop);
    }
    void stopBackgroundMusic() override { engine()->stopBackgroundMusic(); }
    void setBackgroundMusicVolume(float volume) override { engine()->setBackgroundMusicVolume(volume); }
    void preloadEffect(const std::string& file) override { engine()->preloadEffect(file); }
    void unloadEffect(const std::string& file) override { engine()->unloadEffect(file); }
    void playEffect(const std::string& file) override { engine()->playEffect(file); }
    void playEffect(const std::string& file, float pitch, float pan, float gain) override {
        engine()->playEffect(file, pitch, pan, gain);
    }
    void setEffectsVolume(float volume) override { engine()->setEffectsVolume(volume); }

private:
    static SimpleAudioEngine* engine() { return SimpleAudioEngine::sharedEngine(); }
};

bool isMusic(const PlistValue& entry) {
    return entry["type"].asInt() == SoundManager::kBackgroundMusicType;
}
}  // namespace

std::shared_ptr<SoundFacade> SoundFacade::simpleAudioEngine() {
    // One facade object, built on first use, is shared by every manager.
    static const std::shared_ptr<SoundFacade> facade = std::make_shared<SimpleAudioEngineFacade>();
    return facade;
}

bool SoundManager::initWithPreload(bool preloadNow, std::shared_ptr<SoundFacade> facade) {
    facade_ = facade ? std::move(facade) : SoundFacade::simpleAudioEngine();
    data_ = PlistHelper::getDictionary("SoundData");
    // A missing or malformed table becomes an empty dictionary, so preload, unload and play find
    // nothing rather than failing.
    if (!data_.isDict()) data_ = PlistValue(PlistValue::Dict{});

    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // A fresh install, and a stored value of the wrong type, read as enabled at full volume.
    defaults.registerDefaults({{kEnabledKey, true}, {kSfxVolumeKey, 1.0}, {kBgmVolumeKey, 1.0}});
    // The settings below are written once, at the end, not after every step.
    deferSynchronize_ = true;
    // Enabled first, so that the stored volumes are taken.
    isEnabled_ = true;
    setSfxVolume(defaults.floatForKey(kSfxVolumeKey));
    setBgmVolume(defaults.floatForKey(kBgmVolumeKey));
    // Applied last, so a disabled flag sends 0.0 for both volumes to the facade while the stored
    // volumes read above stay in the members.
    setIsEnabled(defaults.boolForKey(kEnabledKey));
    if (preloadNow) preload();
    // While enabled, both volumes end at 1.0 and are stored as such; while disabled these calls
    // are ignored, so a stored 0.4 stays 0.4.
    setSfxVolume(1.0f);
    setBgmVolume(1.0f);
    deferSynchronize_ = false;
    defaults.synchronize();
    return true;
}

SoundManager::~SoundManager() {
    // facade_ is set only once init or facade() has run, so a manager never initialised makes no
    // engine calls here.
    if (facade_) unload();
}

SoundFacade* SoundManager::facade() {
    if (!facade_) facade_ = SoundFacade::simpleAudioEngine();
    return facade_.get();
}

template <class Request>
void SoundManager::toFacade(Request&& request) {
    // Locked per request, so a loop of requests checks stopped_ between items and stop() blocks
    // only until the current one returns.
    std::shared_lock lock(stopLock_);
    if (!stopped_) request(*facade());
}

void SoundManager::stop() {
    std::unique_lock lock(stopLock_);
    stopped_ = true;
}

const PlistValue& SoundManager::entryFor(const std::string& name) const { return data_[name]; }

void SoundManager::preload() {
    for (const auto& [name, entry] : data_.asDict()) {
        const std::string file = entry["key"].asString();
        if (isMusic(entry))
            toFacade([&](SoundFacade& f) { f.preloadBackgroundMusic(file); });
        else
            toFacade([&](SoundFacade& f) { f.preloadEffect(file); });
    }
}

void SoundManager::unload() {
    for (const auto& [name, entry] : data_.asDict()) {
        // Each music entry sends its own stopBackgroundMusic; the effect's file name is captured
        // by value.
        if (isMusic(entry))
            toFacade([&](SoundFacade& f) { f.stopBackgroundMusic(); });
        else
            toFacade([key = entry["key"].asString()](SoundFacade& f) { f.unloadEffect(key); });
    }
}

void SoundManager::playSFX(const std::string& name) {
    const PlistValue& entry = entryFor(name);
    if (!entry.isNull()) toFacade([&](SoundFacade& f) { f.playEffect(entry["key"].asString()); });
}

void SoundManager::playSFX(const std::string& name, float pan, float gain, float pitch) {
    const PlistValue& entry = entryFor(name);
    // The manager's order pan, gain, pitch is rearranged into the facade's pitch, pan, gain.
    if (!entry.isNull()) toFacade([&](SoundFacade& f) { f.playEffect(entry["key"].asString(), pitch, pan, gain); });
}

void SoundManager::playBGM(const std::string& name, bool loop) {
    const PlistValue& entry = entryFor(name);
    if (!entry.isNull()) toFacade([&](SoundFacade& f) { f.playBackgroundMusic(entry["key"].asString(), loop); });
    // Runs even when the name is missing, and, like any volume change, does nothing while
    // disabled.
    setSfxVolume(1.0f);
}

void SoundManager::stopBGM() {
    toFacade([&](SoundFacade& f) { f.stopBackgroundMusic(); });
    // The 0.0 is also stored in the user defaults, so it outlasts the run until playBGM or another
    // setter changes it.
    setSfxVolume(0.0f);
}

void SoundManager::setIsEnabled(bool enabled) {
    isEnabled_ = enabled;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(enabled, kEnabledKey);
    if (!deferSynchronize_) defaults.synchronize();
    // The stored volumes themselves are untouched, so turning sound back on restores them.
    toFacade([&](SoundFacade& f) { f.setEffectsVolume(enabled ? sfxVolume() : 0.0f); });
    toFacade([&](SoundFacade& f) { f.setBackgroundMusicVolume(enabled ? bgmVolume() : 0.0f); });
}

void SoundManager::setSfxVolume(float volume) {
    // A volume asked for while disabled is dropped, not remembered for later.
    if (!isEnabled()) return;
    sfxVolume_ = volume;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setFloat(volume, kSfxVolumeKey);
    if (!deferSynchronize_) defaults.synchronize();
    toFacade([&](SoundFacade& f) { f.setEffectsVolume(volume); });
}

void SoundManager::setBgmVolume(float volume) {
    if (!isEnabled()) return;
    bgmVolume_ = volume;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setFloat(volume, kBgmVolumeKey);
    if (!deferSynchronize_) defaults.synchronize();
    toFacade([&](SoundFacade& f) { f.setBackgroundMusicVolume(volume); });
}
