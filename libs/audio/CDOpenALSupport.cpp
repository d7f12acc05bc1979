/*
 * Decodes sound files with libsndfile into malloc'd PCM buffers for OpenAL. cdReadSoundFile picks
 * a reader by extension. Both readers open the file through SndFile, check the channel count and
 * read every frame as native 16-bit samples via readShorts, whose size comes from dataSize.
 * cdReadPcmFile also checks the sample format and byte order, and packs 8-bit data down to one
 * unsigned byte each. cdSetMixerOutputRate looks its extension up once per process.
 */
#include "CDOpenALSupport.h"

#include <AL/alc.h>
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {
// Closes the file on every return path; file is null when the open failed.
struct SndFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    explicit SndFile(const std::string& path) { file = sf_open(path.c_str(), SFM_READ, &info); }
    ~SndFile() {
        if (file) sf_close(file);
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
};

// The byte count comes from the decoder's frame count, never from a header
// field, and must fit OpenAL's signed size.
bool dataSize(sf_count_t frames, int bytesPerFrame, size_t* out) {
    if (frames <= 0 || frames >= SF_COUNT_MAX) return false;
    // Example: stereo 16-bit gives 4 bytes a frame, so at most 536870911 frames, keeping the size
    // within INT_MAX.
    if (frames > static_cast<sf_count_t>(INT_MAX / bytesPerFrame)) return false;
    *out = static_cast<size_t>(frames) * static_cast<size_t>(bytesPerFrame);
    return true;
}

bool fileDataIsBigEndian(const SndFile& f) {
    int endian = f.info.format & SF_FORMAT_ENDMASK;
    if (endian == SF_ENDIAN_BIG) return true;
    if (endian == SF_ENDIAN_LITTLE) return false;
    // For the file's default order the answer depends on the host: on a little-endian host a
    // needed swap means big-endian data, and on a big-endian host no swap means big-endian data.
    bool needsSwap = sf_command(f.file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    return needsSwap != (std::endian::native == std::endian::big);
}

// Reads every frame as native 16-bit samples into a malloc'd buffer sized from
// the decoder's frame count; answers it (null on failure) and the frames read.
short* readShorts(const SndFile& f, sf_count_t* framesRead) {
    size_t bytes = 0;
    if (!dataSize(f.info.frames, 2 * f.info.channels, &bytes)) return nullptr;
    auto* samples = static_cast<short*>(std::calloc(bytes, 1));
    if (!samples) return nullptr;
    // Converts to shorts whatever the file's encoding; it may answer fewer frames than the header
    // count.
    sf_count_t got = sf_readf_short(f.file, samples, f.info.frames);
    if (got <= 0) {
        std::free(samples);
        return nullptr;
    }
    *framesRead = got;
    return samples;
}
}  // namespace

void* cdReadSoundFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Lowercased, so "Sound.WAV" reads as wav; a path with no extension also goes to the plain
    // reader.
    if (!ext.empty() && ext != "wav") return cdReadConvertedFile(path, outDataSize, outDataFormat, outSampleRate);
    return cdReadPcmFile(path, outDataSize, outDataFormat, outSampleRate);
}

void* cdReadPcmFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate) {
    SndFile f(path);
    if (!f.file) return nullptr;
    const int channels = f.info.channels;
    if (channels < 1 || channels > 2) return nullptr;
    int bits = 0;
    switch (f.info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: bits = 8; break;
        case SF_FORMAT_PCM_16: bits = 16; break;
        default: return nullptr;  // not linear PCM, or not 8/16 bits
    }
    if (fileDataIsBigEndian(f)) return nullptr;

    sf_count_t frames = 0;
    short* samples = readShorts(f, &frames);
    if (!samples) return nullptr;
    // Sized from the frames actually read, so the buffer may be larger than the bytes reported.
    const size_t count = static_cast<size_t>(frames) * channels;
    size_t bytes = count * 2;
    void* data = samples;
    if (bits == 8) {
        // 8-bit samples come back scaled by 256; OpenAL wants them unsigned.
        auto* bytes8 = reinterpret_cast<unsigned char*>(samples);
        // Packing in place works because byte i is written only after short i, which starts at
        // byte 2i, has been read. Example: -32768 gives -128 + 128 = 0, and 32512 gives 127 + 128
        // = 255.
        for (size_t i = 0; i < count; ++i) bytes8[i] = static_cast<unsigned char>((samples[i] >> 8) + 128);
        bytes = count;
    }
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = AL_FORMAT_MONO8 + (channels == 2 ? 2 : 0) + (bits == 16 ? 1 : 0);
    *outSampleRate = static_cast<ALsizei>(f.info.samplerate);
    return data;
}

void* cdReadConvertedFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    SndFile f(path);
    if (!f.file) return nullptr;
    const int channels = f.info.channels;
    if (channels < 1 || channels > 2) return nullptr;
    sf_count_t frames = 0;
    short* data = readShorts(f, &frames);
    if (!data) return nullptr;
    const size_t bytes = static_cast<size_t>(frames) * channels * 2;
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = static_cast<ALsizei>(f.info.samplerate);
    return data;
}

void cdSetMixerOutputRate(double sampleRate) {
    using MixerRateProc = ALvoid (*)(const ALdouble);
    static std::once_flag once;
    static MixerRateProc proc = nullptr;
    std::call_once(once, [] {
        proc = reinterpret_cast<MixerRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
        // Clears the error a failed lookup may leave, so it does not surface in a later
        // alcGetError.
        alcGetError(nullptr);
    });
    if (proc) proc(sampleRate);
}
