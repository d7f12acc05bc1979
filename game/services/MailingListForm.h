#pragma once
// The mailing-list sign-up form. Stand-in: a panel that names the sign-up and
// closes on its button; closing takes its view away and tells the manager.
#include "ui/UIViewController.h"

class MailingListManager;

class MailingListForm : public UIViewController {
public:
    MailingListForm() = default;

    void loadView() override;

    // Not owned.
    void setManager(MailingListManager* manager) { manager_ = manager; }

    // What the form's buttons do: remove the view, then tell the manager.
    void submit();
    void cancel();
    void closeTapped(NSObject* sender) { cancel(); }

protected:
    ~MailingListForm() override = default;

private:
    MailingListManager* manager_ = nullptr;
};
