#pragma once
// Opening the OpenAL device a sound engine plays on.
//
// The engine asks a device factory for its device, so tests can hand it a
// loopback device and read back what was mixed. Whatever a factory opens the
// engine owns: it closes the device through `close` when it is done with it,
// also when no context can be made on it.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CDAudioDevice {
    ALCdevice* device = nullptr;
    // Attributes for alcCreateContext, zero-terminated; empty for none.
    // Loopback devices need their frequency, channels and sample type here.
    std::vector<ALCint> contextAttributes;
    // Closes the device; empty means alcCloseDevice.
    std::function<void(ALCdevice*)> close;
    // For a device that renders itself: called with true once the engine's
    // context exists on it and with false before that context is destroyed.
    std::function<void(ALCdevice*, bool)> setRendering;
};

using CDDeviceFactory = std::function<CDAudioDevice()>;

// The system's default device. Without a sound card that fails (OpenAL Soft
// picks its backend once per process, so ALSOFT_DRIVERS=null only helps when
// set before the first OpenAL call); the answer is then cdOpenSilentDevice.
// Says once (a log line) that the game plays silently.
CDAudioDevice cdOpenDefaultDevice(int frequency);

// Whether anything here could play sound through one of OpenAL's backends: a
// sound card, a PulseAudio, PipeWire, JACK or sndio server, or a configuration
// (OpenAL's own drivers, ALSA's devices) that may send sound somewhere else.
// `env` reads the environment; `root` is the file system's root ("/", or a
// folder laid out like one).
bool cdSoundOutputMayExist(const std::function<const char*(const char*)>& env, const std::string& root = "/");

// Without any sound output, every backend OpenAL tries at its first call
// loads its libraries and fails, while the launch loads the GL driver (the
// two take turns at the loader's lock): OpenAL is then told to try none, and
// the game plays through its silent device at once. Leaves a chosen
// ALSOFT_DRIVERS alone. Call while the process has one thread.
void cdSkipAbsentSoundBackends();

// Keeps OpenAL's and ALSA's own messages (a missing sound card, ...) off the
// terminal unless ALSOFT_LOGLEVEL asks for them. Call before any OpenAL call,
// while the process has one thread.
void cdQuietAudioLibraries();

// A loopback device that a thread of its own renders into nothing at the pace
// of `frequency` while a context exists on it, so sounds still play and finish.
CDAudioDevice cdOpenSilentDevice(int frequency);

// A loopback device (ALC_SOFT_loopback) whose output nothing reads until the
// caller renders it with cdRenderLoopbackSamples. Device null when the
// extension or the format is missing.
CDAudioDevice cdOpenLoopbackDevice(int frequency, ALCenum channels = ALC_STEREO_SOFT,
                                   ALCenum sampleType = ALC_SHORT_SOFT);

// Mixes `frames` frames of a loopback device into `buffer` (in the device's
// format). False when the device is not a loopback device.
bool cdRenderLoopbackSamples(ALCdevice* device, void* buffer, int frames);

// Closes through the device's own closer (or alcCloseDevice) and forgets it.
void cdCloseDevice(CDAudioDevice& device);

// Opening the default device and making a context on it take tens of
// milliseconds (backend probing, the mixer's set-up). A launch starts that on
// a thread of its own with cdPrepareDefaultOutput, and the first sound engine
// that would open the default device at the same frequency takes the result
// with cdTakePreparedOutput (waiting for it if need be) instead. Only one
// preparation at a time; the context is made with the device's attributes and
// is not current anywhere.
struct CDPreparedOutput {
    CDAudioDevice device;
    ALCcontext* context = nullptr;
};
void cdPrepareDefaultOutput(int frequency);
// True (and the output moved out) when a preparation for `frequency` was
// started and has not been taken; its device may have failed to open
// (device null), in which case the caller opens as usual.
bool cdTakePreparedOutput(int frequency, CDPreparedOutput* output);
// Closes a preparation nobody took (at the end of a run that never played).
void cdDiscardPreparedOutput();
