#pragma once
#include <string>

#include "device/UIDevice.h"
#include "foundation/NSBundle.h"

// What the game's screens share about their text: the font of their labels,
// the localized text of a key (empty when there is none) and whether the
// player reads Chinese (some captions are laid out for it).
inline constexpr const char* kFont = "Helvetica35-Thin";

inline std::string localized(const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key); }

inline bool isChinese() {
    const std::string lang = ns::preferredLanguage();
    return lang == "zh-Hans" || lang == "zh-Hant";
}
