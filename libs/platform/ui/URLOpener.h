#pragma once
// Opening a page outside the game (the store's rating page, the maker's site)
// or a message in the desktop's mail program. The default opener hands http,
// https and mailto links to the desktop's opener (xdg-open, without a shell);
// without a window, or for any other scheme, it refuses. Tests install their own.
#include <functional>
#include <string>

namespace ns {

using URLOpener = std::function<bool(const std::string& url)>;

// Whether the link is one the default opener may pass on: http, https or
// mailto, without blanks or control characters.
bool isOpenableURL(const std::string& url);
// Starts the desktop's opener on the link; false when it cannot be started.
bool openURLOnDesktop(const std::string& url);

}  // namespace ns
