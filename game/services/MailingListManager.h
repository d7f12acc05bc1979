#pragma once
// The mailing-list sign-up.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

class MailingListManager : public NSObject {
public:
    // Creates the shared manager for this game (replacing an earlier one).
    static void initMngrForGameType(int gameType, const std::string& appId);
    // The shared manager, or null before initMngrForGameType.
    static MailingListManager* sharedManager();
    // Releases the shared manager (tests).
    static void purgeSharedManager();

    MailingListManager() = default;
    bool initWithGameType(int gameType, const std::string& appId);

    int gameType() const { return gameType_; }
    const std::string& appId() const { return appId_; }

protected:
    ~MailingListManager() override = default;

private:
    int gameType_ = 0;
    std::string appId_;
};
