#pragma once
// The two small protocols every audio object speaks, and the values that
// playing an effect answers in place of an OpenAL source name.
#include <cstdint>

// playSound refused to play (engine disabled or not functioning, sound not
// loaded, source group disabled).
constexpr uint32_t CDSoundRefused = 0xFEEDBAB;
// No source could be taken for the sound, or starting it failed.
constexpr uint32_t CDSoundNoSource = 0xFEEDFAC;

// Notification names, posted to the default centre with a null object.
inline constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
inline constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

// Mute and enable, passed down from the audio manager to what it owns.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};

// Transport of something that plays; each answers whether it worked.
class CDAudioTransportProtocol {
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};
