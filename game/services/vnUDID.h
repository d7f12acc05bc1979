#pragma once
// The persistent user id that the platform requests carry: one upper-case
// UUID string per installation, kept in the user defaults under "vnUdid".
//
// A stored id wins; else the vendor identifier of this machine; else a
// generated UUID (and the missing vendor identifier is reported to the error
// log). The id is written back on every creation.
#include <mutex>
#include <optional>
#include <string>

#include "foundation/NSObject.h"

class vnUDID : public NSObject {
public:
    static constexpr const char* kDefaultsKey = "vnUdid";
    static constexpr const char* kMissingVendorError = "identifierForVendor failed to work";

    // The shared instance; created once, also when several threads ask at once.
    static vnUDID* defaultUdid();
    // Forgets the shared instance (tests).
    static void purgeSharedInstance();

    vnUDID() = default;
    bool init();

    std::string getUdid() const;
    // A new random UUID, upper case.
    static std::string generateUdid();

    // This machine's identifier for our vendor: derived from the machine id
    // file by a keyed hash, so the machine id itself never leaves the
    // machine, and formatted as a UUID. Nothing when the file is unreadable
    // or holds no machine id.
    static std::optional<std::string> vendorIdentifier();
    // The machine id file ("/etc/machine-id"); tests point it elsewhere, ""
    // restores the default.
    static void setMachineIdPath(const std::string& path);

protected:
    ~vnUDID() override = default;

private:
    std::string udid_;
};
