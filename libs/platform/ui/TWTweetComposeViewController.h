#pragma once
// The system's tweet sheet: a text, pictures and links, sent by the desktop's
// Twitter account service. Linux has no such service, so canSendTweet() is
// false unless a test installs one (TweetService).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIViewController.h"

class UIImage;

enum TWTweetComposeViewControllerResult : int {
    TWTweetComposeViewControllerResultCancelled = 0,
    TWTweetComposeViewControllerResultDone = 1,
};

// Who posts a finished sheet. None is installed on Linux.
class TweetService {
public:
    virtual ~TweetService() = default;
    virtual bool canSendTweet() = 0;
    // Posts the tweet; false when it could not.
    virtual bool sendTweet(const std::string& text, const std::vector<UIImage*>& images,
                           const std::vector<std::string>& urls) = 0;

    // Null unless installed.
    static TweetService* shared();
    static void setShared(std::shared_ptr<TweetService> service);
};

class TWTweetComposeViewController : public UIViewController {
public:
    using CompletionHandler = std::function<void(TWTweetComposeViewControllerResult)>;

    static bool canSendTweet();

    TWTweetComposeViewController() = default;

    // Each answers false once the sheet is shown (it can no longer change).
    bool setInitialText(const std::string& text);
    bool addImage(UIImage* image);
    bool addURL(const std::string& url);
    const std::string& initialText() const { return text_; }
    const std::vector<UIImage*>& images() const { return images_; }
    const std::vector<std::string>& urls() const { return urls_; }

    // Kept by the sheet until it has run (it may keep its caller alive).
    void setCompletionHandler(CompletionHandler handler) { completion_ = std::move(handler); }

    void loadView() override;
    void viewDidAppear(bool animated) override { shown_ = true; }

    // What the sheet's buttons do: Send posts through the service (done when it
    // took the tweet, else the sheet stays), Cancel ends it.
    bool send();
    void cancel();
    void sendTapped(NSObject*) { send(); }
    void cancelTapped(NSObject*) { cancel(); }

protected:
    ~TWTweetComposeViewController() override;

private:
    void complete(TWTweetComposeViewControllerResult result);

    std::string text_;
    std::vector<UIImage*> images_;  // retained
    std::vector<std::string> urls_;
    CompletionHandler completion_;
    bool shown_ = false;
    bool completed_ = false;
};
