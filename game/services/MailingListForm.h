#pragma once
// The mailing-list sign-up form: an address field with Submit and Cancel. A
// valid address is handed to the event log as the event "email" (which keeps
// it until the server has it, so an offline sign-up still counts), stored as
// "firstEmail" and marked submitted; the player is thanked or told that it
// will be sent later. The view is laid over the GL view by the caller and
// removed by the form itself. Main thread only.
#include <functional>
#include <string>

#include "ui/UITextField.h"
#include "ui/UIViewController.h"

class UIButton;

// Both optional.
class MailingDelegate {
public:
    virtual ~MailingDelegate() = default;
    virtual void submittedEmail() {}
    virtual void cancelledEmail() {}
};

class MailingListForm : public UIViewController, public UITextFieldDelegate {
public:
    static constexpr double kStepDelay = 0.5;

    MailingListForm() = default;
    bool init() override;
    void loadView() override;
    void viewDidLoad() override;

    // One "@", a non-empty name before it, and after it two or more non-empty
    // labels separated by ".".
    static bool isValidAddress(const std::string& address);

    // Not owned.
    MailingDelegate* delegate() const { return delegate_; }
    void setDelegate(MailingDelegate* delegate) { delegate_ = delegate; }
    void setManager(MailingDelegate* manager) { setDelegate(manager); }

    UITextField* emailTextField();
    bool valid() const { return valid_; }

    // The buttons: the game goes busy and the address is validated 0.5 s later.
    void submitPressed(NSObject* sender = nullptr);
    void cancelPressed(NSObject* sender = nullptr);
    void closeTapped(NSObject* sender) { cancelPressed(sender); }
    // Validates the address in the field.
    void unleech();
    // Sends a validated address (0.5 s after the validation).
    void validEmail();

    // The form's two endings: remove the view, tell the delegate.
    void submit();
    void cancel() { cancelPressed(nullptr); }

    bool connectedToInternet() const;
    void setConnectionCheck(std::function<bool()> connected) { connected_ = std::move(connected); }

    // UITextFieldDelegate
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidEndEditing(UITextField* textField) override {}

protected:
    ~MailingListForm() override;

private:
    void endEditing();
    static void alert(const std::string& title, const std::string& message, const std::string& button);

    MailingDelegate* delegate_ = nullptr;
    UITextField* emailTextField_ = nullptr;  // owned by the view
    bool valid_ = false;
    std::function<bool()> connected_;
};
