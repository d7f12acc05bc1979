#pragma once
// Where the share scenes (e-mail, tweet sheet, in-game Twitter) go back to:
// the scene that opened the share panel, when the scene manager records it as
// the eating scene or the cookie box; anywhere else, nowhere. And what the
// e-mail and tweet-sheet scenes show behind their sheets and alerts.
//
// Going to a share scene and back rebuilds the eating scene; it asks
// takeReturnToEating() at entry, so that it can show the cookie as the
// player left it. Main thread only.
class CCNode;
class SceneManager;

// True when it changed the scene.
bool returnToShareHost(SceneManager* manager);

// Whether the eating scene is being entered on the way back from a share
// scene; answered once per way back.
bool takeReturnToEating();

// The brick wall of the eating scene and the cookie box over the whole
// window, at the back of the scene (again at every call: one wall).
void addShareBackdrop(CCNode* scene);
