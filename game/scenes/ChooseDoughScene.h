#pragma once
// First step of the making chain: the dough flavour. A choice in the chooser
// tints the dough on the tray at once; back returns to the main menu with
// flavour 1.
#include "scenes/MakingScene.h"

class ChooseDoughScene : public MakingScene, public CCSpriteTouchableDelegate {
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

protected:
    ~ChooseDoughScene() override = default;

    void resetOnBack() override;
};
