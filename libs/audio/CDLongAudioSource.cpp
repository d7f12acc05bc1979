/*
 * Wraps one AVAudioPlayer for a long sound and keeps volume, mute, enabled state and loop count in
 * members, so each player made by load gets them again. Every public method takes the recursive
 * lock_, which lets setEnabled call pause and rewind while holding it. The delegate and the audio
 * manager are called with lock_ released: load notes the delegate under the lock and tells it
 * afterwards, and the interruption callback asks the manager before locking. audibleVolume folds
 * mute into the volume given to the player.
 */
#include "CDLongAudioSource.h"

#include "CDAudioManager.h"
#include "CDUtilities.h"
#include "foundation/Format.h"

using Lock = std::lock_guard<std::recursive_mutex>;

bool CDLongAudioSource::init() {
    // Resets the state and settings without touching a player already made; numberOfLoops_ and the
    // delegate keep their values.
    state_ = kLAS_Init;
    volume_ = 1.0f;
    mute_ = false;
    enabled_ = true;
    return true;
}

// The player's delegate is cleared before the release, so the player is left holding no pointer to
// this source.
CDLongAudioSource::~CDLongAudioSource() {
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setDelegate(nullptr);
        audioSourcePlayer_->release();
    }
}

void CDLongAudioSource::load(const std::string& filePath) {
    CDLongAudioSourceDelegate* told = nullptr;
    {
        Lock lk(lock_);
        // The same file again just starts over; a file that failed before is tried again.
        bool reload = state_ == kLAS_Loaded && audioSourcePlayer_ && filePath == audioSourceFilePath_;
        if (reload) {
            audioSourcePlayer_->pause();
            audioSourcePlayer_->setCurrentTime(0);
        } else {
            if (audioSourcePlayer_) {
                audioSourcePlayer_->setDelegate(nullptr);
                CC_SAFE_RELEASE_NULL(audioSourcePlayer_);
            }
            audioSourceFilePath_ = filePath;
            auto* player = new AVAudioPlayer();
            if (player->initWithContentsOfFile(CDUtilities::fullPathFromRelativePath(filePath))) {
                audioSourcePlayer_ = player;
                player->prepareToPlay();
                player->setDelegate(this);
                told = delegate_;
            } else {
                // On failure audioSourcePlayer_ stays null, as it was cleared above, yet state_
                // still becomes kLAS_Loaded.
                player->release();
            }
        }
        if (audioSourcePlayer_) {
            // Loading must not make a muted source audible.
            audioSourcePlayer_->setVolume(audibleVolume());
            audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
        }
        state_ = kLAS_Loaded;
    }
    // Delegates are told outside the lock: they may call back from another thread's view.
    if (told) told->cdAudioSourceFileDidChange(this);
}

void CDLongAudioSource::play() {
    Lock lk(lock_);
    if (!enabled_) return;
    // An explicit play ends any system pause the manager recorded.
    systemPaused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

void CDLongAudioSource::stop() {
    Lock lk(lock_);
    if (audioSourcePlayer_) audioSourcePlayer_->stop();
}

void CDLongAudioSource::pause() {
    Lock lk(lock_);
    if (audioSourcePlayer_) audioSourcePlayer_->pause();
}

void CDLongAudioSource::rewind() {
    Lock lk(lock_);
    if (audioSourcePlayer_) audioSourcePlayer_->setCurrentTime(0);
}

void CDLongAudioSource::resume() {
    Lock lk(lock_);
    // A disabled source stays silent, whoever asks.
    if (!enabled_) return;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

bool CDLongAudioSource::isPlaying() const {
    Lock lk(lock_);
    // Before any load there is no player to ask.
    if (state_ == kLAS_Init || !audioSourcePlayer_) return false;
    return audioSourcePlayer_->isPlaying();
}

void CDLongAudioSource::setVolume(float newVolume) {
    Lock lk(lock_);
    volume_ = newVolume;
    // While muted only volume_ changes; setMute applies it on unmute.
    if (state_ != kLAS_Init && !mute_ && audioSourcePlayer_) audioSourcePlayer_->setVolume(newVolume);
}

void CDLongAudioSource::setNumberOfLoops(int loopCount) {
    Lock lk(lock_);
    if (audioSourcePlayer_) audioSourcePlayer_->setNumberOfLoops(loopCount);
    // Stored as well, for players made by later loads.
    numberOfLoops_ = loopCount;
}

void CDLongAudioSource::setMute(bool muteValue) {
    Lock lk(lock_);
    // Repeating the current value leaves the player untouched.
    if (muteValue == mute_) return;
    if (audioSourcePlayer_) audioSourcePlayer_->setVolume(muteValue ? 0.0f : volume_);
    mute_ = muteValue;
}

void CDLongAudioSource::setEnabled(bool enabledValue) {
    Lock lk(lock_);
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    if (!enabled_) {
        // These re-lock the recursive lock_ already held here; the source stops where it is and
        // goes back to the start.
        pause();
        rewind();
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) {
    // delegate() locks and unlocks, so the delegate runs without lock_ held.
    if (CDLongAudioSourceDelegate* d = delegate()) d->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(AVAudioPlayer* player) {}

void CDLongAudioSource::audioPlayerEndInterruption(AVAudioPlayer* player) {
    if (backgroundMusic()) {
        // Asked before taking the lock: the manager's class lock comes first.
        CDAudioManager* manager = CDAudioManager::sharedManager();
        if (manager && !manager->willPlayBackgroundMusic()) return;
    }
    Lock lk(lock_);
    // Disabled or muted while the interruption lasted: stay silent.
    if (!enabled_ || !player) return;
    // Acts on the player that called back. A muted source is restarted at volume 0, so it plays on
    // unheard.
    player->setVolume(audibleVolume());
    player->play();
}

float CDLongAudioSource::volume() const {
    Lock lk(lock_);
    return volume_;
}

int CDLongAudioSource::numberOfLoops() const {
    Lock lk(lock_);
    return numberOfLoops_;
}

bool CDLongAudioSource::mute() const {
    Lock lk(lock_);
    return mute_;
}

bool CDLongAudioSource::enabled() const {
    Lock lk(lock_);
    return enabled_;
}

AVAudioPlayer* CDLongAudioSource::audioSourcePlayer() const {
    Lock lk(lock_);
    return audioSourcePlayer_;
}

std::string CDLongAudioSource::audioSourceFilePath() const {
    Lock lk(lock_);
    return audioSourceFilePath_;
}

int CDLongAudioSource::state() const {
    Lock lk(lock_);
    return state_;
}

CDLongAudioSourceDelegate* CDLongAudioSource::delegate() const {
    Lock lk(lock_);
    return delegate_;
}

void CDLongAudioSource::setDelegate(CDLongAudioSourceDelegate* delegate) {
    Lock lk(lock_);
    delegate_ = delegate;
}

bool CDLongAudioSource::backgroundMusic() const {
    Lock lk(lock_);
    return backgroundMusic_;
}

void CDLongAudioSource::setBackgroundMusic(bool backgroundMusic) {
    Lock lk(lock_);
    backgroundMusic_ = backgroundMusic;
}

bool CDLongAudioSource::systemPaused() const {
    Lock lk(lock_);
    return systemPaused_;
}

void CDLongAudioSource::setSystemPaused(bool paused) {
    Lock lk(lock_);
    systemPaused_ = paused;
}

double CDLongAudioSource::systemPauseLocation() const {
    Lock lk(lock_);
    return systemPauseLocation_;
}

void CDLongAudioSource::setSystemPauseLocation(double seconds) {
    Lock lk(lock_);
    systemPauseLocation_ = seconds;
}

std::string CDLongAudioSource::description() const {
    Lock lk(lock_);
    // Reads path and state under the same lock, so the two match.
    return ns::format("<%s = %p | file = %s | state = %d>", className().c_str(), static_cast<const void*>(this),
                      audioSourceFilePath_.c_str(), state_);
}
