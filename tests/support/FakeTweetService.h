#pragma once
// A tweet service for the tweet sheet's tests (the desktop has none): it
// answers canSendTweet as told and keeps what it was asked to send.
#include <string>
#include <vector>

#include "ui/TWTweetComposeViewController.h"

class FakeTweetService : public TweetService {
public:
    bool can = true;
    struct Tweet {
        std::string text;
        size_t images;
        std::vector<std::string> urls;
    };
    std::vector<Tweet> sent;
    bool canSendTweet() override { return can; }
    bool sendTweet(const std::string& text, const std::vector<UIImage*>& images,
                   const std::vector<std::string>& urls) override {
        sent.push_back({text, images.size(), urls});
        return true;
    }
};
