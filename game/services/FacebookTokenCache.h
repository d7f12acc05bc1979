#pragma once
// The Facebook session's token cache: one file of mode 0600 in a folder of
// mode 0700 under the application home (beside the Twitter token), written to
// a new file and renamed into place. The token never goes into the user
// defaults or a log line. A file that cannot be read is removed and reads as
// no token.
#include <optional>
#include <string>

struct FacebookToken {
    std::string appId;
    std::string accessToken;
    double expiresAt = 0;  // wall-clock seconds since 1970; 0 when it does not expire
};

namespace FacebookTokenCache {
// "<home>/Library/Keychain/FacebookAccessToken".
std::string path();
// The cached token of the application, unless missing, unreadable, of another
// application or expired at `now`.
std::optional<FacebookToken> load(const std::string& appId, double now);
// False (logged, without the token) when it cannot be written.
bool save(const FacebookToken& token);
void clear();
}  // namespace FacebookTokenCache
