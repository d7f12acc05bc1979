#pragma once
// The mail composer, shown in the game: recipients, subject, a preview of the
// body and the attached picture under a bar with Cancel and Send.
//
// The game cannot send mail. Send writes the message as a draft file into the
// documents folder and hands it to the desktop's mail program (MailHandler);
// the result is then "saved", never "sent". canSendMail() is false where no
// mail program takes message files.
#include <string>
#include <vector>

#include "ui/MailMessage.h"
#include "ui/UIViewController.h"

class MFMailComposeViewController;
class UIBarButtonItem;

enum MFMailComposeResult : int {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

enum UIModalTransitionStyle : int {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal = 1,
    UIModalTransitionStyleCrossDissolve = 2,
};

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // `error` is empty unless the result is failed.
    virtual void mailComposeControllerDidFinishWithResult(MFMailComposeViewController* controller,
                                                          MFMailComposeResult result, const std::string& error) = 0;
};

class MFMailComposeViewController : public UIViewController {
public:
    static bool canSendMail();

    MFMailComposeViewController() = default;

    // Not owned.
    void setMailComposeDelegate(MFMailComposeViewControllerDelegate* d) { delegate_ = d; }
    MFMailComposeViewControllerDelegate* mailComposeDelegate() const { return delegate_; }

    void setToRecipients(const std::vector<std::string>& recipients) { message_.toRecipients = recipients; }
    void setSubject(const std::string& subject) { message_.subject = subject; }
    void setMessageBody(const std::string& body, bool isHTML);
    void addAttachmentData(const std::vector<uint8_t>& data, const std::string& mimeType, const std::string& fileName);
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }

    const ns::MailMessage& message() const { return message_; }
    // The draft file of the last Send ("" before one).
    const std::string& draftPath() const { return draftPath_; }

    void loadView() override;

    // What the bar's buttons do.
    void send();
    void cancel();
    void sendTapped(NSObject*) { send(); }
    void cancelTapped(NSObject*) { cancel(); }

protected:
    ~MFMailComposeViewController() override = default;

private:
    void finish(MFMailComposeResult result, const std::string& error);

    MFMailComposeViewControllerDelegate* delegate_ = nullptr;
    ns::MailMessage message_;
    std::string draftPath_;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyleCoverVertical;
    bool finished_ = false;
};
