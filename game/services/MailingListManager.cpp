#include "services/MailingListManager.h"

#include "services/MailingListForm.h"
#include "services/ServiceCallLog.h"

namespace {
MailingListManager* gShared = nullptr;
}

void MailingListManager::initMngrForGameType(int gameType, const std::string& appId) {
    ServiceCallLog::shared().record("MailingListManager initMngrForGameType " + std::to_string(gameType) + " " +
                                    appId);
    auto* manager = new MailingListManager();
    if (!manager->initWithGameType(gameType, appId)) CC_SAFE_RELEASE_NULL(manager);
    CC_SAFE_RELEASE(gShared);
    gShared = manager;
}

MailingListManager* MailingListManager::sharedManager() { return gShared; }

void MailingListManager::purgeSharedManager() { CC_SAFE_RELEASE_NULL(gShared); }

MailingListManager::~MailingListManager() {
    if (form_) form_->setManager(nullptr);
    CC_SAFE_RELEASE(form_);
}

bool MailingListManager::initWithGameType(int gameType, const std::string& appId) {
    gameType_ = gameType;
    appId_ = appId;
    return true;
}

void MailingListManager::mailPopUpChecker() { ServiceCallLog::shared().record("MailingListManager mailPopUpChecker"); }

MailingListForm* MailingListManager::mailingListForm() {
    if (!form_) {
        form_ = new MailingListForm();
        form_->init();
        form_->setManager(this);
    }
    return form_;
}

void MailingListManager::formDidSubmit() {
    ServiceCallLog::shared().record("MailingListManager formDidSubmit");
    if (delegate_) delegate_->MailingListEmailSubmitted();
}

void MailingListManager::formDidCancel() {
    ServiceCallLog::shared().record("MailingListManager formDidCancel");
    if (delegate_) delegate_->MailingListEmailCancelled();
}
