#pragma once
// A file the program cannot use (a save, the preferences, a downloaded
// catalogue) is never overwritten or deleted: it is moved beside itself as
// "<path>.unreadable", or "<path>.unreadable-2" and so on when that is taken,
// so the player's data can still be looked at or mended by hand.
#include <string>

namespace ns {
// The new path; empty when the file could not be moved (the reason in `error`).
std::string setAsideUnreadable(const std::string& path, std::string* error = nullptr);
}  // namespace ns
