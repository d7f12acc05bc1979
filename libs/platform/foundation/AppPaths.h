#pragma once
// Where the application's folders are. The bundle folder holds read-only
// resources; the application home holds Documents, Library/Caches and
// Library/Preferences. Both come from the environment so tests and tools can
// point them at temporary folders:
//   ZC_BUNDLE_DIR  the bundle (default: "bundle" beside the executable)
//   ZC_APP_HOME    the application home (default: $XDG_DATA_HOME/ZuliCookie,
//                  that is ~/.local/share/ZuliCookie; the caches then go to
//                  $XDG_CACHE_HOME/ZuliCookie, that is ~/.cache/ZuliCookie)
#include <string>

namespace ns {
std::string bundlePath();
std::string appHomePath();
// The home named by setAppHomePath or ZC_APP_HOME, or "" when the player's own
// folders are in use; creates nothing.
std::string namedAppHomePath();
std::string documentsPath();    // <home>/Documents, created on demand
std::string cachesPath();       // <home>/Library/Caches (or the XDG cache folder), created on demand
std::string preferencesPath();  // <home>/Library/Preferences, created on demand
std::string temporaryPath();    // <home>/tmp, created on demand

// Overrides for the process (tests); an empty string returns to the environment.
void setBundlePath(const std::string& path);
void setAppHomePath(const std::string& path);
}  // namespace ns
