#pragma once
// The picture every share sends: the share background, the cookie and its
// toppings, the size of the window in pixels, composed off screen and stored
// as PNG data in the user defaults under "cookieToPublish" (replacing the
// previous one; it lasts across launches). A generator serves one run:
//
//   SharePhotoGenerator* g = new SharePhotoGenerator(); g->init();
//   g->setSceneManager(m); g->setFood(food); g->setConfig(c); g->setUser(u);
//   g->addCookieToShare();
//   g->release();
//
// When the scene manager names a stored cookie (index >= 0) that cookie is
// drawn, not the one given. A picture that cannot be read back is logged and
// the previous one kept. Main thread only (it draws with the engine's GL context).
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "shell/SystemProtocol.h"

class CCRenderTexture;
class CookieComposer;
class CookiesConfig;
class Food;
class SceneManager;
class UserData;

class SharePhotoGenerator : public NSObject, public SystemProtocol {
public:
    static constexpr const char* kDefaultsKey = "cookieToPublish";
    static constexpr const char* kBackgroundKey = "sharePhotoBG";

    SharePhotoGenerator() = default;
    // Reads the window size from the director.
    bool init();

    void setFood(Food* food) { food_ = food; }
    Food* food() const { return food_; }
    void setConfig(CookiesConfig* config) { config_ = config; }
    CookiesConfig* config() const { return config_; }
    void setSceneManager(SceneManager* manager) { sceneManager_ = manager; }
    SceneManager* sceneManager() const { return sceneManager_; }
    void setUser(UserData* user) { user_ = user; }
    UserData* user() const { return user_; }

    // Makes the picture and stores it; answers whether a new one was stored.
    bool addCookieToShare();
    void loadSystem() override {}

protected:
    ~SharePhotoGenerator() override;
    // The composed picture as PNG; empty when it cannot be read back or encoded.
    virtual std::optional<std::vector<uint8_t>> encodePicture(CCRenderTexture* texture);

private:
    // The cookie to draw: the stored one at the scene manager's index, else food().
    Food* cookieToDraw() const;
    void addCookieBackground();

    CGSize windowSize_{};
    Food* food_ = nullptr;              // not owned
    CookiesConfig* config_ = nullptr;   // not owned
    SceneManager* sceneManager_ = nullptr;
    UserData* user_ = nullptr;
    CookieComposer* composer_ = nullptr;        // retained
    CCRenderTexture* cookieTexture_ = nullptr;  // retained
};
