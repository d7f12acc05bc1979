#pragma once
// The window-sized picture the cookie box's thumbnails and the share picture
// are drawn in: one render texture for all of them, cleared for each use.
// Whoever keeps it between uses retains it; the last release frees it, so it
// never outlives the scenes that use it (nor their GL context). Main thread.
#include "CCRenderTexture.h"

class CookieCanvas : public CCRenderTexture {
public:
    // The canvas of w x h points (RGBA8888): the one in use, else a new one
    // (autoreleased); null when no render texture can be made.
    static CookieCanvas* canvas(int w, int h);

    // Begins drawing on a fully transparent picture: nothing of an earlier use shows.
    void beginClean() { beginWithClear(0, 0, 0, 0); }

protected:
    ~CookieCanvas() override;

private:
    int width_ = 0, height_ = 0;
};
