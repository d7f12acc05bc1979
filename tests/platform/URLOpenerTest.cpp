// Pages opened outside the game: only plain web and mail links reach the desktop's
// opener, nothing is opened without a window, and tests can take the opener's place.
#include <gtest/gtest.h>

#include "ui/UIApplication.h"
#include "ui/URLOpener.h"

// Only the lowercase http, https and mailto schemes pass, with no spaces or line breaks; an
// uppercase scheme, a leading "--", other schemes and the empty string fail, while a bare
// "mailto:" passes. openURLOnDesktop returns false for the file URL that the check rejects.
TEST(URLOpener, OnlyPlainWebLinksArePassedOn) {
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://apps.example/rate/1", true},
        {"http://example.org/a?b=c&d=e", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--x", false},
        {"HTTPS://example.org", false},
        {"mailto:friend@example.org?subject=Cookie", true},
        {"mailto:", true},
        {"mailto:a@example.org?body=two words", false},
        {"mailtox:a@example.org", false},
        {"smb://host/share", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ns::isOpenableURL(c.url), c.openable) << c.url;
    EXPECT_FALSE(ns::openURLOnDesktop("file:///etc/passwd"));
}

// Before the application starts, openURL fails. With an opener set, each URL, even "x:y", is
// handed to it and its answer is returned; "x:y" has 3 characters, so the answer is false.
TEST(URLOpener, TheApplicationAsksItsOpenerAndRefusesWithoutOne) {
    UIApplication* app = UIApplication::sharedApplication();
    ASSERT_FALSE(app->isStarted());
    EXPECT_FALSE(app->openURL("https://apps.example/rate/1")) << "no window to show the page in";

    std::vector<std::string> asked;
    app->setURLOpener([&](const std::string& url) {
        asked.push_back(url);
        return url.size() > 10;
    });
    EXPECT_TRUE(app->openURL("https://apps.example/rate/1"));
    EXPECT_FALSE(app->openURL("x:y"));
    EXPECT_EQ(asked, (std::vector<std::string>{"https://apps.example/rate/1", "x:y"}));
    // Cleared while asked is still in scope, since the opener captures it by reference; with no
    // opener, openURL fails again.
    app->setURLOpener({});
    EXPECT_FALSE(app->openURL("https://apps.example/rate/1"));
}
