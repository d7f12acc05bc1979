// The cross-promotion pop-up: the title's one-line limit on phones and
// tablets, what the close button and the link report, the badge, and the
// icon fetched from the loopback server (PNG, gzip, junk, other schemes), and
// how it follows the device's orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "PromoTestSupport.h"
#include "device/DeviceProfile.h"
#include "device/UIDevice.h"
#include <fstream>
#include "image/UIImage.h"
#include "services/BorderedImageView.h"
#include "services/vnFeaturedAppUIView.h"
#include "ui/ControlText.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIViewController.h"

namespace {

// Records each delegate callback in order, so a test can check exactly which calls a press
// produced.
struct PressRecorder : vnFeaturedAppUIViewDelegate {
    std::vector<std::string> calls;
    void didCancelPressed() override { calls.push_back("didCancelPressed"); }
    void didLinkPressed() override { calls.push_back("didLinkPressed"); }
};

class PopUpViewTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        view = new vnFeaturedAppUIView();
        view->setDelegate(&presses);
        saveFile = vnFeatSavedFile::load();
        // The loaded file is retained here and released in TearDown, so it outlives every showing
        // in a test.
        saveFile->retain();
    }
    void TearDown() override {
        // dismissAll runs before the release, so no board or layer stays in the key window for the
        // next test.
        view->dismissAll();
        view->release();
        saveFile->release();
        PromoTest::TearDown();
    }
    FeaturedReply reply(FakeFieldList fields = FakePromo::featuredFields()) {
        return vnFeaturedAppManager::parseReply(FakePromo::featuredReply(fields));
    }

    vnFeaturedAppUIView* view = nullptr;
    vnFeatSavedFile* saveFile = nullptr;
    PressRecorder presses;
};

TEST_F(PopUpViewTest, TheTitleShrinksUpTo22CharactersAndWrapsFrom23) {
    struct Case {
        const char* device;
        std::string title;
        bool wraps;
        float y;
    };
    // Up to 22 characters, the title stays on one line and shrinks to fit. From 23 it wraps, with
    // unlimited lines and a height taken from the measured text. On a tablet a wrapped title moves
    // up 35 points, from y 15 to -20. The phone's y stays 10 either way.
    const Case cases[] = {
        {"phone", std::string(22, 'W'), false, 10},
        {"phone", std::string(23, 'W'), true, 10},
        {"tablet", std::string(22, 'W'), false, 15},
        {"tablet", std::string(23, 'W'), true, 15 - 35},
        // Characters count, not bytes: 22 accented letters are 44 bytes.
        {"phone", [] { std::string t; for (int i = 0; i < 22; ++i) t += "\xC3\xA9"; return t; }(), false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.title.size()) + " bytes");
        ScopedDeviceProfile profile(*DeviceProfile::preset(c.device));
        // The scale depends on the device profile, so it is read inside each row's scope. Every
        // frame value except the title's y is a base size times s.
        const float s = vnFeaturedAppUIView::scale();
        view->showFeaturedPopUp(reply(FakePromo::with(FakePromo::featuredFields(), "title", c.title)), saveFile);
        UILabel* title = view->boardTitle();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->numberOfLines(), c.wraps ? 0 : 1);
        EXPECT_EQ(title->adjustsFontSizeToFitWidth(), !c.wraps);
        EXPECT_FLOAT_EQ(title->frame().origin.x, 25 * s);
        EXPECT_FLOAT_EQ(title->frame().origin.y, c.y);
        EXPECT_FLOAT_EQ(title->frame().size.width, 250 * s);
        if (c.wraps) {
            // The text is measured at the unscaled width of 250, and the frame height is s times
            // that measured height.
            const CGSize wrapped = ui_text::measure(c.title, title->font(), 250);
            EXPECT_GT(wrapped.height, ui_text::measure(c.title, title->font()).height) << "on two lines at least";
            EXPECT_FLOAT_EQ(title->frame().size.height, s * wrapped.height);
        } else {
            EXPECT_FLOAT_EQ(title->frame().size.height, 30 * s);
        }
        EXPECT_FLOAT_EQ(view->popBoard()->frame().size.width, 300 * s);
        EXPECT_FLOAT_EQ(view->popBoard()->frame().size.height, 155 * s);
        EXPECT_FLOAT_EQ(view->boardView()->frame().origin.y, 57 * s);
        view->dismissAll();
    }
}

TEST_F(PopUpViewTest, CloseCancelsAndTheLinkDoesNot) {
    struct Case {
        const char* name;
        std::function<UIButton*(vnFeaturedAppUIView*)> button;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"close", [](vnFeaturedAppUIView* v) { return v->cancelButton(); }, {"didCancelPressed"}},
        {"link", [](vnFeaturedAppUIView* v) { return v->urlButton(); }, {"didLinkPressed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presses.calls.clear();
        saveFile->isFirstLaunch = true;
        view->showFeaturedPopUp(reply(), saveFile);
        UIWindow* window = UIApplication::sharedApplication()->keyWindow();
        ASSERT_EQ(window->subviews().size(), 2u) << "the dimming layer and the container";
        // The buttons act on touch down, so this single event is enough to press them.
        c.button(view)->sendActionsForControlEvents(UIControlEventTouchDown);
        EXPECT_EQ(presses.calls, c.calls);
        EXPECT_FALSE(view->isPopUpShown());
        EXPECT_TRUE(window->subviews().empty());
        EXPECT_FALSE(vnFeatSavedFile::load()->isFirstLaunch) << "cleared and saved";
    }
}

TEST_F(PopUpViewTest, TheBadgeIsFreeOnlyForExactlyTrue) {
    // The bundle pictures are written for the test, in two sizes to tell them apart.
    TempDir bundle("zc-promo-bundle");
    auto write = [&](const char* name, int w) {
        // Widths 7 and 9 tell the two badge pictures apart. Only the exact lowercase "true" picks
        // the free picture of width 7.
        std::ofstream(bundle.str() + "/" + name, std::ios::binary) << FakePromo::pngBytes(w, 4);
    };
    write("unlockall_freeloadButton.png", 7);
    write("unlockall_downloadButton.png", 9);
    ns::setBundlePath(bundle.str());
    const std::pair<const char*, int> cases[] = {{"true", 7}, {"TRUE", 9}, {"yes", 9}, {"false", 9}};
    for (const auto& [isFree, width] : cases) {
        SCOPED_TRACE(isFree);
        view->showFeaturedPopUp(reply(FakePromo::with(FakePromo::featuredFields(), "isFree", isFree)), saveFile);
        ASSERT_NE(view->freeImage()->image(), nullptr);
        EXPECT_EQ(view->freeImage()->image()->size().width, width);
        view->dismissAll();
    }
    // The bundle path is reset so later tests do not read from the temporary directory.
    ns::setBundlePath("");
}

TEST_F(PopUpViewTest, TheIconComesThroughTheHttpLayerOrNotAtAll) {
    struct Case {
        const char* name;
        std::string url;
        FakeReply reply;
        bool shown;
    };
    const std::string png = FakePromo::pngBytes(57, 57);
    // Gzip replies are unpacked. A PNG cut to 60 bytes, an HTML body, a file URL and a 1 by 20000
    // picture all leave the board without an icon.
    const Case cases[] = {
        {"PNG", server.url("/icon.png"), FakeReply::bytes(png, "image/png"), true},
        {"gzip", server.url("/icon.png"), FakeReply::gzipped(FakeReply::bytes(png, "image/png")), true},
        {"not a picture", server.url("/icon.png"), FakeReply::bytes("<html>nope</html>", "image/png"), false},
        {"cut picture", server.url("/icon.png"), FakeReply::bytes(png.substr(0, 60), "image/png"), false},
        {"404", server.url("/icon.png"), FakeReply::bytes(png, "image/png"), false},
        {"file scheme", "file:///etc/hostname", FakeReply::bytes(png, "image/png"), false},
        {"huge picture", server.url("/icon.png"), FakeReply::bytes(FakePromo::pngBytes(1, 20000), "image/png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoute("/icon.png", c.reply);
        // The route still serves the PNG, but the next request to it fails once with a 404.
        if (std::string(c.name) == "404") server.failNext("/icon.png", 1, FakeReply::text("gone", 404));
        view->showFeaturedPopUp(reply(FakePromo::with(FakePromo::featuredFields(), "iconurl", c.url)), saveFile);
        // The wait lasts until the download ends; the board must be up whatever the outcome.
        ASSERT_TRUE(pumpUntil([&] { return !view->isIconDownloading(); }));
        ASSERT_TRUE(view->isPopUpShown()) << "shown with or without its icon";
        EXPECT_EQ(view->appIcon()->image() != nullptr, c.shown);
        view->dismissAll();
    }
}

TEST_F(PopUpViewTest, TakingThePopUpDownCancelsTheIconDownload) {
    server.setRoute("/icon.png", FakeReply::stall());
    view->showFeaturedPopUp(reply(FakePromo::with(FakePromo::featuredFields(), "iconurl", server.url("/icon.png"))),
                            saveFile);
    ASSERT_TRUE(server.waitForRequests(1));
    // Closing the board must end the stalled download at once, not when the reply comes.
    view->closeFeaturedAppPop();
    EXPECT_FALSE(view->isIconDownloading());
    server.releaseStalled();
    EXPECT_TRUE(pumpUntilIdle());
    // The reply released after the close must not put an icon back.
    EXPECT_EQ(view->appIcon(), nullptr);
}

TEST_F(PopUpViewTest, ATouchOnTheViewClosesTheThankYouBoard) {
    view->showVerificationPopUp();
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    EXPECT_EQ(view->superview(), window);
    ASSERT_NE(view->boardTitleVerificationPopup(), nullptr);
    EXPECT_EQ(view->boardTitleVerificationPopup()->text(), vnFeaturedAppUIView::kThankYouText);
    // A touch ending anywhere on the view, even with no touches passed, closes the thank-you
    // board.
    view->touchesEnded({}, nullptr);
    EXPECT_FALSE(view->isShowVerificationPopupAppear());
    EXPECT_TRUE(window->subviews().empty());
}

// The pop-up follows the device only with auto-rotate on, only to the
// orientations of its own mode, and then as far as the status bar has turned.
TEST_F(PopUpViewTest, AutoRotateTurnsThePopUpToTheStatusBarForOrientationsOfItsMode) {
    // The controller gives the interface orientation a place to be set. The local reference is
    // released once it is handed to the window.
    auto* controller = new UIViewController();
    UIApplication::sharedApplication()->keyWindow()->setRootViewController(controller);
    controller->release();
    UIDevice& device = UIDevice::currentDevice();
    const float quarter = float(M_PI / 2);
    struct Case {
        const char* name;
        bool autoRotate, landscape;
        UIDeviceOrientation turnedTo;
        UIInterfaceOrientation statusBar;
        float angle;  // of the board's container afterwards
    };
    // A landscape board starts turned +π/2 and stays there with auto-rotate off or for a face-up
    // device. It follows only landscape turns, to whichever side the status bar shows. A portrait
    // board stays at 0, even for upside down or landscape.
    const Case cases[] = {
        {"portrait, upside down", true, false, UIDeviceOrientationPortraitUpsideDown,
         UIInterfaceOrientationPortrait, 0},
        {"portrait ignores landscape", true, false, UIDeviceOrientationLandscapeLeft,
         UIInterfaceOrientationLandscapeLeft, 0},
        {"landscape right", true, true, UIDeviceOrientationLandscapeRight, UIInterfaceOrientationLandscapeRight,
         quarter},
        {"landscape left", true, true, UIDeviceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeLeft,
         -quarter},
        {"landscape ignores face up", true, true, UIDeviceOrientationFaceUp, UIInterfaceOrientationLandscapeLeft,
         quarter},
        {"off", false, true, UIDeviceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeLeft, quarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from unknown makes the later setOrientation a real change for every row.
        device.setOrientation(UIDeviceOrientationUnknown);
        view->setIsLandscapeOrientation(c.landscape);
        view->setIsAutoRotateEnabled(c.autoRotate);
        view->showFeaturedPopUp(reply(), saveFile);
        // Orientation notifications are on only while an auto-rotating board is showing.
        EXPECT_EQ(device.isGeneratingDeviceOrientationNotifications(), c.autoRotate);
        // The status bar is turned before the device, because the board takes its angle from the
        // status bar.
        controller->setInterfaceOrientation(c.statusBar);
        device.setOrientation(c.turnedTo);
        ASSERT_NE(view->popBoard(), nullptr);
        const CGAffineTransform t = view->popBoard()->superview()->transform();
        // For a rotation transform, atan2(b, a) is the angle.
        EXPECT_NEAR(std::atan2(t.b, t.a), c.angle, 1e-5);
        view->closeFeaturedAppPop();
        // Closing the board stops the observation and turns the device notifications off again.
        EXPECT_FALSE(view->isObservingRotation());
        EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
    }
    // Portrait and no root controller are put back for the tests that follow.
    device.setOrientation(UIDeviceOrientationPortrait);
    UIApplication::sharedApplication()->keyWindow()->setRootViewController(nullptr);
}

}  // namespace
