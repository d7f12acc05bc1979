/*
 * Builds the composer's screen from the message set on it and turns Send into a draft file handed
 * to the mail program through MailHandler. send serializes the message, writes it with
 * writeNewDraft into the documents folder, keeps the path and asks the shared MailHandler to open
 * the file. cancel and every outcome of send end in finish, which tells the delegate. After the
 * first finish, send and cancel do nothing.
 */
#include "ui/MFMailComposeViewController.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "device/UIScreen.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "image/ImageDecoder.h"
#include "image/UIImage.h"
#include "text/UIFont.h"
#include "ui/MailHandler.h"
#include "ui/UIColor.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace {

// Writes the whole text into a new file of the folder (never over another
// one); answers its path, or "" and the reason.
std::string writeNewDraft(const std::string& folder, const std::string& text, std::string* error) {
    // The draft name is the local time to the second. Further drafts within the same second get
    // -1, -2 and so on, up to -999.
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (int n = 0; n < 1000; ++n) {
        std::string path = folder + "/Mail draft " + stamp + (n ? "-" + std::to_string(n) : "") + ".eml";
        // O_EXCL makes creation fail on an existing file, so no file is overwritten. Only EEXIST
        // moves on to the next name; any other error ends the attempt with its reason.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *error = std::strerror(errno);
            return "";
        }
        size_t done = 0;
        // Loops over partial writes and retries on EINTR. Any other failure, or a write of zero
        // bytes, leaves done short, which the check below counts as failure.
        while (done < text.size()) {
            ssize_t w = write(fd, text.data() + done, text.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += size_t(w);
        }
        // fsync makes the file reach the disk before the mail program is started on it, and a
        // failing close also counts as failure. A part-written file is removed rather than left
        // behind.
        bool ok = done == text.size() && fsync(fd) == 0;
        if (close(fd) != 0) ok = false;
        if (!ok) {
            *error = "the draft could not be written";
            unlink(path.c_str());
            return "";
        }
        return path;
    }
    *error = "no free draft name";
    return "";
}

}  // namespace

bool MFMailComposeViewController::canSendMail() { return ns::MailHandler::shared().canOpenMessages(); }

void MFMailComposeViewController::setMessageBody(const std::string& body, bool isHTML) {
    message_.body = body;
    message_.bodyIsHTML = isHTML;
}

void MFMailComposeViewController::addAttachmentData(const std::vector<uint8_t>& data, const std::string& mimeType,
                                                    const std::string& fileName) {
    message_.attachments.push_back({data, mimeType, fileName});
}

void MFMailComposeViewController::loadView() {
    CGRect screen = UIScreen::mainScreen().bounds();
    auto* view = new UIView(screen);
    view->setBackgroundColor(UIColor::whiteColor());
    const float w = screen.size.width, bar = UINavigationBar::kDefaultHeight;

    auto* navigation = new UINavigationBar(CGRectMake(0, 0, w, bar));
    UINavigationItem* item = UINavigationItem::itemWithTitle("New Message");
    item->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle("Cancel", UIBarButtonItemStyleBordered, this,
                                                              callfuncO_selector(MFMailComposeViewController::cancelTapped)));
    item->setRightBarButtonItem(UIBarButtonItem::itemWithTitle("Send", UIBarButtonItemStyleDone, this,
                                                               callfuncO_selector(MFMailComposeViewController::sendTapped)));
    navigation->pushNavigationItem(item, false);
    view->addSubview(navigation);
    navigation->release();

    // Labels stack down from 8 below the bar, each 6 below the last: after the two 22-high lines,
    // y is bar + 64.
    float y = bar + 8;
    auto addLine = [&](const std::string& text, float height, int lines) {
        auto* label = new UILabel(CGRectMake(10, y, w - 20, height));
        label->setText(text);
        label->setNumberOfLines(lines);
        label->setFont(UIFont::fontWithName("Helvetica", 15));
        view->addSubview(label);
        label->release();
        y += height + 6;
    };
    std::string to;
    for (const auto& r : message_.toRecipients) to += (to.empty() ? "" : ", ") + r;
    addLine("To: " + to, 22, 1);
    addLine("Subject: " + message_.subject, 22, 1);
    // The body takes 45% of the height left under the two lines; on a 480-high screen that is (480
    // − bar − 64) × 0.45.
    const float bodyHeight = (screen.size.height - y) * 0.45f;
    // Zero lines lets the label use as many lines as it needs; an HTML body is shown as its plain
    // text.
    addLine(message_.bodyIsHTML ? ns::plainTextOfHTML(message_.body) : message_.body, bodyHeight, 0);

    // The first attachment that is a picture, fitted into what is left.
    for (const auto& a : message_.attachments) {
        CGImage picture;
        // Attachments that do not decode as images are skipped. The image view takes the screen
        // below the body, down to 10 from the bottom, and scales the picture to fit without
        // distortion.
        if (!ns::decodeImage(a.data.data(), a.data.size(), picture)) continue;
        UIImage* image = UIImage::imageWithCGImage(std::move(picture));
        if (!image) continue;
        auto* imageView = new UIImageView(CGRectMake(10, y, w - 20, screen.size.height - y - 10));
        imageView->setContentMode(UIViewContentModeScaleAspectFit);
        imageView->setImage(image);
        view->addSubview(imageView);
        imageView->release();
        break;
    }
    setView(view);
    view->release();
}

void MFMailComposeViewController::send() {
    if (finished_) return;
    std::string error;
    std::string path = writeNewDraft(ns::documentsPath(), message_.serialize(), &error);
    if (path.empty()) {
        NSLog("MFMailComposeViewController: cannot write the draft: %s", error.c_str());
        finish(MFMailComposeResultFailed, error);
        return;
    }
    // Kept even when no program takes the file, so draftPath names the file left in the documents
    // folder.
    draftPath_ = path;
    if (!ns::MailHandler::shared().openMessage(path)) {
        NSLog("MFMailComposeViewController: no mail program took the draft %s", path.c_str());
        finish(MFMailComposeResultFailed, "no mail program took the draft");
        return;
    }
    // A handed-over file is reported as saved, never sent; whether the mail program accepted it is
    // not known.
    finish(MFMailComposeResultSaved, "");
}

void MFMailComposeViewController::cancel() {
    if (!finished_) finish(MFMailComposeResultCancelled, "");
}

void MFMailComposeViewController::finish(MFMailComposeResult result, const std::string& error) {
    // Set before the delegate is told, so a send or cancel that comes from inside the callback is
    // ignored.
    finished_ = true;
    // Held across the callback, since the delegate may release the controller there.
    retain();
    if (delegate_) delegate_->mailComposeControllerDidFinishWithResult(this, result, error);
    release();
}
