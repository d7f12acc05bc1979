/*
 * Builds a platform script's address by joining the settings' base address, with every trailing
 * slash removed, to "varnelPlatform" and the script name.
 */
#include "services/PlatformAddress.h"

#include "net/ServerSettings.h"

std::string platformScriptAddress(const std::string& script) {
    std::string base = ServerSettings::baseAddress();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/varnelPlatform/" + script;
}
