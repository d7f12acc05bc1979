#pragma once
// The mailing-list sign-up: a form the game may offer when the pop-up rule
// allows (canShow), and that tells its delegate when it closes.
// Stand-in: calls are recorded in the ServiceCallLog; canShow stays as set
// (NO at first), and the form is a plain panel with a close button.
#include <string>

#include "foundation/NSObject.h"

class MailingListForm;

// Both callbacks are optional.
class MailingListManagerDelegate {
public:
    virtual ~MailingListManagerDelegate() = default;
    virtual void MailingListEmailSubmitted() {}
    virtual void MailingListEmailCancelled() {}
};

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

    // Counts a chance to show the form and decides canShow.
    void mailPopUpChecker();
    bool canShow() const { return canShow_; }
    void setCanShow(bool canShow) { canShow_ = canShow; }
    // Not owned.
    MailingListManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(MailingListManagerDelegate* delegate) { delegate_ = delegate; }
    // The form, made once.
    MailingListForm* mailingListForm();

    // The form closed: tells the delegate.
    void formDidSubmit();
    void formDidCancel();

protected:
    ~MailingListManager() override;

private:
    int gameType_ = 0;
    std::string appId_;
    bool canShow_ = false;
    MailingListManagerDelegate* delegate_ = nullptr;
    MailingListForm* form_ = nullptr;  // retained
};
