/*
 * Shows the mailing-list form and carries an address through checking and sending. loadView lays a
 * dimmed full-screen view with a centred white panel holding a prompt, the address field, Submit
 * and Cancel. Submit makes the game busy and, kStepDelay later, unleech runs the same check as the
 * field's Done key (textFieldShouldReturn). An empty or malformed address clears the busy state
 * and alerts. A good one sets valid_ and schedules validEmail after another delay. validEmail logs
 * the address, stores it, thanks or warns the player, and calls submit, which removes the view and
 * tells the delegate. Cancel clears the field, tells the delegate and removes the view.
 */
#include "services/MailingListForm.h"

#include "assets/AssetManager.h"
#include "assets/DeviceClass.h"
#include "foundation/TextParts.h"
#include "device/UIScreen.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "services/MailingListManager.h"
#include "services/PopUpFrequencyRule.h"
#include "services/vnEventLogs.h"
#include "shell/GameText.h"
#include "ui/BusyAgent.h"
#include "ui/UIAlertView.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"

namespace {
constexpr float kPanelWidth = 280, kPanelHeight = 200;
}  // namespace

// Cancels any pending unleech or validEmail, which would otherwise run on a freed form.
MailingListForm::~MailingListForm() { NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this); }

bool MailingListForm::init() { return UIViewController::init(); }

void MailingListForm::loadView() {
    CGRect screen = UIScreen::mainScreen().bounds();
    auto* view = new UIView(screen);
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.5f));

    // The panel is 280 by 200 around the centre. On a phone its frame starts at (20, 120); on a
    // tablet it starts at (244, 412).
    const CGPoint centre = isTablet() ? CGPointMake(384, 512) : CGPointMake(160, 220);
    const float w = kPanelWidth, h = kPanelHeight;
    auto* panel = new UIView(CGRectMake(centre.x - w / 2, centre.y - h / 2, w, h));
    panel->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(panel);

    auto* label = new UILabel(CGRectMake(10, 10, w - 20, 30));
    label->setText(localized("Join our mailing list"));
    label->setTextAlignment(UITextAlignmentCenter);
    panel->addSubview(label);
    // Released once added: the panel holds it from here, as it holds the field below, so
    // emailTextField_ lives only as long as the view.
    label->release();

    emailTextField_ = new UITextField(CGRectMake(20, 50, w - 40, 30));
    emailTextField_->setBorderStyle(UITextBorderStyleRoundedRect);
    emailTextField_->setPlaceholder(localized("Your e-mail address"));
    emailTextField_->setKeyboardType(UIKeyboardTypeEmailAddress);
    emailTextField_->setReturnKeyType(UIReturnKeyDone);
    emailTextField_->setAutocorrectionType(UITextAutocorrectionTypeNo);
    emailTextField_->setDelegate(this);
    panel->addSubview(emailTextField_);
    emailTextField_->release();

    UIButton* submit = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    submit->setFrame(CGRectMake(w / 2 - 50, 95, 100, 40));
    submit->setTitle(localized("Submit"), UIControlStateNormal);
    submit->addTarget(this, control_selector(MailingListForm::submitPressed), UIControlEventTouchUpInside);
    panel->addSubview(submit);

    UIButton* cancel = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    // Placed at y = 200 - 55 = 145, below Submit, which spans y 95 to 135.
    cancel->setFrame(CGRectMake(w / 2 - 50, h - 55, 100, 40));
    cancel->setTitle(localized("Cancel"), UIControlStateNormal);
    cancel->addTarget(this, control_selector(MailingListForm::closeTapped), UIControlEventTouchUpInside);
    panel->addSubview(cancel);

    panel->release();
    setView(view);
    view->release();
}

// Each load starts unvalidated, so validEmail sends nothing until the check has passed again.
void MailingListForm::viewDidLoad() { valid_ = false; }

UITextField* MailingListForm::emailTextField() {
    // Asking for the view runs loadView if needed, so the field exists afterwards.
    view();  // loads the view, which makes the field
    return emailTextField_;
}

bool MailingListForm::isValidAddress(const std::string& address) {
    std::vector<std::string> parts = TextParts::split(address, '@');
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return false;
    std::vector<std::string> labels = TextParts::split(parts[1], '.');
    if (labels.size() < 2) return false;
    for (const std::string& label : labels)
        if (label.empty()) return false;
    return true;
}

bool MailingListForm::connectedToInternet() const {
    // An injected check takes precedence over PopUpFrequencyRule's.
    const bool up = connected_ ? connected_() : PopUpFrequencyRule::connectedToInternet();
    if (!up) NSLogDebug("The internet is down.");
    return up;
}

void MailingListForm::alert(const std::string& title, const std::string& message, const std::string& button) {
    UIAlertView::alertWithTitle(title, message, nullptr, button, {})->show();
}

void MailingListForm::endEditing() {
    // Resigned only while editing, so the keyboard is gone before an alert appears.
    if (emailTextField_ && emailTextField_->isEditing()) emailTextField_->resignFirstResponder();
}

void MailingListForm::submitPressed(NSObject*) {
    // The busy state shows at once; the check runs kStepDelay (0.5 s) later.
    BusyAgent::defaultAgent()->makeBusy(true);
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(MailingListForm::unleech), kStepDelay);
}

// The Submit button takes the same path as the Done key.
void MailingListForm::unleech() { textFieldShouldReturn(emailTextField()); }

void MailingListForm::textFieldDidBeginEditing(UITextField* textField) { textField->setPlaceholder(""); }

bool MailingListForm::textFieldShouldReturn(UITextField* textField) {
    // A null field counts as empty.
    const std::string text = textField ? textField->text() : std::string();
    if (text.empty()) {
        valid_ = false;
        endEditing();
        alert("", localized("Empty email address"), localized("Ok"));
        // Each failure clears the busy state that Submit set, and returns false so the Done key
        // does not end editing on its own.
        BusyAgent::defaultAgent()->makeBusy(false);
        return false;
    }
    if (!isValidAddress(text)) {
        BusyAgent::defaultAgent()->makeBusy(false);
        valid_ = false;
        endEditing();
        alert("", localized("Invalid email address!"), localized("Ok"));
        return false;
    }
    valid_ = true;
    // Busy is set again because the Done key reaches here without Submit.
    BusyAgent::defaultAgent()->makeBusy(true);
    // validEmail runs another kStepDelay later and checks valid_ once more.
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(MailingListForm::validEmail), kStepDelay);
    endEditing();
    return true;
}

void MailingListForm::validEmail() {
    UITextField* field = emailTextField();
    // Returns quietly if the field is empty, as it is after an earlier send cleared it.
    if (!field || field->text().empty()) return;
    if (!valid_) {
        BusyAgent::defaultAgent()->makeBusy(false);
        alert("", localized("Please check your email address."), localized("Ok"));
        return;
    }
    const std::string address = field->text();
    // The event log escapes the value and keeps it until the server has it.
    vnEventLogs::sharedInstance()->logEvent("email", address);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(address, kDefaultsFirstEmail);
    // Cleared only after the address has been copied out.
    field->setText("");
    defaults.setBool(true, kDefaultsMailingForSubmitted);
    defaults.synchronize();
    BusyAgent::defaultAgent()->makeBusy(false);
    // The connection check chooses only the message; the address was logged and stored either way.
    if (connectedToInternet())
        alert("", localized("Thank you for signing up with us!"), localized("Ok"));
    else
        alert(localized("Connection error"),
              localized("It appears that there's no internet connection, will auto resend next time."),
              localized("Dismiss"));
    submit();
}

void MailingListForm::submit() {
    // The retain keeps the form alive if the delegate drops its last reference during the
    // callback.
    retain();
    if (isViewLoaded()) view()->removeFromSuperview();
    if (delegate_) delegate_->submittedEmail();
    release();
}

void MailingListForm::cancelPressed(NSObject*) {
    retain();
    // Unlike submit, this path tells the delegate before it removes the view.
    if (emailTextField_) emailTextField_->setText("");
    if (delegate_) delegate_->cancelledEmail();
    if (isViewLoaded()) view()->removeFromSuperview();
    release();
}
