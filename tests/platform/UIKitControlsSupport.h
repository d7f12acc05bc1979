#pragma once
// Shared by the control tests: synthesized SDL input for a TouchInput, views
// rendered into an image context, and an autorelease pool per test.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/NSObject.h"
#include "image/UIImage.h"
#include "ui/TouchInput.h"
#include "ui/UIGraphics.h"
#include "ui/UITextInput.h"
#include "ui/UIView.h"

namespace controls_test {

inline SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

inline SDL_Event hover(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event wheel(float dx, float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = int(dx);
    e.wheel.y = int(dy);
    e.wheel.preciseX = dx;
    e.wheel.preciseY = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event textInput(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text.c_str(), sizeof(e.text.text) - 1);
    return e;
}

inline SDL_Event key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}

// A window-sized root (320 x 480 points) fed by its own TouchInput at one point per pixel.
class Screen {
public:
    Screen() : root(new UIView(CGRectMake(0, 0, 320, 480))), input(root) { input.setWindowSize(320, 480); }
    ~Screen() { root->release(); }

    void tap(CGPoint p) {
        down(p);
        up(p);
    }
    void down(CGPoint p) { input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, int(p.x), int(p.y)), now += 0.01); }
    void moveTo(CGPoint p) { input.handleEvent(mouse(SDL_MOUSEMOTION, int(p.x), int(p.y)), now += 0.01); }
    void up(CGPoint p) {
        input.handleEvent(mouse(SDL_MOUSEBUTTONUP, int(p.x), int(p.y)), now += 0.01);
        now += 1.0;  // the next tap is a new one, not a double tap
    }
    bool send(const SDL_Event& e) { return input.handleEvent(e, now += 0.01); }

    UIView* root;
    TouchInput input;
    double now = 10.0;
};

// The view drawn alone into a transparent bitmap of its bounds size (scale 1).
struct ViewPicture {
    // At `scale` pixels a point.
    explicit ViewPicture(UIView* view, float scale = 1) {
        CGSize size = view->bounds().size;
        UIGraphicsBeginImageContextWithOptions(size, false, scale);
        cairo_t* cr = UIGraphicsGetCurrentContext();
        // The view's bounds origin is its user space origin.
        CGPoint o = view->bounds().origin;
        cairo_translate(cr, -o.x, -o.y);
        view->renderInContext(cr);
        UIImage* image = UIGraphicsGetImageFromCurrentImageContext();
        if (image) img = image->CGImage();
        UIGraphicsEndImageContext();
    }
    std::array<uint8_t, 4> at(int x, int y) const {
        size_t i = (size_t(y) * img.width + size_t(x)) * 4;
        return {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]};
    }
    bool sameAs(const ViewPicture& other) const { return img.pixels == other.img.pixels; }
    // Opaque pixels near a colour, in a rectangle.
    int countNear(int x0, int y0, int x1, int y1, std::array<uint8_t, 3> rgb, int tolerance = 40) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                auto p = at(x, y);
                if (p[3] > 200 && std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance &&
                    std::abs(p[2] - rgb[2]) <= tolerance)
                    ++n;
            }
        return n;
    }
    ::CGImage img;
};

// Every test: its own pool, and no editing left over for the next one.
class ControlsTest : public ::testing::Test {
protected:
    void TearDown() override { UITextInput::resignCurrentFirstResponder(); }
    NSAutoreleasePool pool;
};

}  // namespace controls_test
