#pragma once
// Turns SDL mouse and finger events into touches on a root view. Window pixels
// become the root view's points (origin top left); the mouse is one finger
// while its left button is down. Touches go to the view they began in.
#include <SDL2/SDL_events.h>

#include <map>

#include "ui/UITouch.h"

class UIView;

class TouchInput {
public:
    // `root` fills the window; not owned.
    explicit TouchInput(UIView* root) : root_(root) {}
    ~TouchInput();

    // The window's size in the units of the event coordinates (pixels for the mouse).
    void setWindowSize(int width, int height) { windowW_ = width; windowH_ = height; }
    // Answers whether the event was a touch event.
    bool handleEvent(const SDL_Event& event, double timestamp);
    // Ends every touch in progress as cancelled (the window lost focus).
    void cancelAll(double timestamp);

private:
    CGPoint toPoints(float x, float y) const;
    void begin(int64_t id, CGPoint p, double t);
    void move(int64_t id, CGPoint p, double t, UITouchPhase phase);

    UIView* root_;
    int windowW_ = 0, windowH_ = 0;
    std::map<int64_t, UITouch*> active_;  // retained
    // Double taps: a new touch near the last one's end, soon after, counts up.
    CGPoint lastTapPoint_{};
    double lastTapTime_ = -1;
    unsigned lastTapCount_ = 0;
};
