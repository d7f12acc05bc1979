#pragma once
// First step of the making chain: the dough flavour. A choice in the chooser
// tints the dough on the tray at once; back returns to the main menu with
// flavour 1.
#include "scenes/MakingScene.h"
#include "scenes/RateMeChecker.h"
#include "services/MailingListManager.h"

// Tags of the dough scene's alerts.
inline constexpr int kRateMeAlertTag = 14;
inline constexpr int kConnectionFailedAlertTag = 2;

class ChooseDoughScene : public MakingScene, public CCSpriteTouchableDelegate, public MailingListManagerDelegate {
public:
    static constexpr const char* kSceneKey = "ChooseDoughScene";
    static ChooseDoughScene* node() { return makeScene<ChooseDoughScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // Nothing to reset: the dough keeps the flavour of the last visit.
    void resetComponents() {}
    // Builds the interface before the chooser, and the chooser starts at the current flavour.
    void loadSystem() override;
    void addSceneProps() override;
    // Draws the dough in the colour of the flavour.
    void addCookieToWorld(int doughId) override;

    void _didSelectItemInTable(int doughId) override;
    void _didFinishDownloading() override;
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

    // --- prompts after the main menu's start button
    // The rate-me prompt and the mailing-list form, as the launch counters allow.
    void showPrompts();
    bool rateMeChecker() { return rateMe_.rateMeChecker(); }
    const RateMeChecker& rateMe() const { return rateMe_; }
    // Opens the store's rating page, or tells that it cannot.
    void tapRateMe();
    void MailingListEmailSubmitted() override;
    void MailingListEmailCancelled() override;

protected:
    ~ChooseDoughScene() override;

    void resetOnBack() override;
    void answerAlert(UIAlertView* alertView, int buttonIndex) override;

private:
    void mailingListFormClosed();

    RateMeChecker rateMe_;
};
