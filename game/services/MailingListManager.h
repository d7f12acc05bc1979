#pragma once
// The mailing-list sign-up: decides whether the form may be offered now
// (canShow), owns the one form and tells its delegate how the form ended.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "foundation/NSObject.h"
#include "services/MailingListForm.h"
#include "services/PopUpFrequencyRule.h"
#include "shell/GameConstants.h"

// User-defaults keys.
inline constexpr const char* kDefaultsMailingLaunches = "numOfTimesShown";
inline constexpr const char* kDefaultsMailingStopped = "mailingListAlertStopped";

// Both callbacks are optional.
class MailingListManagerDelegate {
public:
    virtual ~MailingListManagerDelegate() = default;
    virtual void MailingListEmailSubmitted() {}
    virtual void MailingListEmailCancelled() {}
};

class MailingListManager : public NSObject, public MailingDelegate {
public:
    // Launches at which game type 1 may offer the form: bit n set.
    static constexpr unsigned kGameType1LaunchMask = 0x822a;

    // Creates the shared manager for this game (replacing an earlier one).
    static void initMngrForGameType(int gameType, const std::string& appId);
    // The shared manager, or null before initMngrForGameType.
    static MailingListManager* sharedManager();
    static MailingListManager* sharedInstance() { return sharedManager(); }
    // Releases the shared manager (tests).
    static void purgeSharedManager();

    MailingListManager() = default;
    // Counts the launch, decides canShow by the game type and makes the form.
    bool initWithGameType(int gameType, const std::string& appId);

    // canShow at creation for the game type after `launches` launches.
    static bool canShowAtCreation(int gameType, int64_t launches, bool stopped, bool submitted);

    int gameType() const { return gameType_; }
    const std::string& appId() const { return appId_; }

    // Counts a chance to show the form and decides canShow.
    void mailPopUpChecker();
    // The "emailpopup" section rule.
    bool checker();
    bool connectedToInternet() const;
    void stopShowingMailingList(bool stop);

    bool canShow() const { return canShow_; }
    void setCanShow(bool canShow) { canShow_ = canShow; }
    // Not owned.
    MailingListManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(MailingListManagerDelegate* delegate) { delegate_ = delegate; }
    // The form, made once.
    MailingListForm* mailingListForm();
    void setMailingListForm(MailingListForm* form);

    // Whether the internet can be reached, for the rule and the form (by
    // default the reachability monitor).
    void setConnectionCheck(std::function<bool()> connected);

    // MailingDelegate: the form closed.
    void submittedEmail() override;
    void cancelledEmail() override;
    void formDidSubmit() { submittedEmail(); }
    void formDidCancel() { cancelledEmail(); }

protected:
    ~MailingListManager() override;

private:
    int gameType_ = 0;
    std::string appId_;
    bool canShow_ = false;
    MailingListManagerDelegate* delegate_ = nullptr;
    MailingListForm* form_ = nullptr;  // retained
    std::function<bool()> connected_;
    std::unique_ptr<PopUpFrequencyRule> rule_;
};
