#pragma once
// Turns SDL mouse, finger, wheel and keyboard events into input for a root
// view. Window pixels become the root view's points (origin top left); the
// mouse is one finger while its left button is down. Touches go to the view
// they began in, except that a touch on a subview of a scroll view becomes
// that scroll view's drag once it moves past the scroll view's threshold
// (the subview gets touchesCancelled).
//
// The wheel goes to the view under the pointer as scrollWheel(delta), the
// delta being the content-offset change in points (kWheelStep a notch, y > 0
// toward the content's bottom). Typed text, return ("\n") and backspace go to
// UIView::firstResponder().
//
// Editing ends when a touch begins outside the first responder on a view that
// cannot become first responder itself (a tap on another text field moves the
// editing there instead).
#include <SDL2/SDL_events.h>

#include <map>

#include "ui/UITouch.h"

class UIView;

class TouchInput {
public:
    static constexpr float kWheelStep = 40.0f;

    // `root` fills the window; not owned.
    explicit TouchInput(UIView* root) : root_(root) {}
    ~TouchInput();

    // The window's size in the units of the event coordinates (pixels for the mouse).
    void setWindowSize(int width, int height) { windowW_ = width; windowH_ = height; }
    // Answers whether the event was used: a touch, or wheel or key input that
    // reached a view.
    bool handleEvent(const SDL_Event& event, double timestamp);
    // Ends every touch in progress as cancelled (the window lost focus).
    void cancelAll(double timestamp);
    // Where the mouse pointer was last seen, in root points.
    CGPoint mouseLocation() const { return mouse_; }

private:
    struct Active {
        UITouch* touch = nullptr;  // retained
        UIView* view = nullptr;    // retained: the touch's view, kept alive until the touch ends
        CGPoint start{};           // window points
        bool handedOver = false;
    };
    CGPoint toPoints(float x, float y) const;
    void begin(int64_t id, CGPoint p, double t);
    void move(int64_t id, CGPoint p, double t, UITouchPhase phase);
    bool handOver(Active& a, CGPoint p, double t);
    bool wheel(const SDL_MouseWheelEvent& e);
    bool key(const SDL_Event& e);
    static void finish(Active& a);

    UIView* root_;
    int windowW_ = 0, windowH_ = 0;
    std::map<int64_t, Active> active_;
    CGPoint mouse_{};
    // Double taps: a new touch near the last one's end, soon after, counts up.
    CGPoint lastTapPoint_{};
    double lastTapTime_ = -1;
    unsigned lastTapCount_ = 0;
};
