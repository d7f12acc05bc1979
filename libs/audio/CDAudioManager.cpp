/*
 * Keeps one shared audio manager behind a process-wide recursive lock, made either on the calling
 * thread or on an operation queue. The instance maps its mode to an audio-session category and to
 * whether music may play, builds the sound engine and two long-audio channels, and passes mute and
 * enable on to them. It also stops or pauses the channels when the application resigns active, and
 * detaches and restores the OpenAL context around session interruptions. configure only matters
 * before the first sharedManager call.
 */
#include "CDAudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <thread>

#include "foundation/Assert.h"
#include "foundation/NSNotificationCenter.h"

namespace {
// audioSourceForChannel bounds indices by the channel array this count fills.
constexpr int kChannelCount = 2;
// The end of an interruption retries activation this often, this far apart.
constexpr int kActivationRetries = 10;
// Ten retries half a second apart: up to 5 s after the first refused activation.
constexpr double kActivationRetryWait = 0.5;

// Recursive because sharedManager calls alloc and initAsynchronously calls configure, each of
// which takes this lock again on the same thread.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

CDAudioManager* sharedManager_ = nullptr;
// Atomic so sharedManagerState reads it without the class lock.
std::atomic<int> managerState{kCDManagerNotCreated};
// Read only when sharedManager creates the manager; while configured is false, mode 2 is used.
int configuredMode = kCDModeMusicIfNoOtherAudio;
bool configured = false;

std::mutex sleepLock;
// Empty means the real thread sleep.
std::function<void(double)> sleepFunction;

void sleepFor(double seconds) {
    // The function is copied under the lock and called outside it, so a long sleep never blocks
    // setSleepFunction.
    std::function<void(double)> sleep;
    {
        std::lock_guard<std::mutex> lk(sleepLock);
        sleep = sleepFunction;
    }
    if (sleep) {
        sleep(seconds);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

// Observed only once setResignBehavior is called with autoHandle set.
const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";
}  // namespace

using Lock = std::lock_guard<std::recursive_mutex>;

// --- Shared manager ---

CDAudioManager* CDAudioManager::sharedManager() {
    // Creation happens under the class lock, so two threads calling at once make a single manager.
    std::lock_guard<std::recursive_mutex> lk(classLock());
    if (!sharedManager_) {
        int mode = configured ? configuredMode : kCDModeMusicIfNoOtherAudio;
        CDAudioManager* manager = alloc();
        if (!manager) return nullptr;
        // init's result is not checked; the pointer and the created state are published only after
        // init returns, and an observer of the notification that calls sharedManager on this
        // thread gets the new manager through the recursive lock.
        manager->init(mode);
        sharedManager_ = manager;
        managerState.store(kCDManagerCreated);
        NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_AudioManagerInitialised, nullptr);
    }
    return sharedManager_;
}

int CDAudioManager::sharedManagerState() {
    return managerState.load();
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lk(classLock());
    // Returns when creating or created, so a second call neither queues another initialiser nor
    // changes the configured mode.
    if (managerState.load() != kCDManagerNotCreated) return;
    managerState.store(kCDManagerCreating);
    // The mode is stored before the operation is queued, so the initialiser's sharedManager call
    // picks it up.
    configure(mode);
    auto* queue = new NSOperationQueue();
    auto* initialiser = new CDAsynchInitialiser();
    queue->addOperation(initialiser);
    initialiser->release();
    queue->release();  // the operation still runs to its end
}

CDAudioManager* CDAudioManager::alloc() {
    std::lock_guard<std::recursive_mutex> lk(classLock());
    // Besides the assertion, a second manager is refused by returning null.
    NSAssert(sharedManager_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    if (sharedManager_) return nullptr;
    return new CDAudioManager();
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lk(classLock());
    configuredMode = mode;
    configured = true;
}

// The pointer is cleared under the lock but released outside it, so the manager's destructor runs
// without the class lock held.
void CDAudioManager::end() {
    CDAudioManager* manager;
    {
        std::lock_guard<std::recursive_mutex> lk(classLock());
        manager = sharedManager_;
        sharedManager_ = nullptr;
    }
    ns_release(manager);
}

// end runs before the lock is taken; with the state back at not created, initAsynchronously acts
// again.
void CDAudioManager::resetSharedState() {
    end();
    std::lock_guard<std::recursive_mutex> lk(classLock());
    managerState.store(kCDManagerNotCreated);
    configuredMode = kCDModeMusicIfNoOtherAudio;
    configured = false;
}

void CDAudioManager::setSleepFunction(std::function<void(double)> sleep) {
    std::lock_guard<std::mutex> lk(sleepLock);
    sleepFunction = std::move(sleep);
}

void CDAsynchInitialiser::main() {
    // The manager is not kept here; callers reach it through sharedManager.
    NSOperation::main();
    CDAudioManager::sharedManager();
}

// --- Instance ---

bool CDAudioManager::init(int mode) {
    // The delegate is set before setMode, which asks the session about other audio and sets its
    // category.
    AVAudioSession::sharedInstance()->setDelegate(this);
    _mode = mode;
    backgroundMusicCompletionSelector = nullptr;
    backgroundMusicCompletionListener = nullptr;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    enabled_ = true;
    // setMode decides willPlayBackgroundMusic_, which playBackgroundMusic and
    // resumeBackgroundMusic check.
    setMode(mode);

    // Atomic because soundEngine() is read without lock_, for example by the interruption
    // handlers.
    auto* engine = new CDSoundEngine();
    engine->init();
    soundEngine_.store(engine);

    for (int i = 0; i < kChannelCount; ++i) {
        auto* source = new CDLongAudioSource();
        source->init();
        // Only the kCDChannelMusic source is flagged as background music and, below, made to
        // report to this manager as its delegate.
        source->setBackgroundMusic(i == kCDChannelMusic);
        audioSourceChannels_.push_back(source);
    }
    backgroundMusic_ = audioSourceChannels_[kCDChannelMusic];
    backgroundMusic_->setDelegate(this);

    // Lets a play that failed for want of a context during an interruption restore it through
    // badAlContextHandler.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, callfuncO_selector(CDAudioManager::badAlContextNotification), kCDN_BadAlContext, nullptr);
    return true;
}

CDAudioManager::~CDAudioManager() {
    // Music stops before the engine goes; the exchange leaves soundEngine() null for any later
    // reader.
    stopBackgroundMusic();
    if (CDSoundEngine* engine = soundEngine_.exchange(nullptr)) engine->release();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    audioSessionSetActive(false);
    AVAudioSession* session = AVAudioSession::sharedInstance();
    // Delegates are cleared only while they still point at this manager, so one set by someone
    // else is kept.
    if (session->delegate() == this) session->setDelegate(nullptr);
    for (CDLongAudioSource* source : audioSourceChannels_) {
        if (source->delegate() == this) source->setDelegate(nullptr);
        source->release();
    }
    audioSourceChannels_.clear();
    backgroundMusic_ = nullptr;
}

// --- Audio session ---

bool CDAudioManager::audioSessionSetActive(bool active) {
    // The stored flag changes only when the session accepts; a refused activation keeps the
    // previous value.
    if (!AVAudioSession::sharedInstance()->setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return AVAudioSession::sharedInstance()->setCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() const {
    return AVAudioSession::sharedInstance()->otherAudioIsPlaying();
}

void CDAudioManager::setMode(int mode) {
    Lock lk(lock_);
    _mode = mode;
    const std::string* category;
    bool music;
    switch (mode) {
    case kCDModeEffectsOnly:
        category = &AVAudioSessionCategoryAmbient;
        music = false;
        break;
    case kCDModeEffectsAndMusic:
        category = &AVAudioSessionCategorySoloAmbient;
        music = true;
        break;
    case kCDModeMediaPlayback:
        category = &AVAudioSessionCategoryPlayback;
        music = true;
        break;
    case kCDModePlayAndRecord:
        category = &AVAudioSessionCategoryPlayAndRecord;
        music = true;
        break;
    // An unknown mode value also lands here and acts like mode 2, while _mode keeps the value
    // given.
    default:
        // Another application's music wins: we only add effects to it.
        if (isOtherAudioPlaying()) {
            category = &AVAudioSessionCategoryAmbient;
            music = false;
        } else {
            category = &AVAudioSessionCategorySoloAmbient;
            music = true;
        }
        break;
    }
    // The category is stored before the session sees it and the session's answer is ignored, so
    // audioSessionCategory reports the wanted category even when setting it failed.
    willPlayBackgroundMusic_ = music;
    _audioSessionCategory = *category;
    audioSessionSetCategory(_audioSessionCategory);
}

std::string CDAudioManager::audioSessionCategory() const {
    Lock lk(lock_);
    return _audioSessionCategory;
}

int CDAudioManager::mode() const {
    Lock lk(lock_);
    return _mode;
}

int CDAudioManager::resignBehavior() const {
    Lock lk(lock_);
    return _resignBehavior;
}

bool CDAudioManager::isDeviceMuted() const {
    // An empty route is read as muted.
    return AVAudioSession::sharedInstance()->audioRoute().empty();
}

// --- Channels and background music ---

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    // Example: channel 2 or -1 gives null, and audioSourceLoad then loads nothing and returns
    // null.
    if (channel < 0 || channel >= int(audioSourceChannels_.size())) return nullptr;
    return audioSourceChannels_[size_t(channel)];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    backgroundMusic_->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    Lock lk(lock_);
    backgroundMusic_->load(filePath);
    // The file is loaded even when playing is refused; loop is passed on as -1 loops, otherwise 0.
    if (!willPlayBackgroundMusic() || _mute) return;
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    backgroundMusic_->play();
}

void CDAudioManager::stopBackgroundMusic() {
    backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    backgroundMusic_->pause();
}

void CDAudioManager::rewindBackgroundMusic() {
    backgroundMusic_->rewind();
}

void CDAudioManager::resumeBackgroundMusic() {
    Lock lk(lock_);
    if (!willPlayBackgroundMusic() || _mute) return;
    backgroundMusic_->resume();
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
    return backgroundMusic_->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(NSObject* listener, SEL_CallFunc selector) {
    Lock lk(lock_);
    backgroundMusicCompletionListener = listener;
    backgroundMusicCompletionSelector = selector;
}

// Listener and selector are copied under lock_ and called outside it, so the listener's work never
// holds the manager's lock.
void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {
    NSObject* listener;
    SEL_CallFunc selector;
    {
        Lock lk(lock_);
        listener = backgroundMusicCompletionListener;
        selector = backgroundMusicCompletionSelector;
    }
    if (listener && selector) (listener->*selector)();
}

// --- Mute and enable ---

void CDAudioManager::setMute(bool muteValue) {
    Lock lk(lock_);
    // An equal value returns early, so engine and channels hear only of a change; a null engine is
    // skipped.
    if (muteValue == _mute.load()) return;
    _mute = muteValue;
    if (CDSoundEngine* engine = soundEngine()) engine->setMute(muteValue);
    for (CDLongAudioSource* source : audioSourceChannels_) source->setMute(muteValue);
}

void CDAudioManager::setEnabled(bool enabledValue) {
    Lock lk(lock_);
    if (enabledValue == enabled_.load()) return;
    enabled_ = enabledValue;
    if (CDSoundEngine* engine = soundEngine()) engine->setEnabled(enabledValue);
    for (CDLongAudioSource* source : audioSourceChannels_) source->setEnabled(enabledValue);
}

// --- Application events ---

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    Lock lk(lock_);
    // Observers are added once, on the first call with autoHandle; a later call with it false
    // removes none, and the behaviour is stored on every call.
    if (!_isObservingAppEvents && autoHandle) {
        using Handler = void (CDAudioManager::*)(NSObject*);
        NSNotificationCenter* centre = NSNotificationCenter::defaultCenter();
        // The casts pick the one-argument overload, which the notification calls and which
        // forwards to the handler without arguments.
        centre->addObserver(this,
                            static_cast<SEL_CallFuncO>(static_cast<Handler>(&CDAudioManager::applicationWillResignActive)),
                            kWillResignActive, nullptr);
        centre->addObserver(this,
                            static_cast<SEL_CallFuncO>(static_cast<Handler>(&CDAudioManager::applicationDidBecomeActive)),
                            kDidBecomeActive, nullptr);
        centre->addObserver(this, callfuncO_selector(CDAudioManager::applicationWillTerminate), kWillTerminate,
                            nullptr);
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive() {
    Lock lk(lock_);
    _resigned = true;
    // Ambient while resigned; applicationDidBecomeActive restores the mode's category through
    // setMode.
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    switch (_resignBehavior) {
    case kCDResignStop:
        for (CDLongAudioSource* source : audioSourceChannels_) source->stop();
        break;
    case kCDResignPauseAndResume:
        for (CDLongAudioSource* source : audioSourceChannels_) {
            // A playing channel records that it was paused by the system and where; every channel
            // is then stopped, and the flag tells applicationDidBecomeActive which ones to resume.
            if (source->isPlaying()) {
                source->setSystemPaused(true);
                source->setSystemPauseLocation(source->audioSourcePlayer()->currentTime());
            } else {
                source->setSystemPaused(false);
            }
            source->stop();
        }
        break;
    default:
        break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    Lock lk(lock_);
    // Acts only after a resign it saw, so a become-active without one changes nothing.
    if (!_resigned) return;
    _resigned = false;
    setMode(_mode);
    // After setMode, music may be refused (mode 2 with other audio now playing); the paused
    // channels then stay stopped and keep their flag.
    if (_resignBehavior != kCDResignPauseAndResume || !willPlayBackgroundMusic()) return;
    for (CDLongAudioSource* source : audioSourceChannels_) {
        if (!source->systemPaused()) continue;
        source->resume();
        source->setSystemPaused(false);
    }
}

void CDAudioManager::applicationWillTerminate(NSObject* notification) {
    stopBackgroundMusic();
}

// --- Interruptions ---

void CDAudioManager::beginInterruption() {
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption() {
    audioSessionResumed();
}

void CDAudioManager::endInterruptionWithFlags(unsigned flags) {
    // Any other value, including combinations that contain this flag, leaves the interruption
    // standing.
    if (flags == AVAudioSessionInterruptionFlags_ShouldResume) audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted() {
    // The exchange makes a repeated begin a no-op, so the session is deactivated once per
    // interruption.
    if (_interrupted.exchange(true)) return;
    audioSessionSetActive(false);
    // The context is detached, not destroyed; alGetError clears any error the switch left.
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed() {
    // Only a pending interruption is resumed; the flag is cleared before the retries, so a second
    // end during them returns at once.
    if (!_interrupted.exchange(false)) return;
    // The hardware may still be held by whoever interrupted us.
    bool active = audioSessionSetActive(true);
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        sleepFor(kActivationRetryWait);
        active = audioSessionSetActive(true);
    }
    // The context is restored whether or not activation finally succeeded; with no engine the
    // current context stays null.
    if (!alcGetCurrentContext()) {
        CDSoundEngine* engine = soundEngine();
        alcMakeContextCurrent(engine ? engine->openALContext() : nullptr);
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler() {
    // Acts only while interrupted and with no current context; otherwise the notification changes
    // nothing.
    if (_interrupted.load() && !alcGetCurrentContext()) audioSessionResumed();
}
