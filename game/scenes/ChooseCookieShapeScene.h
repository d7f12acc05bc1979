#pragma once
// Fourth step of the making chain: the cookie's shape. A choice in the
// chooser shows that shape on the tray at once, in the dough's colour; the
// bake, frosting and topping scenes draw the shape chosen here. Back returns
// to the ingredients scene (past the mixing) with shape 1.
#include "foundation/PlistValue.h"
#include "scenes/MakingScene.h"

class ChooseCookieShapeScene : public MakingScene {
public:
    static constexpr const char* kSceneKey = "ChooseShape";
    static ChooseCookieShapeScene* node() { return makeScene<ChooseCookieShapeScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // The chooser and the picture start at the current shape.
    void loadSystem() override;
    void addSceneProps() override;
    // Draws the shape in the dough's colour, replacing the one on show.
    void addCookieToWorld(int shapeId) override;

    void _didSelectItemInTable(int shapeId) override;

    // The catalogue entry of the shape on show.
    const PlistValue& shapeData() const { return shapeData_; }

protected:
    ~ChooseCookieShapeScene() override = default;
    void resetOnBack() override;

private:
    PlistValue shapeData_;
};
