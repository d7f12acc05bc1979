/*
 * Writes sound files with libsndfile into a temporary directory and checks what the readers
 * return: the OpenAL format, the byte size, the rate, the sample bytes, or null for a refused
 * file. The kFiles table drives the choice by extension between the plain PCM reader and the
 * converting one. A second fixture sets the bundle path to a temporary directory so that relative
 * names resolve there. It then loads files by path into buffer slots of a loopback sound engine.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CDOpenALSupport.h"
#include "CDSoundEngine.h"
#include "CDUtilities.h"
#include "SoundEngineTestSupport.h"
#include "foundation/AppPaths.h"

using namespace sndtest;

namespace {
// Every accepted file must come back with this rate as freq, so neither reader resamples.
constexpr int kFileRate = 22050;
// The size checks scale by this count; for example, a stereo 16-bit file gives 1000 × 4 = 4000
// bytes.
constexpr int kFrames = 1000;

// Owns a reader's buffer and releases it with std::free at the end of the case; the bool
// conversion tells an accepted file from a refused one.
struct Decoded {
    std::unique_ptr<void, decltype(&std::free)> data{nullptr, &std::free};
    // Starts at -1 rather than 0, so a size the reader never wrote cannot pass for an empty
    // result.
    ALsizei size = -1;
    ALenum format = 0;
    ALsizei freq = 0;
    explicit operator bool() const { return data != nullptr; }
};

using Reader = void* (*)(const std::string&, ALsizei*, ALenum*, ALsizei*);

// Defaults to cdReadSoundFile, which chooses a reader by extension; tests pass cdReadPcmFile or
// cdReadConvertedFile to call one of them directly.
Decoded decode(const std::string& path, Reader reader = cdReadSoundFile) {
    Decoded d;
    d.data.reset(reader(path, &d.size, &d.format, &d.freq));
    return d;
}

// One row per file. alFormat and bytesPerFrame are checked only when accepted is true; for
// example, stereo 16-bit is 2 channels × 2 bytes = 4.
struct FileCase {
    const char* name;
    int sfFormat;
    int channels;
    bool accepted;
    ALenum alFormat;
    int bytesPerFrame;
};

// The plain reader takes ".wav" and extension-less files: little-endian linear
// PCM of 8 or 16 bits in one or two channels. Every other extension is
// converted to 16-bit PCM at the file's own rate.
const FileCase kFiles[] = {
    {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, AL_FORMAT_MONO8, 1},
    {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, true, AL_FORMAT_STEREO8, 2},
    {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
    {"mono16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
    {"Loud.Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
    {"bigendian", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, false, 0, 0},
    {"rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, false, 0, 0},
    {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, false, 0, 0},
    {"S24.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, false, 0, 0},
    {"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, false, 0, 0},
    {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, false, 0, 0},
    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, 0, 0},
    {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, true, AL_FORMAT_MONO16, 2},
    {"be.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
    {"x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
    {"x.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, true, AL_FORMAT_STEREO16, 4},
    {"three.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 3, false, 0, 0},
    {"three.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3, false, 0, 0},
};

class AudioFileReaderTest : public ::testing::Test {
protected:
    // A failed write is reported but the path is still returned, so the case then fails where the
    // file is decoded.
    std::string write(const char* name, int format, int channels, int frames = kFrames) {
        std::string path = dir.at(name);
        EXPECT_TRUE(writeSoundFile(path, format, channels, kFileRate, frames)) << name;
        return path;
    }
    TempDir dir;
};
}  // namespace

TEST_F(AudioFileReaderTest, AcceptsAndConvertsByExtension) {
    for (const FileCase& c : kFiles) {
        Decoded d = decode(write(c.name, c.sfFormat, c.channels));
        // An acceptance mismatch ends the test, because the format and size checks mean nothing
        // after it.
        ASSERT_EQ(static_cast<bool>(d), c.accepted) << c.name;
        if (!c.accepted) continue;
        EXPECT_EQ(d.format, c.alFormat) << c.name;
        // For example, s24.aiff comes back as mono 16-bit, so 1000 × 2 = 2000 bytes, although the
        // file stores 3 bytes per sample.
        EXPECT_EQ(d.size, kFrames * c.bytesPerFrame) << c.name;
        EXPECT_EQ(d.freq, kFileRate) << c.name;
    }
}

TEST_F(AudioFileReaderTest, PlainReaderKeepsTheSamples) {
    std::vector<short> tone = sine(kFrames);
    Decoded d16 = decode(write("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1));
    ASSERT_TRUE(d16);
    // A byte-for-byte match shows that 16-bit little-endian PCM passes through unchanged.
    EXPECT_EQ(std::memcmp(d16.data.get(), tone.data(), kFrames * 2), 0);

    // 8-bit data comes out unsigned, centred on 128, as OpenAL wants it, also
    // from a file that stores it signed.
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_CAF | SF_FORMAT_PCM_S8 | SF_ENDIAN_LITTLE}) {
        Decoded d8 = decode(write("eight", format, 1));
        ASSERT_TRUE(d8) << format;
        EXPECT_EQ(d8.format, AL_FORMAT_MONO8);
        auto* bytes = static_cast<const unsigned char*>(d8.data.get());
        // Each byte is the top byte of the 16-bit sample plus 128; a sample of -256 gives (-256 >>
        // 8) + 128 = 127.
        for (int i = 0; i < kFrames; ++i) ASSERT_EQ(bytes[i], (tone[i] >> 8) + 128) << i;
    }
}

TEST_F(AudioFileReaderTest, ConvertingReaderGivesSixteenBitSamples) {
    std::vector<short> tone = sine(kFrames);
    Decoded d = decode(write("deep.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1));
    ASSERT_TRUE(d);
    // After conversion to 16 bits, the 24-bit source matches the 16-bit sine exactly.
    EXPECT_EQ(std::memcmp(d.data.get(), tone.data(), kFrames * 2), 0);
    // Either reader can be called directly; the plain one refuses what it cannot pass through.
    std::string ogg = write("y.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1);
    // Vorbis is not linear PCM, so the plain reader returns null even though the converting one
    // decodes the same file.
    EXPECT_FALSE(decode(ogg, cdReadPcmFile));
    EXPECT_TRUE(decode(ogg, cdReadConvertedFile));
    // The converting reader also takes a 24-bit WAV, which kFiles shows the extension-based choice
    // refusing.
    EXPECT_TRUE(decode(write("c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2), cdReadConvertedFile));
}

TEST_F(AudioFileReaderTest, SizeComesFromTheDataNotTheHeader) {
    // A header that claims far more data than the file holds.
    std::string lying = write("lying.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    {
        // The file is opened for both reading and writing, so the size field can be overwritten in
        // place without truncating the file.
        std::fstream f(lying, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        // In a WAV file, the four bytes after the data chunk's tag hold that chunk's length.
        size_t at = bytes.find("data");
        ASSERT_NE(at, std::string::npos);
        uint32_t claimed = 0x7FFFFFF0u;
        f.seekp(static_cast<std::streamoff>(at + 4));
        f.write(reinterpret_cast<const char*>(&claimed), 4);
    }
    Decoded d = decode(lying);
    ASSERT_TRUE(d);
    // The size counts the bytes actually present (1000 mono 16-bit frames, so 2000 bytes), not the
    // value the header claims.
    EXPECT_EQ(d.size, kFrames * 2);

    // A file cut short in its data.
    std::string cut = write("cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    // Cutting 1000 bytes from the end of mono 16-bit data removes 500 frames, which leaves (1000 −
    // 500) × 2 = 1000 bytes.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 1000);
    Decoded c = decode(cut);
    ASSERT_TRUE(c);
    EXPECT_EQ(c.size, (kFrames - 500) * 2);
}

TEST_F(AudioFileReaderTest, UnreadableFilesGiveNothing) {
    {
        // Each temporary stream is closed at the end of its statement, so the files are complete
        // before they are decoded.
        std::ofstream(dir.at("junk.wav")) << "this is not a sound file at all";
        std::ofstream(dir.at("junk.mp3")) << "nor is this";
        std::ofstream(dir.at("empty"));
    }
    // A valid header with zero frames also gives no buffer, just like junk, empty and missing
    // files.
    write("silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0);
    for (const char* name : {"junk.wav", "junk.mp3", "empty", "silent.wav", "missing.wav", "missing.ogg"}) {
        Decoded d = decode(dir.at(name));
        EXPECT_FALSE(d) << name;
    }
    // A directory path is refused as well.
    EXPECT_FALSE(decode(dir.str()));
}

// ---- Paths and loading through the engine ----

namespace {
class AudioFileReaderBundleTest : public LoopbackEngineTest {
protected:
    void SetUp() override {
        LoopbackEngineTest::SetUp();
        std::filesystem::create_directories(bundle.at("sounds"));
        // 22050 frames at 22050 Hz make exactly one second, which the duration check relies on.
        ASSERT_TRUE(writeSoundFile(bundle.at("sounds/ding.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050));
        ASSERT_TRUE(writeSoundFile(bundle.at("top.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 4410));
        // The plain reader refuses a 24-bit WAV, so loading this file must fail.
        ASSERT_TRUE(writeSoundFile(bundle.at("deep.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 22050, 100));
        ns::setBundlePath(bundle.str());
    }
    void TearDown() override {
        // The bundle path is reset so that later tests do not resolve names against a deleted
        // directory.
        ns::setBundlePath("");
        LoopbackEngineTest::TearDown();
    }
    TempDir bundle;
};
}  // namespace

TEST_F(AudioFileReaderBundleTest, RelativePathsAreLookedUpInTheBundle) {
    struct Case {
        std::string given;
        std::string expected;
    };
    // A relative name resolves into the bundle only when the file exists there. Absolute names,
    // missing files, a name at the wrong place (ding.wav lives under sounds/) and the empty string
    // all come back unchanged.
    const Case cases[] = {
        {"sounds/ding.wav", bundle.at("sounds/ding.wav")},
        {"top.ogg", bundle.at("top.ogg")},
        {"/elsewhere/a.wav", "/elsewhere/a.wav"},
        {"sounds/missing.wav", "sounds/missing.wav"},
        {"ding.wav", "ding.wav"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CDUtilities::fullPathFromRelativePath(c.given), c.expected) << c.given;
}

TEST_F(AudioFileReaderBundleTest, EngineLoadsFilesByPath) {
    EXPECT_TRUE(engine->loadBuffer(0, "sounds/ding.wav"));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 1.0f);
    EXPECT_TRUE(engine->loadBuffer(1, "top.ogg"));
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 44100);
    EXPECT_EQ(engine->_bufferRecord(1).alFormat, AL_FORMAT_STEREO16);
    // A full path into the bundle loads as well as the relative one.
    EXPECT_TRUE(engine->loadBuffer(2, bundle.at("sounds/ding.wav")));

    for (const char* bad : {"deep.wav", "sounds/missing.wav"}) {
        EXPECT_FALSE(engine->loadBuffer(3, bad)) << bad;
        // A failed load leaves the slot marked CD_BS_FAILED, and playing that slot is refused.
        EXPECT_EQ(engine->_bufferRecord(3).state, CD_BS_FAILED) << bad;
        EXPECT_EQ(engine->playSound(3, 0, 1, 0, 1, false), CDSoundRefused);
    }
    EXPECT_FALSE(engine->loadBuffer(4, ""));
    // The loaded slot plays with a result below CDSoundRefused, unlike the failed one.
    EXPECT_LT(engine->playSound(1, 0, 1, 0, 1, false), CDSoundRefused);
}
