/*
 * Works out the installation's user id and derives a machine-bound vendor identifier. defaultUdid
 * creates the shared vnUDID under a mutex and runs init, which takes the stored id, else
 * vendorIdentifier, else generateUdid, and writes the choice back to the defaults.
 * vendorIdentifier reads the file at the path set by setMachineIdPath through readMachineId, keys
 * an HMAC-SHA256 of its 16 bytes, and shapes the first 16 bytes of the result into a UUID with
 * formatUuid.
 */
#include "services/vnUDID.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <uuid/uuid.h>

#include <cctype>
#include <cstdint>
#include <vector>

#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "services/vnErrorLog.h"

namespace {
constexpr const char* kDefaultMachineIdPath = "/etc/machine-id";
// The per-vendor key: every app of the maker sees the same identifier.
constexpr const char* kVendorKey = "com.vararuzirod";

std::mutex gMutex;      // the shared instance
std::mutex gPathMutex;  // the machine id path
vnUDID* gSharedVnUDID = nullptr;
std::string gMachineIdPath = kDefaultMachineIdPath;

// Lays the 16 bytes out as 8-4-4-4-12 upper-case hex groups: a dash goes before bytes 4, 6, 8 and
// 10, giving 36 characters.
std::string formatUuid(const unsigned char bytes[16]) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
    return out;
}

// The 16 bytes of a machine id file: 32 hexadecimal digits, optionally
// followed by a line break.
std::optional<std::vector<unsigned char>> readMachineId(const std::string& path) {
    std::vector<uint8_t> text;
    if (!ns::readFile(path, text)) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() != 32) return std::nullopt;
    std::vector<unsigned char> id(16);
    for (size_t i = 0; i < 32; ++i) {
        int c = text[i];
        if (!std::isxdigit(c)) return std::nullopt;
        // Each digit shifts one nibble in: the digits "3f" first make id[0] 0x03, then 0x3F.
        int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        id[i / 2] = static_cast<unsigned char>(id[i / 2] << 4 | v);
    }
    // An id of sixteen zero bytes counts as no id at all.
    bool allZero = true;
    for (unsigned char b : id) allZero = allZero && b == 0;
    if (allZero) return std::nullopt;
    return id;
}
}  // namespace

vnUDID* vnUDID::defaultUdid() {
    // The lock makes the null check and the creation one step, so two first callers cannot both
    // create an instance; a failed init leaves it null for the next call.
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gSharedVnUDID) {
        gSharedVnUDID = new vnUDID();
        if (!gSharedVnUDID->init()) CC_SAFE_RELEASE_NULL(gSharedVnUDID);
    }
    return gSharedVnUDID;
}

void vnUDID::purgeSharedInstance() {
    std::lock_guard<std::mutex> lock(gMutex);
    CC_SAFE_RELEASE_NULL(gSharedVnUDID);
}

bool vnUDID::init() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // A stored id wins, so the id stays the same across launches whatever the machine id file
    // later holds.
    udid_ = defaults.stringForKey(kDefaultsKey);
    if (udid_.empty()) udid_ = vendorIdentifier().value_or("");
    if (udid_.empty()) {
        // The error log lives on the main thread; the id may be made on any.
        ns::performBlockOnMainThread([] { vnErrorLog::sharedInstance()->logError(kMissingVendorError, std::nullopt); },
                                     false);
        udid_ = generateUdid();
    }
    // Written back every time, so an id derived or generated now is the stored one at the next
    // launch.
    defaults.setString(udid_, kDefaultsKey);
    defaults.synchronize();
    return true;
}

std::string vnUDID::getUdid() const { return udid_; }

std::string vnUDID::generateUdid() {
    uuid_t uuid;
    uuid_generate(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

std::optional<std::string> vnUDID::vendorIdentifier() {
    std::string path;
    {
        // Only the copy is made under the lock; the file is read without holding it.
        std::lock_guard<std::mutex> lock(gPathMutex);
        path = gMachineIdPath;
    }
    auto machineId = readMachineId(path);
    if (!machineId) return std::nullopt;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    const std::string key = kVendorKey;
    // The machine id is the message and the vendor string the key; SHA-256 yields 32 bytes, and
    // fewer than 16 counts as failure.
    if (!HMAC(EVP_sha256(), machineId->data(), static_cast<int>(machineId->size()),
              reinterpret_cast<const unsigned char*>(key.data()), key.size(), mac, &macLength) ||
        macLength < 16) {
        return std::nullopt;
    }
    // A random-form (version 4, RFC 4122 variant) UUID.
    mac[6] = static_cast<unsigned char>((mac[6] & 0x0F) | 0x40);
    mac[8] = static_cast<unsigned char>((mac[8] & 0x3F) | 0x80);
    return formatUuid(mac);
}

void vnUDID::setMachineIdPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(gPathMutex);
    // An empty path restores the default instead of being stored.
    gMachineIdPath = path.empty() ? kDefaultMachineIdPath : path;
}
