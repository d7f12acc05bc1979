/*
 * Keeps the one shared mailing-list manager and decides when the form may be offered. Creation
 * counts a launch in user defaults and sets canShow_ from the game type. Later, mailPopUpChecker
 * counts a chance and asks the frequency rule, unless the player stopped or already submitted. The
 * manager retains its form and is that form's delegate. The form's endings arrive at
 * submittedEmail or cancelledEmail and are passed on to this manager's own delegate; a submission
 * also stops future offers.
 */
#include "services/MailingListManager.h"

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSUserDefaults.h"
#include "services/MailingListForm.h"

namespace {
MailingListManager* gSharedMailingListManager = nullptr;
}

void MailingListManager::initMngrForGameType(int gameType, const std::string& appId) {
    auto* manager = new MailingListManager();
    // A failed init leaves the shared pointer null.
    if (!manager->initWithGameType(gameType, appId)) CC_SAFE_RELEASE_NULL(manager);
    // The old manager is released only after the new one exists.
    CC_SAFE_RELEASE(gSharedMailingListManager);
    gSharedMailingListManager = manager;
}

MailingListManager* MailingListManager::sharedManager() { return gSharedMailingListManager; }

void MailingListManager::purgeSharedManager() { CC_SAFE_RELEASE_NULL(gSharedMailingListManager); }

MailingListManager::~MailingListManager() {
    // Detached so a form still held elsewhere cannot call back into a freed manager.
    if (form_) form_->setDelegate(nullptr);
    CC_SAFE_RELEASE(form_);
}

// Type 0 ignores the count and submission, and type 2 allows only launches 2 and 7. Unknown types
// never show.
bool MailingListManager::canShowAtCreation(int gameType, int64_t launches, bool stopped, bool submitted) {
    switch (gameType) {
    case 0: return !stopped;
    case 1:
        // The 0 to 15 bound keeps the shift inside the 16-bit mask, so 16 or more launches always
        // give false.
        return launches >= 0 && launches <= 15 && ((kGameType1LaunchMask >> launches) & 1u) && !stopped && !submitted;
    case 2: return (launches == 2 || launches == 7) && !stopped;
    default: return false;
    }
}

bool MailingListManager::initWithGameType(int gameType, const std::string& appId) {
    gameType_ = gameType;
    appId_ = appId;
    // The lambda captures this; the rule is owned by the manager and cannot outlive it.
    rule_ = std::make_unique<PopUpFrequencyRule>(PopUpFrequencyRule::User::MailingList,
                                                 [this] { return connectedToInternet(); });

    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The launch is counted and saved before the decision, so the count survives even if nothing
    // is shown.
    const int64_t launches = defaults.incrementIntegerForKey(kDefaultsMailingLaunches);
    defaults.synchronize();
    canShow_ = canShowAtCreation(gameType, launches, defaults.boolForKey(kDefaultsMailingStopped),
                                 defaults.boolForKey(kDefaultsMailingForSubmitted));

    form_ = new MailingListForm();
    form_->init();
    form_->setDelegate(this);
    return true;
}

void MailingListManager::setConnectionCheck(std::function<bool()> connected) {
    // Copied rather than moved, because forms made later by mailingListForm also need it.
    connected_ = connected;
    if (form_) form_->setConnectionCheck(std::move(connected));
}

bool MailingListManager::connectedToInternet() const {
    const bool up = connected_ ? connected_() : PopUpFrequencyRule::connectedToInternet();
    if (!up) NSLogDebug("The internet is down.");
    return up;
}

// False when the manager was never initialised with a game type, since there is then no rule.
bool MailingListManager::checker() { return rule_ && rule_->check(kEmailSection); }

void MailingListManager::mailPopUpChecker() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.incrementIntegerForKey(kDefaultsEmailChances);
    defaults.synchronizeSoon();  // asked as a scene enters
    // A stop or a submission overrides the rule, which is then not consulted.
    if (defaults.boolForKey(kDefaultsMailingStopped) || defaults.boolForKey(kDefaultsMailingForSubmitted))
        canShow_ = false;
    else
        canShow_ = checker();
}

void MailingListManager::stopShowingMailingList(bool stop) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(stop, kDefaultsMailingStopped);
    defaults.synchronize();
}

MailingListForm* MailingListManager::mailingListForm() {
    if (!form_) {
        form_ = new MailingListForm();
        form_->init();
        form_->setDelegate(this);
        if (connected_) form_->setConnectionCheck(connected_);
    }
    return form_;
}

void MailingListManager::setMailingListForm(MailingListForm* form) {
    // The same form is ignored. Otherwise the release below could free the only reference before
    // the retain.
    if (form == form_) return;
    if (form_) form_->setDelegate(nullptr);
    CC_SAFE_RETAIN(form);
    CC_SAFE_RELEASE(form_);
    form_ = form;
}

void MailingListManager::submittedEmail() {
    // Kept alive across the delegate call, in case the delegate purges the shared manager.
    retain();
    // Marking the list stopped makes every later mailPopUpChecker set canShow_ false.
    stopShowingMailingList(true);
    if (delegate_) delegate_->MailingListEmailSubmitted();
    release();
}

void MailingListManager::cancelledEmail() {
    NSLogDebug("cancelledEmail");
    if (delegate_) delegate_->MailingListEmailCancelled();
}
