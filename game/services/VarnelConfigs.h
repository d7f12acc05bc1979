#pragma once
// The maker's remote configuration: fetched in the background at launch.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

class VarnelConfigs : public NSObject {
public:
    // Made with init on first use.
    static VarnelConfigs* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    VarnelConfigs() = default;
    bool init() { return true; }

    // Starts the general-configuration request for the application; returns at once.
    void downloadConfigsAsync(const std::string& bundleIdentifier);

protected:
    ~VarnelConfigs() override = default;
};
