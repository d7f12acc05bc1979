// The texts of the eating scene's alerts that tell the player about a full
// cookie box or a save that could not be written. Keep them in step with
// EatCookieScene.h.
#include "Tables.h"

namespace bundlegen {

const std::vector<std::string>& eatingStringKeys() {
    static const std::vector<std::string> keys = {
        "Your cookie box is full",
        "Delete a cookie in the cookie box to make room for this one.",
        "Saving failed",
        "Your cookie could not be saved. It stays in the box until the game is closed.",
    };
    return keys;
}

}  // namespace bundlegen
