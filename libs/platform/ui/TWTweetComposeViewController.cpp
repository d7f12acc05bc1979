/*
 * Runs the compose sheet: text, images and links are gathered until the sheet shows, loadView lays
 * them out on a dimmed overlay, and Send hands them to the installed TweetService. The service
 * lives in one function-local shared pointer, so setShared replaces or clears it for every later
 * caller. Send and Cancel both end through complete, which runs the completion handler at most
 * once.
 */
#include "ui/TWTweetComposeViewController.h"

#include "device/UIScreen.h"
#include "image/UIImage.h"
#include "text/UIFont.h"
#include "ui/UIColor.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace {
std::shared_ptr<TweetService>& installedService() {
    // Empty until setShared is called; setShared(nullptr) uninstalls the service again.
    static std::shared_ptr<TweetService> service;
    return service;
}
}  // namespace

TweetService* TweetService::shared() { return installedService().get(); }
void TweetService::setShared(std::shared_ptr<TweetService> service) { installedService() = std::move(service); }

bool TWTweetComposeViewController::canSendTweet() {
    TweetService* service = TweetService::shared();
    // Without an installed service nothing can be sent.
    return service && service->canSendTweet();
}

TWTweetComposeViewController::~TWTweetComposeViewController() {
    // Balances the retain taken for each image in addImage.
    for (UIImage* image : images_) image->release();
}

bool TWTweetComposeViewController::setInitialText(const std::string& text) {
    // viewDidAppear sets shown_, after which the content stays fixed and the setters answer false.
    if (shown_) return false;
    text_ = text;
    return true;
}

bool TWTweetComposeViewController::addImage(UIImage* image) {
    // Null is refused; each added image is retained once, so the same image added twice is
    // retained twice.
    if (shown_ || !image) return false;
    image->retain();
    images_.push_back(image);
    return true;
}

bool TWTweetComposeViewController::addURL(const std::string& url) {
    if (shown_ || url.empty()) return false;
    urls_.push_back(url);
    return true;
}

void TWTweetComposeViewController::loadView() {
    CGRect screen = UIScreen::mainScreen().bounds();
    auto* view = new UIView(screen);
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.4f));
    // The sheet sits 10 points in from each side and 40 from the top, 240 tall: on a
    // 320-point-wide screen it is 300 wide.
    const float w = screen.size.width - 20, h = 240;
    auto* sheet = new UIView(CGRectMake(10, 40, w, h));
    sheet->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(sheet);

    auto* bar = new UINavigationBar(CGRectMake(0, 0, w, UINavigationBar::kDefaultHeight));
    UINavigationItem* item = UINavigationItem::itemWithTitle("Tweet");
    item->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle("Cancel", UIBarButtonItemStyleBordered, this,
                                                              callfuncO_selector(TWTweetComposeViewController::cancelTapped)));
    item->setRightBarButtonItem(UIBarButtonItem::itemWithTitle("Send", UIBarButtonItemStyleDone, this,
                                                               callfuncO_selector(TWTweetComposeViewController::sendTapped)));
    bar->pushNavigationItem(item, false);
    sheet->addSubview(bar);
    bar->release();

    std::string text = text_;
    // Links are shown each on its own line after the text only in this label; text_ stays
    // unchanged and the service gets the links apart.
    for (const auto& url : urls_) text += "\n" + url;
    // The label leaves 110 points on the right for the picture, which is 85 wide and ends 10
    // points before the sheet's edge.
    auto* label = new UILabel(CGRectMake(10, UINavigationBar::kDefaultHeight + 8, w - 110, h - 60));
    label->setText(text);
    label->setNumberOfLines(0);
    label->setFont(UIFont::fontWithName("Helvetica", 15));
    sheet->addSubview(label);
    label->release();
    if (!images_.empty()) {
        auto* picture = new UIImageView(CGRectMake(w - 95, UINavigationBar::kDefaultHeight + 10, 85, 85));
        picture->setContentMode(UIViewContentModeScaleAspectFit);
        picture->setImage(images_.front());
        sheet->addSubview(picture);
        picture->release();
    }
    sheet->release();
    setView(view);
    view->release();
}

bool TWTweetComposeViewController::send() {
    // After completion Send does nothing; a refused tweet leaves completed_ false, so the sheet
    // stays open for another Send or a Cancel.
    if (completed_) return false;
    TweetService* service = TweetService::shared();
    if (!service || !service->sendTweet(text_, images_, urls_)) return false;
    complete(TWTweetComposeViewControllerResultDone);
    return true;
}

void TWTweetComposeViewController::cancel() {
    // Ignored once complete, so the handler never runs a second time.
    if (!completed_) complete(TWTweetComposeViewControllerResultCancelled);
}

void TWTweetComposeViewController::complete(TWTweetComposeViewControllerResult result) {
    // Set before the handler runs, so a send or cancel made from inside the handler does nothing.
    completed_ = true;
    // The handler may hold the last reference to whoever presented the sheet.
    retain();
    // Moved out and cleared first, so whatever the handler captured is let go right after this
    // call instead of living on with the sheet.
    CompletionHandler handler = std::move(completion_);
    completion_ = nullptr;
    if (handler) handler(result);
    release();
}
