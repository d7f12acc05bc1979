/*
 * Streams sound files through OpenAL. Each player decodes its file with libsndfile into four
 * 16-bit buffers of 8192 frames, queued on its own source. One shared MusicOutput owns the device,
 * a separate context that is made current per thread, the registry of live players, and a
 * background thread. Every 10 ms that thread unqueues played buffers, refills them and reports
 * endings. A single mutex guards all player state and every OpenAL call. Delegate callbacks are
 * posted to the main run loop and checked again against the registry, so a player freed in the
 * meantime is skipped. The thread starts on play and exits once nothing is playing.
 */
#include "AVAudioPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "AVAudioSession.h"
#include "CDAudioDevice.h"
#include "foundation/Format.h"
#include "foundation/NSRunLoop.h"

namespace {
// For a 44.1 kHz file, the four buffers hold about 0.74 s of sound (32768 / 44100). The 10 ms
// service period must refill well within that.
constexpr int kBufferCount = 4;
constexpr int kChunkFrames = 8192;
constexpr auto kServicePeriod = std::chrono::milliseconds(10);
// This is only the rate asked of the device; each buffer is uploaded at its file's own rate.
constexpr int kOutputRate = 44100;
}  // namespace

// The device, context and streaming thread shared by all players, and the
// lock that guards every player's state.
struct MusicOutput {
    static MusicOutput& instance() {
        // Never destroyed: the thread is stopped at exit instead.
        static MusicOutput* output = new MusicOutput();
        return *output;
    }

    // Guards the registry, the thread flags, and every player's fields and OpenAL calls.
    std::mutex m;
    CDAudioDevice device;
    ALCcontext* context = nullptr;
    bool opened = false;
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    PFNALCGETTHREADCONTEXTPROC getThreadContext = nullptr;

    // Live players by address, with the serial that tells a new player at a
    // reused address from the old one.
    std::map<AVAudioPlayer*, uint64_t> live;
    uint64_t nextSerial = 1;

    std::thread thread;
    bool running = false;
    bool shutdown = false;
    std::condition_variable wake;

    // Under m. Opens the device on first use; false when there is no output.
    bool open() {
        // A failed open is never retried; later calls just report whether a context exists.
        if (opened) return context != nullptr;
        opened = true;
        setThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        getThreadContext = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        // Both functions come from the ALC_EXT_thread_local_context extension. Without them no
        // context is made, and every player fails to initialise.
        if (!setThreadContext || !getThreadContext) return false;
        device = cdOpenDefaultDevice(kOutputRate);
        if (!device.device) return false;
        context = alcCreateContext(device.device, device.contextAttributes.empty() ? nullptr : device.contextAttributes.data());
        if (!context) {
            cdCloseDevice(device);
            return false;
        }
        if (device.setRendering) device.setRendering(device.device, true);
        // Registered only once, because opened is already set by the time this line runs.
        std::atexit([] { MusicOutput::instance().shutDown(); });
        return true;
    }

    // Under m: makes sure the streaming thread runs.
    void ensureThread() {
        if (running || shutdown) return;
        if (thread.joinable()) thread.join();  // it left the lock for good before it ended
        // running is set under the lock before the thread starts, so a second play cannot start
        // another thread.
        running = true;
        thread = std::thread([this] { run(); });
    }

    // At exit, before the OpenAL library goes: nothing may mix any more.
    void shutDown() {
        std::unique_lock<std::mutex> lk(m);
        shutdown = true;
        wake.notify_all();
        // The lock is released before joining because run holds m except while it waits; joining
        // while holding it would deadlock.
        lk.unlock();
        if (thread.joinable()) thread.join();
        lk.lock();
        // context is null when open never succeeded, so there is nothing to tear down.
        if (!context) return;
        if (device.setRendering) device.setRendering(device.device, false);
        if (getThreadContext() == context) setThreadContext(nullptr);
        alcDestroyContext(context);
        context = nullptr;
        cdCloseDevice(device);
    }

    void run();

    using Check = std::function<bool(AVAudioPlayer*)>;
    using Call = std::function<void(AVAudioPlayer*, AVAudioPlayerDelegate*)>;
    // Runs `call` on the main run loop, and only if the player still lives
    // then and `check` (under the lock) agrees; `call` gets the delegate as
    // it is at that moment, never null.
    static void deliver(AVAudioPlayer* player, uint64_t serial, Check check, Call call) {
        // The serial guards against reused addresses. If player A at address P with serial 5 is
        // freed and player B gets P with serial 9, a call queued for A finds 9 ≠ 5 and is dropped.
        // The call runs outside the lock, so the delegate may call back into the player.
        ns::performBlockOnMainThread(
            [player, serial, check = std::move(check), call = std::move(call)] {
                AVAudioPlayerDelegate* delegate = nullptr;
                {
                    MusicOutput& out = instance();
                    std::lock_guard<std::mutex> lk(out.m);
                    auto it = out.live.find(player);
                    if (it == out.live.end() || it->second != serial) return;
                    if (check && !check(player)) return;
                    delegate = player->delegate_;
                }
                if (delegate) call(player, delegate);
            },
            false);
    }
};

namespace {
// Makes the music context this thread's context for a scope, leaving the
// process-wide current context (the sound engine's) alone.
class ContextScope {
public:
    // alGetError clears any error already pending on the context, so later checks see only errors
    // from their own calls. With no context the scope does nothing.
    explicit ContextScope(MusicOutput& out) : out_(out) {
        if (!out_.context) return;
        previous_ = out_.getThreadContext();
        out_.setThreadContext(out_.context);
        alGetError();
    }
    ~ContextScope() {
        if (out_.context) out_.setThreadContext(previous_);
    }

private:
    MusicOutput& out_;
    ALCcontext* previous_ = nullptr;
};

}  // namespace

void MusicOutput::run() {
    // The lock is held for the whole pass and released only inside wait_for.
    std::unique_lock<std::mutex> lk(m);
    while (!shutdown) {
        bool anyPlaying = false;
        {
            ContextScope scope(*this);
            for (auto& [player, serial] : live) {
                // Paused and stopped players keep their queues untouched.
                if (player->state_ != AVAudioPlayer::State::Playing) continue;
                switch (player->service()) {
                case AVAudioPlayer::Service::Playing:
                    anyPlaying = true;
                    break;
                case AVAudioPlayer::Service::DecodeFailed:
                    // On a decode failure the error report and then an unsuccessful finish are
                    // queued, in that order, on the main loop.
                    deliver(player, serial, nullptr, [](AVAudioPlayer* p, AVAudioPlayerDelegate* d) {
                        d->audioPlayerDecodeErrorDidOccur(p, "the file could not be decoded to its end");
                    });
                    deliver(player, serial, nullptr, [](AVAudioPlayer* p, AVAudioPlayerDelegate* d) {
                        d->audioPlayerDidFinishPlaying(p, false);
                    });
                    break;
                case AVAudioPlayer::Service::Finished:
                    deliver(player, serial, nullptr, [](AVAudioPlayer* p, AVAudioPlayerDelegate* d) {
                        d->audioPlayerDidFinishPlaying(p, true);
                    });
                    break;
                }
            }
        }
        // The thread ends when no player is playing. running becomes false so the next play starts
        // a fresh thread, which first joins this one.
        if (!anyPlaying) break;
        // Wakes after 10 ms, or at once when shutDown notifies.
        wake.wait_for(lk, kServicePeriod);
    }
    running = false;
}

AVAudioPlayer* AVAudioPlayer::playerWithContentsOfFile(const std::string& path, std::string* error) {
    auto* player = new AVAudioPlayer();
    if (!player->initWithContentsOfFile(path, error)) {
        player->release();
        return nullptr;
    }
    return ns_autorelease(player);
}

bool AVAudioPlayer::initWithContentsOfFile(const std::string& path, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // A second init on the same player is refused.
    if (file_) return fail("the player already has a file");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return fail(ns::format("cannot open %s: %s", path.c_str(), sf_strerror(nullptr)));
    // Only mono and stereo are accepted because only AL_FORMAT_MONO16 and AL_FORMAT_STEREO16 are
    // used below.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return fail(ns::format("cannot play %s: only mono and stereo sound is supported", path.c_str()));
    }
    // Floating-point files are read as full-range 16-bit samples.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    // The first player to initialise opens the device.
    if (!out.open()) {
        sf_close(file);
        return fail("no audio output device");
    }
    ContextScope scope(out);
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        sf_close(file);
        return fail("no free OpenAL source");
    }
    ALuint buffers[kBufferCount] = {};
    alGenBuffers(kBufferCount, buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        sf_close(file);
        return fail("no free OpenAL buffers");
    }
    // Music is not placed in space.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    alSourcef(source, AL_GAIN, volume_);
    // Discards errors from these settings so they cannot fail a later check.
    alGetError();

    path_ = path;
    file_ = reinterpret_cast<sf_private_tag*>(file);
    frames_ = info.frames;
    sampleRate_ = info.samplerate;
    channels_ = info.channels;
    alFormat_ = channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    source_ = source;
    for (int i = 0; i < kBufferCount; ++i) {
        buffers_[i] = buffers[i];
        free_.push_back(buffers[i]);
    }
    // From here the player is in the registry, but the thread services it only while it is
    // Playing.
    serial_ = out.nextSerial++;
    out.live[this] = serial_;
    return true;
}

AVAudioPlayer::~AVAudioPlayer() {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    // The player leaves the registry first, so the thread and any pending deliveries skip it from
    // now on.
    out.live.erase(this);
    // After shutDown the context is gone, so no OpenAL call is made.
    if (source_ && out.context) {
        ContextScope scope(out);
        alSourceStop(source_);
        // Detaching every buffer from the source unqueues them, which lets them be deleted.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBufferCount, buffers_);
        alGetError();
    }
    if (file_) sf_close(reinterpret_cast<SNDFILE*>(file_));
}

// Reads up to 8192 frames, wrapping to the start while loops remain. start is the file frame of
// the buffer's first frame, or -1 if nothing was read. Example: with 10000 frames, readPos_ 9000
// and a loop left, it reads 1000 frames, seeks to 0 and reads 7192 more, giving start 9000.
bool AVAudioPlayer::fillBuffer(unsigned buffer, int64_t& start) {
    thread_local std::vector<int16_t> samples;
    samples.resize(size_t(kChunkFrames) * channels_);
    SNDFILE* file = reinterpret_cast<SNDFILE*>(file_);
    int64_t got = 0;
    start = -1;
    while (got < kChunkFrames && !decodeFailed_) {
        if (readPos_ >= frames_) {
            // A negative count loops forever. A count of n allows n extra passes, so 2 plays the
            // file three times.
            bool loops = numberOfLoops_ < 0 || loopsDone_ < numberOfLoops_;
            // The frames_ == 0 check stops an empty file from seeking to its start over and over.
            if (!loops || frames_ == 0) break;
            if (sf_seek(file, 0, SEEK_SET) < 0) {
                decodeFailed_ = true;
                break;
            }
            readPos_ = 0;
            ++loopsDone_;
        }
        if (start < 0) start = readPos_;
        sf_count_t want = std::min<int64_t>(kChunkFrames - got, frames_ - readPos_);
        sf_count_t n = sf_readf_short(file, samples.data() + got * channels_, want);
        if (n <= 0) {
            // The file ends before its header said it would: play what came.
            decodeFailed_ = true;
            break;
        }
        got += n;
        readPos_ += n;
    }
    // When nothing is read the buffer is not queued, and fillQueue leaves it in free_.
    if (got == 0) return false;
    alBufferData(buffer, alFormat_, samples.data(), ALsizei(got * channels_ * sizeof(int16_t)), sampleRate_);
    alSourceQueueBuffers(source_, 1, &buffer);
    return alGetError() == AL_NO_ERROR;
}

// Stops at the first buffer that cannot be filled; that buffer stays at the front of free_.
void AVAudioPlayer::fillQueue() {
    while (!free_.empty()) {
        int64_t start = 0;
        unsigned buffer = free_.front();
        if (!fillBuffer(buffer, start)) break;
        free_.pop_front();
        queued_.push_back({start, buffer});
    }
}

void AVAudioPlayer::clearQueue() {
    // Stopping, detaching every buffer and rewinding leaves an empty source in its initial state,
    // and all four buffers go back to free_.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alSourceRewind(source_);
    alGetError();
    free_.clear();
    for (unsigned b : buffers_) free_.push_back(b);
    queued_.clear();
}

void AVAudioPlayer::seekTo(int64_t frame) {
    clearQueue();
    frame = std::clamp<int64_t>(frame, 0, frames_);
    // A successful seek also clears an earlier decode failure. The queue is not refilled here;
    // callers do that.
    decodeFailed_ = sf_seek(reinterpret_cast<SNDFILE*>(file_), frame, SEEK_SET) < 0 && frames_ > 0;
    readPos_ = frame;
}

int64_t AVAudioPlayer::positionFrames() const {
    if (frames_ <= 0) return 0;
    // With nothing queued or the source stopped, the read position is the playing position.
    if (queued_.empty()) return std::min(readPos_, frames_);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) return std::min(readPos_, frames_);
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    // The sample offset counts from the first queued buffer. The modulo handles buffers that
    // wrapped past the end: with 10000 frames, start 9000 and offset 1500, the result is 500.
    return (queued_.front().start + offset) % frames_;
}

AVAudioPlayer::Service AVAudioPlayer::service() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // Each played buffer is moved from queued_ to free_ and then refilled.
    while (processed-- > 0 && !queued_.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        queued_.pop_front();
        free_.push_back(buffer);
    }
    fillQueue();
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return Service::Playing;
    // The source ran dry before the refill, so it is restarted.
    if (!queued_.empty()) {
        // Ran dry before the refill: carry on.
        alSourcePlay(source_);
        return Service::Playing;
    }
    bool failed = decodeFailed_;
    state_ = State::Stopped;
    // At a natural end the player stops, its loop count restarts and it goes back to frame 0.
    loopsDone_ = 0;
    seekTo(0);
    return failed ? Service::DecodeFailed : Service::Finished;
}

// Fills the queue ahead of play without starting the thread.
bool AVAudioPlayer::prepareToPlay() {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    if (!source_) return false;
    ContextScope scope(out);
    if (queued_.empty()) fillQueue();
    return true;
}

bool AVAudioPlayer::play() {
    // Refused while the audio session is interrupted.
    if (AVAudioSession::sharedInstance()->isInterrupted()) return false;
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    if (!source_) return false;
    if (state_ == State::Playing) return true;
    ContextScope scope(out);
    // A paused player keeps its queue and resumes from where it paused.
    if (queued_.empty()) fillQueue();
    alSourcePlay(source_);
    alGetError();
    state_ = State::Playing;
    out.ensureThread();
    return true;
}

void AVAudioPlayer::pause() {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    if (!source_ || state_ != State::Playing) return;
    ContextScope scope(out);
    alSourcePause(source_);
    alGetError();
    state_ = State::Paused;
}

// Unlike a natural end, stop keeps the position. Seeking to the current frame empties the queue,
// so the next play refills from there.
void AVAudioPlayer::stop() {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    if (!source_) return;
    ContextScope scope(out);
    seekTo(positionFrames());
    state_ = State::Stopped;
}

bool AVAudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lk(MusicOutput::instance().m);
    return state_ == State::Playing;
}

double AVAudioPlayer::currentTime() const {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    if (!source_) return 0;
    ContextScope scope(out);
    return double(positionFrames()) / sampleRate_;
}

void AVAudioPlayer::setCurrentTime(double seconds) {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    if (!source_) return;
    ContextScope scope(out);
    // Example: 2.5 s at 44100 Hz gives frame 110250, clamped to the file's length.
    double frame = seconds * sampleRate_;
    if (!(frame > 0)) frame = 0;  // also NaN
    seekTo(int64_t(std::min<double>(frame, double(frames_))));
    // A stopped player only moves its position. A paused one is refilled but stays silent. A
    // playing one restarts, because clearQueue stopped its source.
    if (state_ == State::Stopped) return;
    fillQueue();
    if (state_ == State::Playing) alSourcePlay(source_);
    alGetError();
}

double AVAudioPlayer::duration() const {
    // Read without the lock, since frames_ and sampleRate_ are assigned only in init.
    return sampleRate_ > 0 ? double(frames_) / sampleRate_ : 0.0;
}

int AVAudioPlayer::numberOfLoops() const {
    std::lock_guard<std::mutex> lk(MusicOutput::instance().m);
    return numberOfLoops_;
}

void AVAudioPlayer::setNumberOfLoops(int loops) {
    std::lock_guard<std::mutex> lk(MusicOutput::instance().m);
    // Any negative count becomes -1 (forever). The change takes effect the next time fillBuffer
    // reaches the end of the file; buffers already queued are unaffected.
    numberOfLoops_ = loops < 0 ? -1 : loops;
}

float AVAudioPlayer::volume() const {
    std::lock_guard<std::mutex> lk(MusicOutput::instance().m);
    return volume_;
}

void AVAudioPlayer::setVolume(float volume) {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    // Example: 1.5 becomes 1 and -0.2 becomes 0. The value is kept even without a source.
    volume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;  // NaN counts as silence
    if (!source_) return;
    ContextScope scope(out);
    alSourcef(source_, AL_GAIN, volume_);
    alGetError();
}

AVAudioPlayerDelegate* AVAudioPlayer::delegate() const {
    std::lock_guard<std::mutex> lk(MusicOutput::instance().m);
    return delegate_;
}

void AVAudioPlayer::setDelegate(AVAudioPlayerDelegate* delegate) {
    std::lock_guard<std::mutex> lk(MusicOutput::instance().m);
    // The delegate is not retained. Deliveries read it when they run, so clearing it drops
    // callbacks that are still pending.
    delegate_ = delegate;
}

std::string AVAudioPlayer::description() const {
    return ns::format("<%s = %p | file = %s>", className().c_str(), static_cast<const void*>(this), path_.c_str());
}

void AVAudioPlayer::sessionInterruptionBegan() {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    ContextScope scope(out);
    for (auto& [player, serial] : out.live) {
        // Only playing players are paused and marked. Nothing here resumes them later.
        if (player->state_ != State::Playing) continue;
        alSourcePause(player->source_);
        player->state_ = State::Paused;
        player->interruptedWhilePlaying_ = true;
        player->beginInterruptionPending_ = true;
        MusicOutput::deliver(
            player, serial,
            [](AVAudioPlayer* p) { return std::exchange(p->beginInterruptionPending_, false); },
            [](AVAudioPlayer* p, AVAudioPlayerDelegate* d) { d->audioPlayerBeginInterruption(p); });
    }
    alGetError();
}

void AVAudioPlayer::sessionInterruptionEnded() {
    MusicOutput& out = MusicOutput::instance();
    std::lock_guard<std::mutex> lk(out.m);
    for (auto& [player, serial] : out.live) {
        // Only players paused by an interruption get the end callback. If two ends arrive before
        // delivery, the first callback to run clears the flag and the second is dropped.
        if (!player->interruptedWhilePlaying_) continue;
        MusicOutput::deliver(
            player, serial,
            [](AVAudioPlayer* p) { return std::exchange(p->interruptedWhilePlaying_, false); },
            [](AVAudioPlayer* p, AVAudioPlayerDelegate* d) { d->audioPlayerEndInterruption(p); });
    }
}
