// Whether a launch lets OpenAL try its backends: only where some sound output
// could answer. A wrong "no" would silence a player's sound card.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CDAudioDevice.h"
#include "TempDir.h"

namespace {
// One scenario: files planted under a temporary folder that stands in for the filesystem root,
// extra environment variables, and the answer cdSoundOutputMayExist is expected to give.
struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // under the fake root: path -> contents
    std::map<std::string, std::string> env;
    bool mayExist;
};

// Every line is either commented out or a section header, and it is written in every case, so the
// "nothing" case shows that its mere presence must not make the answer yes.
const std::string kDebianConfig = "## drivers: (global)\n#drivers =\n[general]\n#frequency = 44100\n";

class SoundOutputDetection : public testing::TestWithParam<Case> {};

TEST_P(SoundOutputDetection, TellsWhetherAnyBackendHasSomethingToPlayThrough) {
    const Case& c = GetParam();
    TempDir root("zc-sound-root");
    root.write("etc/openal/alsoft.conf", kDebianConfig);  // the package's own, all commented out
    for (const auto& [path, contents] : c.files) root.write(path, contents);
    // emplace keeps a case's own value if it already names HOME or XDG_RUNTIME_DIR. The defaults
    // point at home/player and run/user/1000, where the cases plant their files.
    std::map<std::string, std::string> env = c.env;
    env.emplace("HOME", "/home/player");
    env.emplace("XDG_RUNTIME_DIR", "/run/user/1000");
    // Stands in for getenv: unset names give nullptr. The returned pointers stay valid because env
    // outlives the call.
    auto lookup = [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    // The root folder is passed as a prefix, so absolute paths such as /dev/snd are looked up
    // beneath it.
    EXPECT_EQ(cdSoundOutputMayExist(lookup, root.str()), c.mayExist) << c.name;
}

// "another user's server" expects no because its socket sits under run/user/1001, not the runtime
// folder named in the environment.
INSTANTIATE_TEST_SUITE_P(
    Systems, SoundOutputDetection,
    testing::Values(
        Case{"nothing", {}, {}, false},
        Case{"a sound card", {{"dev/snd/controlC0", ""}}, {}, true},
        Case{"an empty /dev/snd", {{"dev/snd/.keep", ""}}, {}, true},
        Case{"OSS", {{"dev/dsp", ""}}, {}, true},
        Case{"PulseAudio's socket", {{"run/user/1000/pulse/native", ""}}, {}, true},
        Case{"PipeWire's socket", {{"run/user/1000/pipewire-0", ""}}, {}, true},
        Case{"a system-wide PulseAudio", {{"run/pulse/native", ""}}, {}, true},
        Case{"a remote PulseAudio", {}, {{"PULSE_SERVER", "tcp:host"}}, true},
        Case{"a JACK server", {{"dev/shm/jack_sem.0_default_server", ""}}, {}, true},
        Case{"an sndio server", {{"tmp/sndio/sock0", ""}}, {}, true},
        Case{"ALSA routed by the system", {{"etc/asound.conf", "pcm.!default null\n"}}, {}, true},
        Case{"ALSA routed by the player", {{"home/player/.asoundrc", "pcm.!default null\n"}}, {}, true},
        Case{"ALSA's configuration named", {}, {{"ALSA_CONFIG_PATH", "/x/asound.conf"}}, true},
        Case{"OpenAL's drivers chosen", {{"home/player/.alsoftrc", "[general]\n  drivers = wave\n"}}, {}, true},
        Case{"OpenAL's drivers chosen in XDG", {{"home/player/.config/alsoft.conf", "drivers=pulse\n"}}, {}, true},
        Case{"an OpenAL configuration named", {}, {{"ALSOFT_CONF", "/x/alsoft.conf"}}, true},
        Case{"another user's server", {{"run/user/1001/pulse/native", ""}}, {}, false},
        Case{"a commented-out choice", {{"home/player/.alsoftrc", "# drivers = pulse\n"}}, {}, false}),
    [](const testing::TestParamInfo<Case>& info) {
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes '_', e.g. "a sound card" becomes "a_sound_card".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });
}  // namespace
