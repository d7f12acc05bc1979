#include "ui/CookiesColor.h"

#include <cmath>

#include "data/CookiesConfig.h"
#include "shell/GameHandler.h"

GLubyte CookiesColor::lowByteOf(float value) {
    // A float-to-integer conversion out of range is undefined; 2^62 is well inside int64.
    if (!std::isfinite(value) || std::fabs(value) >= 4.6e18f) return 0;
    const auto whole = static_cast<int64_t>(value);  // truncates toward zero
    // Two's-complement low byte, also for negative values (-1 -> 255).
    return static_cast<GLubyte>(static_cast<uint64_t>(whole) & 0xFFu);
}

ccColor3B CookiesColor::colorForEntry(const PlistValue& entry, ccColor3B temperature) {
    // The channels are floats and the bytes are added as floats, so the sum is
    // truncated once (200.9 + 10 -> 210).
    const float red = entry["redChannel"].asFloat() + float(temperature.r);
    const float green = entry["greenChannel"].asFloat() + float(temperature.g);
    const float blue = entry["blueChannel"].asFloat() + float(temperature.b);
    return ccColor3B{lowByteOf(red), lowByteOf(green), lowByteOf(blue)};
}

PlistValue CookiesColor::doughColorEntry(int32_t doughId) {
    // Without a game root there is no catalogue either: a root made here would have none.
    GameHandler* game = GameHandler::existingInstance();
    CookiesConfig* config = game ? game->config() : nullptr;
    return config ? config->getDoughColorDataWithId(doughId) : PlistValue();
}

bool CookiesColor::initWithDoughId(int32_t doughId) {
    setColorWithDoughId(doughId);
    return true;
}

bool CookiesColor::initWithDoughId(int32_t doughId, ccColor3B temperature) {
    setColorWithDoughId(doughId, temperature);
    return true;
}

void CookiesColor::setColorWithDoughId(int32_t doughId) { setColorWithDoughId(doughId, ccColor3B{0, 0, 0}); }

void CookiesColor::setColorWithDoughId(int32_t doughId, ccColor3B temperature) {
    color_ = colorForEntry(doughColorEntry(doughId), temperature);
    doughId_ = doughId;
}
