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
// drawn, not the one given. A picture that cannot be read back or encoded is
// logged and the previous one kept.
//
// Encoding a window-sized PNG takes longer than a frame, so the main thread
// only draws and reads the picture back (GL); a worker encodes it and the
// main thread then stores it in the defaults. Until then the newest picture
// is held in memory: readers of the PNG ask storedPicture(), which waits for
// an encoding still running; readers of the picture itself ask storedImage(),
// which answers the newest share's pixels (straight alpha, as its PNG
// decodes) as soon as the worker has them, without waiting for the encoding.
// A newer share always replaces an older one, even when the older one's
// encoding ends later. Main thread only, apart from encodePicture.
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "shell/SystemProtocol.h"

class CCRenderTexture;
class CookieComposer;
class CookiesConfig;
class Food;
class SceneManager;
class UIImage;
class UserData;

class SharePhotoGenerator : public NSObject, public SystemProtocol {
public:
    static constexpr const char* kDefaultsKey = "cookieToPublish";
    static constexpr const char* kBackgroundKey = "sharePhotoBG";

    // A read-back picture: RGBA, top row first, alpha premultiplied as drawn.
    struct Pixels {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };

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

    // Makes the picture and hands it to the encoder; answers whether a new
    // picture was read back (it replaces the stored one unless encoding fails).
    bool addCookieToShare();
    void loadSystem() override {}

    // The newest share picture as PNG (empty when there is none): waits for an
    // encoding still running and stores its result first.
    static PlistValue::Bytes storedPicture();
    // The same as a picture, autoreleased; null when there is none or it does
    // not decode. The newest share of this home is answered from memory.
    static UIImage* storedImage();
    // Waits for the encodings still running and stores the newest picture; for
    // the end of the process.
    static void finishPendingPicture();

protected:
    ~SharePhotoGenerator() override;
    // The composed picture's pixels; empty when they cannot be read back. Main thread.
    virtual std::optional<Pixels> readPicture(CCRenderTexture* texture);
    // The picture as PNG; empty when it cannot be encoded. Runs on the share worker.
    virtual std::optional<std::vector<uint8_t>> encodePicture(const Pixels& pixels);

private:
    // Stores the newest encoded picture not stored yet.
    static void storeNewestPicture();
    // The cookie to draw: the stored one at the scene manager's index, else food().
    Food* cookieToDraw() const;
    void addCookieBackground();

    CGSize windowSize_{};
    Food* food_ = nullptr;              // not owned
    CookiesConfig* config_ = nullptr;   // not owned
    SceneManager* sceneManager_ = nullptr;
    UserData* user_ = nullptr;
    CookieComposer* composer_ = nullptr;        // retained
};
