#pragma once
// The event log of the maker's server.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

class vnEventLogs : public NSObject {
public:
    // Made with init on first use.
    static vnEventLogs* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    vnEventLogs() = default;
    bool init() { return true; }

    // Asks for the "new_user" event (sent at most once per installation).
    void logNewUser();

protected:
    ~vnEventLogs() override = default;
};
