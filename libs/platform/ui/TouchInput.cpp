#include "ui/TouchInput.h"

#include <cmath>

#include "ui/UIView.h"

namespace {
constexpr int64_t kMouseId = -1;
constexpr double kMultiTapInterval = 0.35;  // seconds
constexpr float kMultiTapDistance = 20.0f;   // points
}  // namespace

TouchInput::~TouchInput() {
    for (auto& [id, t] : active_) t->release();
}

CGPoint TouchInput::toPoints(float x, float y) const {
    CGRect b = root_->bounds();
    float sx = windowW_ > 0 ? b.size.width / windowW_ : 1.0f;
    float sy = windowH_ > 0 ? b.size.height / windowH_ : 1.0f;
    return {x * sx, y * sy};
}

void TouchInput::begin(int64_t id, CGPoint p, double t) {
    if (active_.count(id)) return;
    UIView* target = root_->hitTest(p);
    if (!target) return;
    auto* touch = new UITouch(target, p, t);
    bool near = std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kMultiTapDistance;
    touch->setTapCount(lastTapTime_ >= 0 && t - lastTapTime_ <= kMultiTapInterval && near ? lastTapCount_ + 1 : 1);
    active_[id] = touch;
    UIEvent event({touch}, t);
    target->touchesBegan({touch}, &event);
}

void TouchInput::move(int64_t id, CGPoint p, double t, UITouchPhase phase) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    UITouch* touch = it->second;
    touch->moveTo(p, t, phase);
    UIEvent event({touch}, t);
    UIView* target = touch->view();
    switch (phase) {
        case UITouchPhaseMoved: target->touchesMoved({touch}, &event); return;
        case UITouchPhaseEnded: target->touchesEnded({touch}, &event); break;
        default: target->touchesCancelled({touch}, &event); break;
    }
    if (phase == UITouchPhaseEnded) {
        lastTapPoint_ = p;
        lastTapTime_ = t;
        lastTapCount_ = touch->tapCount();
    }
    active_.erase(it);
    touch->release();
}

bool TouchInput::handleEvent(const SDL_Event& e, double t) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            begin(kMouseId, toPoints(float(e.button.x), float(e.button.y)), t);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return false;
            move(kMouseId, toPoints(float(e.motion.x), float(e.motion.y)), t, UITouchPhaseMoved);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            move(kMouseId, toPoints(float(e.button.x), float(e.button.y)), t, UITouchPhaseEnded);
            return true;
        // Finger coordinates are normalised to the window: 0..1.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            CGRect b = root_->bounds();
            CGPoint p{e.tfinger.x * b.size.width, e.tfinger.y * b.size.height};
            int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) begin(id, p, t);
            else move(id, p, t, e.type == SDL_FINGERUP ? UITouchPhaseEnded : UITouchPhaseMoved);
            return true;
        }
        default:
            return false;
    }
}

void TouchInput::cancelAll(double t) {
    auto ids = active_;
    for (auto& [id, touch] : ids) move(id, touch->locationInView(nullptr), t, UITouchPhaseCancelled);
}
