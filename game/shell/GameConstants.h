#pragma once
#include <string>

#include "foundation/NSBundle.h"

// Values the game is built with. The bundle and store identifiers are build
// settings of the shipped application; ours are placeholders of the same form
// (reverse-DNS bundle id, numeric store id) that no store knows.
inline constexpr const char* kGameBundleIdentifier = "com.vararuzirod.cookies2";
inline constexpr const char* kGameStoreIdentifier = "700000002";
// The build's version, as the error and crash reports name it: the bundle's
// "CFBundleVersion" (written from the project's version by bundlegen).
inline std::string gameBundleVersion() { return NSBundle::mainBundle().infoDictionaryString("CFBundleVersion"); }

// The suffix of the URL scheme through which the Facebook sign-in returns.
inline constexpr const char* kFacebookUrlSchemeSuffix = "vorezuzuzedari";

// What the mailing-list sign-up is told about this game.
inline constexpr int kMailingListGameType = 1;
inline constexpr const char* kMailingListAppId = "vararuzirod2";

// User-defaults keys of the launch and the settings.
inline constexpr const char* kDefaultsLogCount = "logCount";
inline constexpr const char* kDefaultsSelectedIndex = "selectedIndex";
inline constexpr const char* kDefaultsMailingForSubmitted = "mailingforsubmitted";
inline constexpr const char* kDefaultsFirstEmail = "firstEmail";
inline constexpr const char* kDefaultsEventLogCounter = "eventlogCounter";
inline constexpr const char* kDefaultsSoundIsOn = "soundIsOn";
inline constexpr const char* kDefaultsTransition = "transition";

// The outside links (the rating page and the game's web page among them).
#include "shell/OutsideLinks.h"
