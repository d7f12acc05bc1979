#pragma once
// The game configuration from the maker's server.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

class GameConfigParser : public NSObject {
public:
    // Made with init on first use.
    static GameConfigParser* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    GameConfigParser() = default;
    bool init() { return true; }

    // Starts the game-configuration request; returns at once.
    void downloadConfigFromServer();

protected:
    ~GameConfigParser() override = default;
};
