// The sound manager's stored settings: written to disk once at start-up, and
// values of the wrong type read as unset instead of muting the game for good.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "sound/SoundManager.h"

namespace {

// Takes only the last effect and music volumes the manager sets and ignores every other call; the
// starting value of -1 tells "never set" apart from a real volume such as 1.0.
class VolumeFacade : public SoundFacade {
public:
    void preloadBackgroundMusic(const std::string&) override {}
    void playBackgroundMusic(const std::string&, bool) override {}
    void stopBackgroundMusic() override {}
    void setBackgroundMusicVolume(float volume) override { musicVolume = volume; }
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    void playEffect(const std::string&) override {}
    void playEffect(const std::string&, float, float, float) override {}
    void setEffectsVolume(float volume) override { effectsVolume = volume; }
    float effectsVolume = -1, musicVolume = -1;
};

// Counts the times a file in a folder is written and closed, or renamed into place.
class WriteCounter {
public:
    // The watch is on the folder, not on the file, so a file that is created or renamed into place
    // after construction is still seen; if inotify_init1 fails, fd_ holds its negative result and
    // ok() reports false.
    WriteCounter(const std::string& folder, const std::string& name) : name_(name) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~WriteCounter() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Reads every pending event without blocking, because the descriptor is IN_NONBLOCK and read
    // returns -1 once the queue is empty, and adds those for the watched name to a running total,
    // so repeated calls return a cumulative count.
    int count() {
        alignas(inotify_event) char buf[8192];
        for (;;) {
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // Events with len 0 carry no name and are skipped.
                if (e->len && name_ == e->name) ++count_;
                // Each record is a fixed inotify_event header followed by len bytes of name, so
                // this steps to the next record in the buffer.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count_;
    }

private:
    int fd_ = -1;
    int count_ = 0;
    std::string name_;
};

class SoundManagerSettingsTest : public ::testing::Test {
protected:
    // Each test gets its own home folder and the generated bundle, and the shared defaults are
    // reset so values stored by an earlier test do not leak in; TearDown undoes all three steps.
    void SetUp() override {
        ns::setAppHomePath(home.str());
        ns::setBundlePath(generatedBundle());
        NSUserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setBundlePath("");
        ns::setAppHomePath("");
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    TempDir home{"zc-sound-settings"};
    std::shared_ptr<VolumeFacade> facade = std::make_shared<VolumeFacade>();
};

TEST_F(SoundManagerSettingsTest, StartingUpWritesThePreferencesOnce) {
    // The first pass starts with nothing stored, and the second starts after enabled true, 0.3 and
    // 0.4 are stored and synchronized; in both, start-up must write the file exactly once.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "settings stored" : "fresh install");
        if (stored) {
            defaults().setBool(true, SoundManager::kEnabledKey);
            defaults().setFloat(0.3f, SoundManager::kSfxVolumeKey);
            defaults().setFloat(0.4f, SoundManager::kBgmVolumeKey);
            ASSERT_TRUE(defaults().synchronize());
        }
        // Created after that synchronize, so the write made while setting up the test is not
        // counted.
        WriteCounter writes(ns::preferencesPath(), NSUserDefaults::kFileName);
        ASSERT_TRUE(writes.ok());
        auto* manager = new SoundManager();
        ASSERT_TRUE(manager->initWithPreload(false, facade));
        EXPECT_EQ(writes.count(), 1);
        manager->release();
        // What was written is the state the manager started in.
        NSUserDefaults::resetStandardUserDefaults();
        EXPECT_TRUE(defaults().boolForKey(SoundManager::kEnabledKey));
        // In the stored pass 0.3 was written before start-up, yet 1.0 reads back, so the manager
        // wrote its own full volume over the stored one.
        EXPECT_FLOAT_EQ(defaults().floatForKey(SoundManager::kSfxVolumeKey), 1.0f);
    }
}

TEST_F(SoundManagerSettingsTest, StoredValuesOfTheWrongTypeDoNotMuteTheGame) {
    struct Case {
        const char* name;
        const char* key;
        PlistValue stored;
    };
    // Each case stores a value whose type cannot be read as that key expects; the manager must
    // still start enabled and send full volume to the facade.
    const std::vector<Case> cases{
        {"dictionary as the switch", SoundManager::kEnabledKey, PlistValue(PlistValue::Dict{{"a", 1}})},
        {"text as the switch", SoundManager::kEnabledKey, "maybe"},
        {"text as the effect volume", SoundManager::kSfxVolumeKey, "loud"},
        {"list as the music volume", SoundManager::kBgmVolumeKey, PlistValue(PlistValue::Array{0.0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on every pass, so only one malformed key is present in each case.
        NSUserDefaults::resetStandardUserDefaults();
        defaults().setObject(c.stored, c.key);
        auto* manager = new SoundManager();
        ASSERT_TRUE(manager->initWithPreload(false, facade));
        EXPECT_TRUE(manager->isEnabled());
        EXPECT_FLOAT_EQ(facade->effectsVolume, 1.0f);
        EXPECT_FLOAT_EQ(facade->musicVolume, 1.0f);
        manager->release();
        // Mended in the file as well.
        NSUserDefaults::resetStandardUserDefaults();
        // Only the switch is checked, even in the cases where a volume key held the wrong type.
        EXPECT_TRUE(defaults().objectForKey(SoundManager::kEnabledKey).isBool());
    }
}

}  // namespace
