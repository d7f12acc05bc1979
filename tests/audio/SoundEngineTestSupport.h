#pragma once
// Shared by the sound-engine tests: an engine on a loopback device whose mix
// the test renders itself, sample data, and sound files written through
// libsndfile into a temporary folder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDAudioDevice.h"
#include "CDSoundEngine.h"
#include "TempDir.h"
#include "foundation/NSNotificationCenter.h"

namespace sndtest {

constexpr int kRate = 44100;

// Float output: no dithering, so silence renders as exact zeros.
inline CDDeviceFactory loopbackFactory(ALCdevice** opened = nullptr) {
    return [opened] {
        CDAudioDevice d = cdOpenLoopbackDevice(kRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT);
        if (opened) *opened = d.device;
        return d;
    };
}

// A loopback factory whose device reports when the engine closes it, which is
// the last thing an engine does when it goes (maybe on another thread).
class ClosingLoopback {
public:
    CDDeviceFactory factory() {
        auto state = state_;
        return [state] {
            CDAudioDevice d = cdOpenLoopbackDevice(kRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT);
            d.close = [state](ALCdevice* device) {
                alcCloseDevice(device);
                std::lock_guard<std::mutex> lock(state->m);
                ++state->closes;
                state->cv.notify_all();
            };
            return d;
        };
    }
    bool waitClosed() {
        std::unique_lock<std::mutex> lock(state_->m);
        return state_->cv.wait_for(lock, std::chrono::seconds(60), [&] { return state_->closes > 0; });
    }
    int closes() {
        std::lock_guard<std::mutex> lock(state_->m);
        return state_->closes;
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        int closes = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// 441 Hz, a whole number of periods per second.
inline std::vector<short> sine(int frames, int channels = 1, short amplitude = 8000) {
    std::vector<short> data(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<short>(amplitude * std::sin(2.0 * M_PI * 441.0 * i / kRate));
        for (int c = 0; c < channels; ++c) data[static_cast<size_t>(i) * channels + c] = v;
    }
    return data;
}

struct Levels {
    double left = 0;
    double right = 0;
    double total() const { return std::sqrt((left * left + right * right) / 2); }
};

class LoopbackEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();
        engine->init(loopbackFactory(&device));
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        if (engine) engine->release();
        engine = nullptr;
    }

    // Loads one second of a mono sine under the id.
    bool loadTone(int soundId, int frames = kRate, short amplitude = 8000) {
        std::vector<short> data = sine(frames, 1, amplitude);
        return engine->loadBufferFromData(soundId, data.data(), AL_FORMAT_MONO16,
                                          static_cast<ALsizei>(data.size() * sizeof(short)), kRate);
    }

    // Mixes `frames` frames; the levels are the RMS of the second half, past
    // any gain ramp at the start.
    Levels render(int frames = 4096) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(cdRenderLoopbackSamples(device, out.data(), frames));
        Levels l;
        int counted = 0;
        for (int i = frames / 2; i < frames; ++i, ++counted) {
            l.left += out[2 * i] * out[2 * i];
            l.right += out[2 * i + 1] * out[2 * i + 1];
        }
        l.left = std::sqrt(l.left / counted);
        l.right = std::sqrt(l.right / counted);
        return l;
    }

    ALint sourceState(ALuint source) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
    ALuint sourceBuffer(ALuint source) {
        ALint buffer = 0;
        alGetSourcei(source, AL_BUFFER, &buffer);
        return static_cast<ALuint>(buffer);
    }
    ALuint sourceName(int index) { return engine->_sourceRecord(index)->alSource; }

    CDSoundEngine* engine = nullptr;
    ALCdevice* device = nullptr;
};

// Writes `frames` frames of the sine through libsndfile; false when the format cannot be written.
inline bool writeSoundFile(const std::string& path, int format, int channels, int rate, int frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> data = sine(frames, channels);
    sf_count_t written = sf_writef_short(f, data.data(), frames);
    sf_close(f);
    return written == frames;
}

// Waits for one post of a notification on any thread.
class NotificationWaiter {
public:
    explicit NotificationWaiter(const std::string& name) {
        token_ = NSNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, [this](NSNotification*) {
            std::lock_guard<std::mutex> lock(m_);
            ++count_;
            cv_.notify_all();
        });
    }
    ~NotificationWaiter() { NSNotificationCenter::defaultCenter()->removeObserver(token_); }
    NotificationWaiter(const NotificationWaiter&) = delete;
    NotificationWaiter& operator=(const NotificationWaiter&) = delete;

    bool wait(int atLeast = 1) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= atLeast; });
    }
    int count() {
        std::lock_guard<std::mutex> lock(m_);
        return count_;
    }

private:
    NSObject* token_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    int count_ = 0;
};

}  // namespace sndtest
