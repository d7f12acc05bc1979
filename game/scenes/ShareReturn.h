#pragma once
// Where the share scenes (e-mail, tweet sheet, in-game Twitter) go back to:
// the scene that opened the share panel, when the scene manager records it as
// the eating scene or the cookie box; anywhere else, nowhere.
class SceneManager;

// True when it changed the scene.
bool returnToShareHost(SceneManager* manager);
