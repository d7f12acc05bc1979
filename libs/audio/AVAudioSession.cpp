/*
 * Keeps the session's state under one mutex and passes interruptions on to players and the
 * delegate. Begin and end change the atomic interrupted flag under the lock and then, outside it,
 * reach the players and the session delegate. The platform-side setters and reset only write
 * fields under the lock.
 */
#include "AVAudioSession.h"

#include "AVAudioPlayer.h"

AVAudioSession* AVAudioSession::sharedInstance() {
    // A function-local static, so it is created once, safely across threads, on the first call,
    // and it is never deleted.
    static AVAudioSession* session = new AVAudioSession();
    return session;
}

bool AVAudioSession::setCategory(const std::string& category, std::string* error) {
    // Names are compared by content against the six constants; an unknown name leaves category_
    // unchanged.
    static const std::string* const known[] = {
        &AVAudioSessionCategoryAmbient, &AVAudioSessionCategorySoloAmbient,   &AVAudioSessionCategoryPlayback,
        &AVAudioSessionCategoryRecord,  &AVAudioSessionCategoryPlayAndRecord, &AVAudioSessionCategoryAudioProcessing};
    for (const std::string* k : known) {
        if (*k == category) {
            std::lock_guard<std::mutex> lk(m_);
            category_ = category;
            return true;
        }
    }
    if (error) *error = "unknown audio session category \"" + category + "\"";
    return false;
}

std::string AVAudioSession::category() const {
    std::lock_guard<std::mutex> lk(m_);
    return category_;
}

bool AVAudioSession::setActive(bool active, std::string* error) {
    std::lock_guard<std::mutex> lk(m_);
    if (!active) {
        active_ = false;
        return true;
    }
    // Counted before any check, so refused attempts count too: after setActivationFailures(2),
    // three activations give a count of 3, and only the third succeeds.
    ++activationAttempts_;
    // The interruption is checked first, so a refusal set up with setActivationFailures is not
    // used up while an interruption lasts.
    if (interrupted_.load()) {
        if (error) *error = "the audio session is interrupted";
        return false;
    }
    if (activationFailures_ > 0) {
        --activationFailures_;
        if (error) *error = "the audio hardware is busy";
        return false;
    }
    active_ = true;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard<std::mutex> lk(m_);
    return active_;
}

bool AVAudioSession::otherAudioIsPlaying() const {
    std::lock_guard<std::mutex> lk(m_);
    return otherAudioPlaying_;
}

std::string AVAudioSession::audioRoute() const {
    std::lock_guard<std::mutex> lk(m_);
    return route_;
}

void AVAudioSession::setOtherAudioIsPlaying(bool playing) {
    std::lock_guard<std::mutex> lk(m_);
    otherAudioPlaying_ = playing;
}

void AVAudioSession::setAudioRoute(const std::string& route) {
    std::lock_guard<std::mutex> lk(m_);
    route_ = route;
}

void AVAudioSession::setActivationFailures(int count) {
    std::lock_guard<std::mutex> lk(m_);
    // A negative count is stored as 0.
    activationFailures_ = count > 0 ? count : 0;
}

int AVAudioSession::activationAttempts() const {
    std::lock_guard<std::mutex> lk(m_);
    return activationAttempts_;
}

void AVAudioSession::interruptionDidBegin() {
    {
        std::lock_guard<std::mutex> lk(m_);
        // The test and the set happen under one lock, so of two concurrent begins only one pauses
        // the players.
        if (interrupted_.load()) return;
        interrupted_.store(true);
        active_ = false;
    }
    // Called after the lock is released, so players and the delegate can call the session's
    // locking getters without deadlocking on the non-recursive mutex.
    AVAudioPlayer::sessionInterruptionBegan();
    if (AVAudioSessionDelegate* d = delegate_.load()) d->beginInterruption();
}

void AVAudioSession::interruptionDidEnd(unsigned flags) {
    {
        std::lock_guard<std::mutex> lk(m_);
        if (!interrupted_.load()) return;
        interrupted_.store(false);
    }
    // The delegate hears of the end before the players do.
    if (AVAudioSessionDelegate* d = delegate_.load()) d->endInterruptionWithFlags(flags);
    AVAudioPlayer::sessionInterruptionEnded();
}

void AVAudioSession::reset() {
    std::lock_guard<std::mutex> lk(m_);
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
    otherAudioPlaying_ = false;
    route_ = "Speaker";
    activationFailures_ = 0;
    activationAttempts_ = 0;
    interrupted_.store(false);
    delegate_.store(nullptr);
}
