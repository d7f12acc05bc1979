#pragma once
// Keeps the Twitter access token where the player's keychain would: a file of
// mode 0600 in a folder of mode 0700 under the application home, never in the
// user defaults. Written to a temporary file and renamed, so a crash never
// leaves half a token.
#include <string>

namespace TwitterTokenStore {
// "<home>/Library/Keychain/cachedXAuthAccessTokenKey".
std::string path();
// "" when none is stored or it cannot be read.
std::string load();
// An empty token removes the file. False (logged without the token) when it cannot be written.
bool save(const std::string& token);
}  // namespace TwitterTokenStore
