#pragma once
// Second step of the making chain: ingredients dropped onto the dough in the
// bowl. Each tap on the dough drops one piece of the chosen ingredient,
// turned by a random multiple of 45 degrees; "Undo" takes the newest away.
// The pieces live in the scene until next writes their ids into the cookie.
#include <vector>

#include "foundation/PlistValue.h"
#include "scenes/MakingScene.h"

class ChooseIngredientsScene : public MakingScene, public CCSpriteTouchableTouchDelegate {
public:
    static constexpr const char* kSceneKey = "ChooseIngredientsScene";
    static ChooseIngredientsScene* node() { return makeScene<ChooseIngredientsScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // The dough in the bowl, and the pieces the cookie already holds.
    void addCookieToWorld(int doughId) override;
    int currentItem() const override;

    // The chosen ingredient becomes the one the next taps drop.
    void _didSelectItemInTable(int ingredientId) override;
    // A tap on the dough drops a piece.
    void _didTouchSprite(CCSpriteTouchable* sprite) override;

    // Places one piece of the current ingredient.
    void renderIngredients();
    void undo(NSObject* sender) override;
    void undoIngredients(NSObject* sender) { undo(sender); }
    // Writes the placed ids into the cookie, oldest first.
    void saveIngredients();

    // The pieces of this visit and their ids, oldest first.
    const std::vector<CCSpriteTouchable*>& placedPieces() const { return ingredientsArray_; }
    const std::vector<int>& placedIds() const { return ingredientsId_; }
    const PlistValue& currentIngredient() const { return ingredientsData_; }

protected:
    ~ChooseIngredientsScene() override;
    void removeSceneNodes() override;
    void saveBeforeNext() override;
    void resetOnBack() override;

private:
    void clearPieces();

    PlistValue ingredientsData_;
    std::vector<CCSpriteTouchable*> ingredientsArray_;  // retained
    std::vector<int> ingredientsId_;
};
