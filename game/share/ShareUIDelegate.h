#pragma once
// What the share panel tells the scene that laid it over itself. A host
// answers all four.
class ShareUIDelegate {
public:
    virtual ~ShareUIDelegate() = default;
    // The panel is done: the host removes the layer it gave and enables its buttons.
    virtual void _didCloseShareUI() = 0;
    virtual void _didMoveToNextScene() = 0;
    // The panel changed to the in-game Twitter scene.
    virtual void _didMoveToNextSceneTwitter() = 0;
    // The panel changed to the e-mail scene.
    virtual void _didMoveToNextSceneEmail() = 0;
};
