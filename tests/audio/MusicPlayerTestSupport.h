#pragma once
// Shared by the music, session, manager and facade tests: short sound files in
// a temporary folder, pumping the main run loop until something happened, and
// a clean audio session / manager per test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "AVAudioSession.h"
#include "CDAudioManager.h"
#include "RunLoopPump.h"
#include "SimpleAudioEngine.h"
#include "SoundEngineTestSupport.h"
#include "foundation/NSRunLoop.h"

namespace musictest {

// Sound files of a few lengths, written once per test.
class SoundFiles {
public:
    // 0.1 s mono WAV at 22,050 Hz.
    std::string shortWav() { return make("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 2205); }
    // 0.2 s stereo WAV at 44,100 Hz.
    std::string shortStereo() { return make("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 8820); }
    // 30 s mono WAV at 8,000 Hz: long enough never to end during a test.
    std::string longWav() { return make("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 240000); }
    // 2 s Ogg Vorbis, stereo.
    std::string oggMusic() { return make("music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 88200); }
    // 1 s FLAC, mono.
    std::string flacMusic() { return make("music.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 44100); }
    // Three channels: not something the music player takes.
    std::string threeChannels() { return make("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 22050, 2205); }
    std::string garbage() {
        std::string p = dir_.at("garbage.wav");
        FILE* f = fopen(p.c_str(), "wb");
        fputs("this is not a sound file at all", f);
        fclose(f);
        return p;
    }
    std::string missing() const { return dir_.at("missing.wav"); }
    std::string file(const std::string& name) const { return dir_.at(name); }

    std::string make(const std::string& name, int format, int channels, int rate, int frames) {
        std::string p = dir_.at(name);
        EXPECT_TRUE(sndtest::writeSoundFile(p, format, channels, rate, frames)) << name;
        return p;
    }

private:
    TempDir dir_{"zc-audio"};
};

// A clean session and no shared manager or facade before and after each test;
// the end of an interruption records its waits instead of sleeping.
class AudioStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setMainThread();
        cleanUp();
        CDAudioManager::setSleepFunction([this](double s) { sleeps.push_back(s); });
    }
    void TearDown() override {
        cleanUp();
        CDAudioManager::setSleepFunction(nullptr);
        NSRunLoop::mainRunLoop()->cancelAll();
    }
    void cleanUp() {
        SimpleAudioEngine::end();
        CDAudioManager::resetSharedState();
        AVAudioSession::sharedInstance()->reset();
        alcMakeContextCurrent(nullptr);
    }

    AVAudioSession* session() { return AVAudioSession::sharedInstance(); }

    std::vector<double> sleeps;
    SoundFiles files;
};

}  // namespace musictest
