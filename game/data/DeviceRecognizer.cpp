/*
 * Identifies the running device and keeps one record of it. DeviceRecognizer builds a DeviceInfo
 * on first request from the hardware model identifier. DeviceInfo fills itself from that
 * identifier's row of the bundle's "Devices" table, then from the main screen's first mode. A
 * missing row or value reads as 0 or empty, and a resolution still 0 is guessed from the screen
 * width. The shared recognizer sits in a function-local slot behind its own lock, so it can be
 * purged and rebuilt, while the recognizer's mutex_ guards the device record.
 */
#include "data/DeviceRecognizer.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "data/PlistHelper.h"
#include "device/UIDevice.h"
#include "device/UIScreen.h"
#include "foundation/Log.h"

namespace {
// Only numbers and strings convert; anything else, a null included, reads 0. Values outside the
// 32-bit range also read 0 rather than being truncated, so 5000000000 gives 0.
int intOf(const PlistValue& v) {
    if (!v.isNumber() && !v.isString()) return 0;
    int64_t n = v.asInt();
    if (n > INT32_MAX || n < INT32_MIN) return 0;
    return static_cast<int>(n);
}

// The lock and the slot are function-local statics made on first use; the slot holds the one
// recognizer, or null after a purge.
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
DeviceRecognizer*& sharedSlot() {
    static DeviceRecognizer* shared = nullptr;
    return shared;
}
}  // namespace

// --- DeviceInfo

DeviceInfo* DeviceInfo::deviceWithKey(const std::string& key) {
    auto* info = new DeviceInfo();
    // The initialisers shown always answer true, so in practice an autoreleased record comes back.
    if (!info->initWithDeviceKey(key)) {
        info->release();
        return nullptr;
    }
    return ns_autorelease(info);
}

bool DeviceInfo::initWithDeviceKey(const std::string& key) {
    machineName_ = key;
    // Order matters: the table row may set resolution_, and evaluateScreenSize guesses one only
    // while it is still 0.
    retrieveDataFromPlist();
    evaluateScreenSize();
    return true;
}

bool DeviceInfo::initWithDeviceKey(const std::string& key, const PlistValue& entry) {
    machineName_ = key;
    readEntry(entry);
    evaluateScreenSize();
    return true;
}

void DeviceInfo::retrieveDataFromPlist() {
    PlistValue table = PlistHelper::getDictionary("Devices");
    // The row goes to readEntry as it comes, and readEntry reads each field so that absent values
    // become 0 or empty.
    readEntry(table[machineName_]);
}

void DeviceInfo::readEntry(const PlistValue& entry) {
    type_ = intOf(entry["type"]);
    memory_ = intOf(entry["memory"]);
    resolution_ = intOf(entry["resolution"]);
    // A value is taken only when it is a string; a number stored here reads as empty.
    version_ = entry["version"].isString() ? entry["version"].asString() : std::string();
    name_ = entry["name"].isString() ? entry["name"].asString() : std::string();
}

void DeviceInfo::evaluateScreenSize() {
    std::vector<UIScreenMode> modes = UIScreen::mainScreen().availableModes();
    // With no screen modes the size stays zero, which matches no case below and leaves resolution_
    // at 0.
    screenSize_ = modes.empty() ? CGSize{0, 0} : modes.front().size;
    // A resolution from the table wins; the width is used only when it is 0.
    if (resolution_ != 0) return;
    float w = screenSize_.width;
    // Non-finite or huge widths become 0 before the cast to int. A 640-wide first mode gives
    // resolution 2, and any unlisted width keeps 0.
    int width = std::isfinite(w) && std::fabs(w) < 1e9f ? static_cast<int>(w) : 0;
    switch (width) {
    case 320: resolution_ = 1; break;
    case 640: resolution_ = 2; break;
    case 768: resolution_ = 3; break;
    case 1536: resolution_ = 4; break;
    default: break;
    }
}

bool DeviceInfo::isIpad() const { return resolution_ == 3 || resolution_ == 4; }
bool DeviceInfo::isIphone() const { return resolution_ == 1 || resolution_ == 2; }
// Asks the screen on each call instead of using the stored resolution.
bool DeviceInfo::isRetina() const { return UIScreen::mainScreen().scale() == 2.0f; }

std::string DeviceInfo::description() const {
    return ns::format("%s | Machine: %s | Memory: %d | Resolution: %d", NSObject::description().c_str(),
                      machineName_.c_str(), memory_, resolution_);
}

// --- DeviceRecognizer

DeviceRecognizer* DeviceRecognizer::sharedInstance() {
    // Lookup and creation happen under one lock, so racing first calls still build a single
    // recognizer.
    std::lock_guard<std::mutex> lock(sharedMutex());
    DeviceRecognizer*& shared = sharedSlot();
    if (!shared) shared = new DeviceRecognizer();
    return shared;
}

void DeviceRecognizer::purgeSharedInstance() {
    DeviceRecognizer* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        // Only the swap happens under the lock; the release runs after it is dropped, so the
        // destructor never runs while the mutex is held.
        std::swap(old, sharedSlot());
    }
    ns_release(old);
}

DeviceRecognizer::~DeviceRecognizer() { ns_release(currentDevice_); }

std::string DeviceRecognizer::platform() const { return UIDevice::currentDevice().machine(); }

std::string DeviceRecognizer::platformStringForModel(const std::string& model) {
    static const std::map<std::string, std::string> names{
        {"iPhone1,1", "iPhone 1G"},      {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},       {"iPhone3,3", "Verizon iPhone 4"}, {"iPhone4,1", "iPhone 4S"},
        {"iPod1,1", "iPod Touch 1G"},    {"iPod2,1", "iPod Touch 2G"},    {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},    {"iPad1,1", "iPad"},             {"iPad2,1", "iPad 2 (WiFi)"},
        {"iPad2,2", "iPad 2 (GSM)"},     {"iPad2,3", "iPad 2 (CDMA)"},    {"iPad3,1", "iPad-3G (WiFi)"},
        {"iPad3,2", "iPad-3G (4G)"},     {"iPad3,3", "iPad-3G (4G)"},     {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    auto it = names.find(model);
    // An unknown identifier comes back unchanged, so logs still show the raw model.
    return it == names.end() ? model : it->second;
}

std::string DeviceRecognizer::platformString() const { return platformStringForModel(platform()); }

DeviceInfo* DeviceRecognizer::currentDevice() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Built under mutex_, so racing callers get one record; the recognizer owns this reference and
    // drops it in its destructor.
    if (!currentDevice_) {
        auto* info = new DeviceInfo();
        info->initWithDeviceKey(platform());
        currentDevice_ = info;
    }
    return currentDevice_;
}

void DeviceRecognizer::setCurrentDevice(DeviceInfo* device) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses the same lock as currentDevice, so a reader never sees the record while it is being
    // replaced.
    ns_assign(currentDevice_, device);
}
