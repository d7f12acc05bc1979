#pragma once
// Our music player: one sound file, decoded as it plays and streamed through a
// few OpenAL buffers on a source of its own.
//
// All players share one OpenAL device and context of their own, separate from
// the sound engine's, and use it only as a thread context: whatever context
// the engine makes current (or none, during an interruption) does not touch
// the music. A streaming thread runs while any player plays; it refills the
// buffers, wraps loops and notices the end. When no output device opens, a
// loopback device is mixed in real time instead, so players behave the same.
//
// Delegate callbacks always arrive on the main run loop, and only while the
// player still exists: a pending callback does not keep the player alive, and
// the delegate is read when the callback runs. Players are created and
// released on the main thread (creation on a worker is fine too).
#include <cstdint>
#include <deque>
#include <string>

#include "foundation/NSObject.h"

struct sf_private_tag;
class AVAudioPlayer;

// All optional.
class AVAudioPlayerDelegate {
public:
    virtual ~AVAudioPlayerDelegate() = default;
    // The sound reached its end after its last loop (successfully), or
    // decoding broke off (not successfully, after audioPlayerDecodeErrorDidOccur).
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) {}
    virtual void audioPlayerDecodeErrorDidOccur(AVAudioPlayer* player, const std::string& error) {}
    // An audio-session interruption paused the player; after its end the
    // player stays paused until someone plays it again.
    virtual void audioPlayerBeginInterruption(AVAudioPlayer* player) {}
    virtual void audioPlayerEndInterruption(AVAudioPlayer* player) {}
};

class AVAudioPlayer : public NSObject {
public:
    // Autoreleased, or nullptr with the reason in *error.
    static AVAudioPlayer* playerWithContentsOfFile(const std::string& path, std::string* error = nullptr);

    AVAudioPlayer() = default;
    // Opens the file (any format libsndfile reads, mono or stereo). False with
    // the reason in *error when it cannot be opened or there is no output.
    bool initWithContentsOfFile(const std::string& path, std::string* error = nullptr);

    // Fills the buffers so that play starts at once.
    bool prepareToPlay();
    // Plays from currentTime. False while the audio session is interrupted.
    bool play();
    // Holds the position.
    void pause();
    // Stops and lets go of the buffers; the position stays where it was.
    void stop();
    bool isPlaying() const;

    // Seconds into the file; setting it while playing jumps there.
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;

    // -1 loops until stopped; n plays the sound n + 1 times.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);
    // 0..1; values outside are clamped.
    float volume() const;
    void setVolume(float volume);

    const std::string& url() const { return path_; }
    int numberOfChannels() const { return channels_; }

    // Not owned.
    AVAudioPlayerDelegate* delegate() const;
    void setDelegate(AVAudioPlayerDelegate* delegate);

    std::string description() const override;

    // Called by the audio session.
    static void sessionInterruptionBegan();
    static void sessionInterruptionEnded();

protected:
    ~AVAudioPlayer() override;

private:
    friend struct MusicOutput;
    enum class State { Stopped, Playing, Paused };
    enum class Service { Playing, Finished, DecodeFailed };
    struct Queued {
        int64_t start;   // file frame of the buffer's first sample
        unsigned buffer;
    };

    // All of these run under the output lock with the music context set.
    int64_t positionFrames() const;
    void fillQueue();
    bool fillBuffer(unsigned buffer, int64_t& start);
    void clearQueue();
    void seekTo(int64_t frame);
    // Streaming thread: refills and notices the end.
    Service service();

    std::string path_;
    uint64_t serial_ = 0;
    sf_private_tag* file_ = nullptr;
    int64_t frames_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
    int alFormat_ = 0;
    unsigned source_ = 0;
    unsigned buffers_[4] = {};
    std::deque<unsigned> free_;
    std::deque<Queued> queued_;
    int64_t readPos_ = 0;
    int loopsDone_ = 0;
    bool decodeFailed_ = false;
    State state_ = State::Stopped;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    bool interruptedWhilePlaying_ = false;
    bool beginInterruptionPending_ = false;
    AVAudioPlayerDelegate* delegate_ = nullptr;
};
