#pragma once
// Files only the player may read (sign-in tokens): mode 0600 in a folder of
// mode 0700, written whole to a new file and renamed over the old one, so a
// crash leaves either the old contents or the new ones.
#include <string>

namespace ns {
// Creates the folder when needed. False with the reason in `error` when the
// file could not be written; the old file, if any, is then untouched.
bool writePrivateFile(const std::string& folder, const std::string& path, const std::string& contents,
                      std::string* error);
}  // namespace ns
