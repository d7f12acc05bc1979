/*
 * Opens OpenAL output devices for the sound code. When no device opens, it falls back to a
 * loopback device that is rendered into nothing at real-time pace, so mixing and timing behave as
 * they would with hardware. It also guesses from the environment and the filesystem whether any
 * output could exist and, if none could, sets ALSOFT_DRIVERS so that OpenAL tries no backend; it
 * can quiet OpenAL's and ALSA's logging as well. cdPrepareDefaultOutput opens a device and context
 * on a background thread; that output is later taken, matched by frequency, or discarded. A
 * CDAudioDevice carries its own close and setRendering functions, so cdCloseDevice stops a silent
 * renderer before the device closes.
 */
#include "CDAudioDevice.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/Log.h"

namespace {
// ALSA's error handler type; the messages are dropped.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct LoopbackProcs {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT formatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

const LoopbackProcs& loopbackProcs() {
    // Resolved once, lazily, under thread-safe static initialisation.
    static const LoopbackProcs procs = [] {
        LoopbackProcs p;
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            p.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            p.formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            p.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        }
        // If any of the three entry points is missing, all are cleared, so callers need test only
        // the one they use.
        if (!p.open || !p.formatSupported || !p.render) p = LoopbackProcs{};
        return p;
    }();
    return procs;
}

// Renders a loopback device into nothing at real-time pace until stopped.
class SilentOutput {
public:
    // thread_ is declared last, so the mutex, condition variable and stop_ exist before run
    // starts.
    SilentOutput(ALCdevice* device, int frequency) : device_(device), frequency_(frequency) {
        thread_ = std::thread([this] { run(); });
    }
    // stop_ is set under the lock and notified so that a pending wait_until wakes at once; the
    // join finishes before any member is destroyed.
    ~SilentOutput() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    void run() {
        constexpr int kChunk = 1024;
        // Stereo 16-bit, as cdOpenLoopbackDevice sets it up.
        std::unique_ptr<short[]> buffer(new short[kChunk * 2]);
        const auto start = std::chrono::steady_clock::now();
        long long rendered = 0;
        std::unique_lock<std::mutex> lock(m_);
        while (!stop_) {
            lock.unlock();
            loopbackProcs().render(device_, buffer.get(), kChunk);
            lock.lock();
            rendered += kChunk;
            // The deadline comes from the total frames rendered since start, so delays do not pile
            // up: at 44100 Hz, after 3 chunks (3072 frames) it is start + 69659 µs. A late render
            // makes wait_until return at once and catch up.
            auto due = start + std::chrono::microseconds(rendered * 1000000LL / frequency_);
            cv_.wait_until(lock, due, [this] { return stop_; });
        }
    }

    ALCdevice* device_;
    int frequency_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};
}  // namespace

CDAudioDevice cdOpenLoopbackDevice(int frequency, ALCenum channels, ALCenum sampleType) {
    const LoopbackProcs& procs = loopbackProcs();
    CDAudioDevice result;
    if (!procs.open || frequency <= 0) return result;
    ALCdevice* device = procs.open(nullptr);
    if (!device) return result;
    // An unsupported format closes the device again and returns an empty result.
    if (!procs.formatSupported(device, frequency, channels, sampleType)) {
        alcCloseDevice(device);
        return result;
    }
    result.device = device;
    // A zero-terminated list for alcCreateContext.
    result.contextAttributes = {ALC_FREQUENCY, frequency, ALC_FORMAT_CHANNELS_SOFT, channels,
                                ALC_FORMAT_TYPE_SOFT, sampleType, 0};
    return result;
}

bool cdRenderLoopbackSamples(ALCdevice* device, void* buffer, int frames) {
    const LoopbackProcs& procs = loopbackProcs();
    if (!procs.render || !device || frames < 0) return false;
    // Clears any pending error first, so the result reflects only this render.
    alcGetError(device);
    procs.render(device, buffer, frames);
    return alcGetError(device) == ALC_NO_ERROR;
}

namespace {
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// With the default empty prefix any entry matches, so this asks whether the folder is non-empty; a
// missing folder or an iteration error gives false.
bool folderHolds(const std::string& folder, const char* prefix = "") {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) return true;
    return false;
}

// An OpenAL configuration that names its drivers.
bool namesDrivers(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // A line counts when its first non-blank text begins with "drivers", as in "  drivers =
        // pulse".
        if (start != std::string::npos && line.compare(start, 7, "drivers") == 0) return true;
    }
    return false;
}

// A name no backend has: OpenAL then has no playback backend to try.
constexpr const char* kNoBackend = "none";
}  // namespace

// The environment is passed in and root prefixes every path, so a test can check a made-up tree;
// the first sign found returns true.
bool cdSoundOutputMayExist(const std::function<const char*(const char*)>& env, const std::string& root) {
    auto var = [&](const char* name) -> std::string {
        const char* v = env(name);
        return v ? v : "";
    };
    // The trailing slash is dropped so paths join cleanly: root "/" becomes "", and the paths stay
    // absolute.
    const std::string base = root.ends_with('/') ? root.substr(0, root.size() - 1) : root;
    const std::string home = var("HOME");
    // Servers and routes named in the environment.
    for (const char* name :
         {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "JACK_DEFAULT_SERVER", "AUDIODEVICE", "ALSA_CONFIG_PATH", "ALSOFT_CONF"})
        if (!var(name).empty()) return true;
    // Sound cards, and the sockets or files of running servers.
    if (folderHolds(base + "/dev/snd") || exists(base + "/dev/dsp") || folderHolds(base + "/dev/shm", "jack") ||
        exists(base + "/tmp/sndio"))
        return true;
    std::string runtime = var("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, the usual per-user runtime folder, built from the uid.
    if (runtime.empty()) runtime = "/run/user/" + std::to_string(::getuid());
    if (exists(base + runtime + "/pulse/native") || folderHolds(base + runtime, "pipewire-") ||
        exists(base + "/run/pulse/native") || exists(base + "/var/run/pulse/native"))  // a system-wide server
        return true;
    // ALSA's own configuration may route sound without a card (to a server, a file).
    if (exists(base + "/etc/asound.conf") || (!home.empty() && exists(base + home + "/.asoundrc"))) return true;
    // An OpenAL configuration that picks its drivers is followed as it stands.
    std::string configHome = var("XDG_CONFIG_HOME");
    // The XDG default for the configuration folder.
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    std::vector<std::string> configs = {"/etc/openal/alsoft.conf", "/etc/xdg/alsoft.conf"};
    if (!home.empty()) configs.push_back(home + "/.alsoftrc");
    if (!configHome.empty()) configs.push_back(configHome + "/alsoft.conf");
    for (const std::string& config : configs)
        if (namesDrivers(base + config)) return true;
    return false;
}

void cdSkipAbsentSoundBackends() {
    if (std::getenv("ALSOFT_DRIVERS")) return;  // chosen on purpose
    // Passes the process's real environment and root "/".
    if (!cdSoundOutputMayExist(::getenv)) setenv("ALSOFT_DRIVERS", kNoBackend, 0);
}

void cdQuietAudioLibraries() {
    if (std::getenv("ALSOFT_LOGLEVEL")) return;  // asked for on purpose
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // Without ALSA among OpenAL's drivers (sndio's library may play through it), nothing calls ALSA.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // An unset or empty ALSOFT_DRIVERS lets OpenAL try every backend, ALSA included, so the
    // handler is still installed.
    if (drivers && *drivers && !std::strstr(drivers, "alsa") && !std::strstr(drivers, "sndio")) return;
    // OpenAL loads ALSA itself; the same library loaded here takes the handler.
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // The handle is never closed, so the library and its handler stay in place.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL))  // kept loaded with its handler
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaMessage);
}

CDAudioDevice cdOpenDefaultDevice(int frequency) {
    CDAudioDevice result;
    result.device = alcOpenDevice(nullptr);
    if (result.device) return result;
    // The message is shown once per process, even with concurrent callers.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        NSLog("%s: no audio device found; the game plays silently", program_invocation_short_name);
    return cdOpenSilentDevice(frequency);
}

CDAudioDevice cdOpenSilentDevice(int frequency) {
    // A frequency of zero or less falls back to 44100.
    if (frequency <= 0) frequency = 44100;
    CDAudioDevice result = cdOpenLoopbackDevice(frequency);
    if (!result.device) return result;
    // One renderer slot, shared by both lambdas and by any copies of the returned device.
    auto output = std::make_shared<std::unique_ptr<SilentOutput>>();
    result.setRendering = [output, frequency](ALCdevice* device, bool rendering) {
        // Starting while rendering keeps the running renderer; stopping destroys it, which joins
        // its thread.
        if (rendering && !*output) {
            *output = std::make_unique<SilentOutput>(device, frequency);
        } else if (!rendering) {
            output->reset();
        }
    };
    result.close = [output](ALCdevice* device) {
        output->reset();  // never render into a closed device
        alcCloseDevice(device);
    };
    return result;
}

namespace {
struct Preparation {
    std::mutex m;
    std::thread thread;
    int frequency = 0;
    CDPreparedOutput output;
};
Preparation& preparation() {
    // Never deleted, so no destructor runs at exit, where destroying a still-joinable std::thread
    // would call std::terminate.
    static Preparation& p = *new Preparation;  // used until the very end of the process
    return p;
}

// Under the preparation's lock: waits for the thread and answers its output.
CDPreparedOutput joinPreparation(Preparation& p) {
    // The join also makes the thread's write of p.output visible here.
    if (p.thread.joinable()) p.thread.join();
    p.frequency = 0;
    return std::exchange(p.output, CDPreparedOutput{});
}
}  // namespace

void cdPrepareDefaultOutput(int frequency) {
    Preparation& p = preparation();
    std::lock_guard<std::mutex> lock(p.m);
    // Only one preparation at a time: a call while one is pending or not yet taken is ignored,
    // even with another frequency.
    if (p.thread.joinable() || frequency <= 0) return;
    p.frequency = frequency;
    p.thread = std::thread([&p, frequency] {
        CDPreparedOutput out;
        out.device = cdOpenDefaultDevice(frequency);
        if (out.device.device) {
            std::vector<ALCint> attributes = out.device.contextAttributes;
            if (!attributes.empty() && attributes.back() != 0) attributes.push_back(0);
            out.context = alcCreateContext(out.device.device, attributes.empty() ? nullptr : attributes.data());
            // A context that fails closes the device, so the output holds either both or neither.
            if (!out.context) cdCloseDevice(out.device);
        }
        p.output = std::move(out);  // read only after the join
    });
}

bool cdTakePreparedOutput(int frequency, CDPreparedOutput* output) {
    Preparation& p = preparation();
    std::lock_guard<std::mutex> lock(p.m);
    // On a frequency mismatch the preparation stays, to be discarded or taken with a matching
    // frequency.
    if (!p.thread.joinable() || p.frequency != frequency) return false;
    *output = joinPreparation(p);
    return true;
}

void cdDiscardPreparedOutput() {
    Preparation& p = preparation();
    std::lock_guard<std::mutex> lock(p.m);
    if (!p.thread.joinable()) return;
    CDPreparedOutput out = joinPreparation(p);
    // The context is destroyed before its device closes.
    if (out.context) alcDestroyContext(out.context);
    cdCloseDevice(out.device);
}

void cdCloseDevice(CDAudioDevice& device) {
    if (!device.device) return;
    // A device's own close function, such as the silent device's, runs in place of a plain
    // alcCloseDevice.
    if (device.close) {
        device.close(device.device);
    } else {
        alcCloseDevice(device.device);
    }
    // Cleared so a second call does nothing.
    device.device = nullptr;
    device.close = nullptr;
}
