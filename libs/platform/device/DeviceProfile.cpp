/*
 * Builds and stores the process-wide DeviceProfile. fromEnvironment picks one of three fixed
 * presets by ZC_DEVICE and falls back to phone-hd, with a log line, on an unknown name; then it
 * applies the model and language overrides. The stored profile sits in a mutex-guarded optional:
 * current fills it lazily on first read, set replaces it, and reset rebuilds it from the
 * environment. Callers always receive copies, so a profile already returned never changes under
 * them.
 */
#include "device/DeviceProfile.h"

#include <cstdlib>
#include <mutex>

#include "foundation/Log.h"

namespace {
// Built on first use, so callers from other static initialisers still find the mutex ready.
std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}
// Created from the environment on first use.
std::optional<DeviceProfile>& stored() {
    static std::optional<DeviceProfile> p;
    return p;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both come back as "", and callers treat both as absent.
    return v ? v : "";
}
}  // namespace

DeviceProfile DeviceProfile::phone() {
    DeviceProfile p;
    p.name = "phone";
    p.model = "iPhone";
    p.machine = "iPhone2,1";  // a 3GS: the last standard-density phone
    p.idiom = UIUserInterfaceIdiomPhone;
    p.identifierForVendor = "5B1D7C42-8E0A-4F3B-9C61-2A7D0E4F1A01";
    p.screenSize = {320, 480};
    p.scale = 1;
    return p;
}

DeviceProfile DeviceProfile::phoneHD() {
    DeviceProfile p;
    p.name = "phone-hd";
    p.model = "iPhone";
    p.machine = "iPhone3,1";  // iPhone 4
    p.idiom = UIUserInterfaceIdiomPhone;
    p.identifierForVendor = "5B1D7C42-8E0A-4F3B-9C61-2A7D0E4F1A02";
    p.screenSize = {320, 480};
    p.scale = 2;
    return p;
}

DeviceProfile DeviceProfile::tablet() {
    DeviceProfile p;
    p.name = "tablet";
    p.model = "iPad";
    p.machine = "iPad2,1";  // iPad 2 (WiFi)
    p.idiom = UIUserInterfaceIdiomPad;
    p.identifierForVendor = "5B1D7C42-8E0A-4F3B-9C61-2A7D0E4F1A03";
    p.screenSize = {768, 1024};
    p.scale = 1;
    return p;
}

std::optional<DeviceProfile> DeviceProfile::preset(const std::string& name) {
    if (name == "phone") return phone();
    if (name == "phone-hd") return phoneHD();
    if (name == "tablet") return tablet();
    return std::nullopt;
}

DeviceProfile DeviceProfile::fromEnvironment() {
    std::string name = env("ZC_DEVICE");
    // An empty ZC_DEVICE means the phone-hd default; any other name must match a preset.
    std::optional<DeviceProfile> p = name.empty() ? phoneHD() : preset(name);
    if (!p) {
        NSLog("DeviceProfile: unknown device \"%s\", using phone-hd", name.c_str());
        p = phoneHD();
    }
    // An empty override leaves the preset's value in place.
    if (std::string model = env("ZC_DEVICE_MODEL"); !model.empty()) p->machine = model;
    if (std::string language = env("ZC_LANGUAGE"); !language.empty()) p->preferredLanguage = language;
    return *p;
}

DeviceProfile DeviceProfile::current() {
    std::lock_guard lock(profileMutex());
    // Filled under the lock, so concurrent first calls build the profile only once.
    if (!stored()) stored() = fromEnvironment();
    return *stored();
}

void DeviceProfile::set(const DeviceProfile& profile) {
    std::lock_guard lock(profileMutex());
    stored() = profile;
}

void DeviceProfile::reset() {
    // Built before taking the lock, so reading the environment and logging happen without holding
    // the mutex.
    DeviceProfile p = fromEnvironment();
    std::lock_guard lock(profileMutex());
    stored() = std::move(p);
}
