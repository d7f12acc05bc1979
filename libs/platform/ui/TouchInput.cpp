/*
 * Turns SDL events into touches, wheel scrolls and key input for the root view; handleEvent picks
 * the path for each event. Each touch in progress is one Active in active_, keyed by finger id or
 * kMouseId, holding a retained touch and view: begin adds it, move hands it on or delivers a phase
 * and removes it on end or cancel, and handOver swaps in a scroll view. Where the last ended touch
 * stopped feeds the tap count of the next one. The destructor only releases what is left; views
 * learn of a cancellation only through cancelAll.
 */
#include "ui/TouchInput.h"

#include <cmath>

#include "ui/UIScrollView.h"
#include "ui/UITextInput.h"
#include "ui/UIView.h"

namespace {
constexpr int64_t kMouseId = -1;
constexpr double kMultiTapInterval = 0.35;  // seconds
constexpr float kMultiTapDistance = 20.0f;   // points
}  // namespace

TouchInput::~TouchInput() {
    for (auto& [id, a] : active_) finish(a);
}

void TouchInput::finish(Active& a) {
    CC_SAFE_RELEASE_NULL(a.touch);
    CC_SAFE_RELEASE_NULL(a.view);
}

CGPoint TouchInput::toPoints(float x, float y) const {
    CGRect b = root_->bounds();
    // Maps window units to root points: with a 1280-pixel-wide window and a 640-point root the
    // factor is 0.5, so x 1000 becomes 500; before setWindowSize the factor is 1.
    float sx = windowW_ > 0 ? b.size.width / windowW_ : 1.0f;
    float sy = windowH_ > 0 ? b.size.height / windowH_ : 1.0f;
    return {x * sx, y * sy};
}

void TouchInput::begin(int64_t id, CGPoint p, double t) {
    // A second down for an id that is already active is ignored; a hit-test miss records nothing,
    // so that id's later moves are ignored too.
    if (active_.count(id)) return;
    UIView* target = root_->hitTest(p);
    if (!target) return;
    // Touching something else ends editing, unless it takes the editing over.
    UIView* responder = UIView::firstResponder();
    if (responder && target != responder && !target->isDescendantOfView(responder) &&
        !target->canBecomeFirstResponder()) {
        UITextInput::resignCurrentFirstResponder();
    }
    auto* touch = new UITouch(target, p, t);
    bool near = std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kMultiTapDistance;
    // A touch within 0.35 s and 20 points of where the last touch ended counts up: an end at t =
    // 1.00 and a new touch at t = 1.20 three points away gives count 2. lastTapTime_ of -1 means
    // no touch has ended yet.
    touch->setTapCount(lastTapTime_ >= 0 && t - lastTapTime_ <= kMultiTapInterval && near ? lastTapCount_ + 1 : 1);
    Active a;
    a.touch = touch;
    a.view = ns_retain(target);
    a.start = p;
    active_[id] = a;
    UIEvent event({touch}, t);
    target->touchesBegan({touch}, &event);
}

bool TouchInput::handOver(Active& a, CGPoint p, double t) {
    UIView* from = a.touch->view();
    // A touch that is already in a scroll view is never handed on; otherwise the nearest enclosing
    // scroll view that accepts takes it.
    if (dynamic_cast<UIScrollView*>(from)) return false;
    UIScrollView* to = nullptr;
    for (UIView* v = from->superview(); v; v = v->superview()) {
        auto* s = dynamic_cast<UIScrollView*>(v);
        if (s && s->shouldTakeOverTouch(a.start, p)) {
            to = s;
            break;
        }
    }
    if (!to) return false;
    // This retain becomes the Active's view reference once finish has released the old one.
    to->retain();
    // The view it began in lets go, as for any cancelled touch.
    UITouch* old = a.touch;
    old->moveTo(p, t, UITouchPhaseCancelled);
    {
        UIEvent event({old}, t);
        from->touchesCancelled({old}, &event);
    }
    // The scroll view drags from where the finger went down, so the content
    // follows the whole way the finger has come.
    auto* touch = new UITouch(to, a.start, t);
    touch->setTapCount(old->tapCount());
    // Comes after the cancellation is delivered, since that still needs the old touch and view.
    finish(a);
    a.touch = touch;
    a.view = to;  // the retain above
    // Stops move from trying another hand-over for this touch.
    a.handedOver = true;
    {
        UIEvent event({touch}, t);
        to->touchesBegan({touch}, &event);
    }
    touch->moveTo(p, t, UITouchPhaseMoved);
    UIEvent event({touch}, t);
    to->touchesMoved({touch}, &event);
    return true;
}

void TouchInput::move(int64_t id, CGPoint p, double t, UITouchPhase phase) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    // Only moves try a hand-over, once per touch; when it happens, that call has already delivered
    // this move.
    if (phase == UITouchPhaseMoved && !it->second.handedOver && handOver(it->second, p, t)) return;
    // Held here for the call: the handler may end touches or drop its view.
    Active a = it->second;
    if (phase == UITouchPhaseMoved) {
        a.touch->retain();
        a.view->retain();
    } else {
        active_.erase(it);
    }
    a.touch->moveTo(p, t, phase);
    UIEvent event({a.touch}, t);
    switch (phase) {
        case UITouchPhaseMoved: a.view->touchesMoved({a.touch}, &event); break;
        case UITouchPhaseEnded: a.view->touchesEnded({a.touch}, &event); break;
        default: a.view->touchesCancelled({a.touch}, &event); break;
    }
    // Only ended touches set the tap base; cancelled ones never count toward a double tap.
    if (phase == UITouchPhaseEnded) {
        lastTapPoint_ = p;
        lastTapTime_ = t;
        lastTapCount_ = a.touch->tapCount();
    }
    finish(a);
}

bool TouchInput::wheel(const SDL_MouseWheelEvent& e) {
    // Wheel events that SDL made from touches are skipped.
    if (e.which == SDL_TOUCH_MOUSEID) return false;
    float dx = e.preciseX, dy = e.preciseY;
    // The precise values are used when present, else the whole notches.
    if (dx == 0 && dy == 0) {
        dx = float(e.x);
        dy = float(e.y);
    }
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    // SDL: y > 0 is away from the user, which shows content further up.
    CGPoint delta{dx * kWheelStep, -dy * kWheelStep};
    // The target is the view under the last seen pointer position, not a position in the wheel
    // event.
    UIView* target = root_->hitTest(mouse_);
    if (!target) return false;
    target->retain();
    bool used = target->scrollWheel(delta);
    target->release();
    return used;
}

bool TouchInput::key(const SDL_Event& e) {
    UIView* responder = UIView::firstResponder();
    if (!responder) return false;
    responder->retain();
    // Text input always counts as used; of the keys only return, keypad enter and backspace do.
    bool used = true;
    if (e.type == SDL_TEXTINPUT) {
        responder->insertText(e.text.text);
    } else {
        switch (e.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_RETURN2: responder->insertText("\n"); break;
            case SDLK_BACKSPACE: responder->deleteBackward(); break;
            default: used = false; break;
        }
    }
    responder->release();
    return used;
}

bool TouchInput::handleEvent(const SDL_Event& e, double t) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            // The pointer position is kept for every button, so the wheel target stays current,
            // but only the left button makes a touch.
            mouse_ = toPoints(float(e.button.x), float(e.button.y));
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            begin(kMouseId, mouse_, t);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            mouse_ = toPoints(float(e.motion.x), float(e.motion.y));
            // Motion without the left button only moves the pointer.
            if (!(e.motion.state & SDL_BUTTON_LMASK)) return false;
            move(kMouseId, mouse_, t, UITouchPhaseMoved);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            mouse_ = toPoints(float(e.button.x), float(e.button.y));
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            move(kMouseId, mouse_, t, UITouchPhaseEnded);
            return true;
        case SDL_MOUSEWHEEL:
            return wheel(e.wheel);
        case SDL_TEXTINPUT:
        case SDL_KEYDOWN:
            return key(e);
        // Finger coordinates are normalised to the window: 0..1.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            CGRect b = root_->bounds();
            // These use the root bounds, not toPoints: x 0.5 on a 320-point-wide root is 160.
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
    std::vector<std::pair<int64_t, CGPoint>> ids;
    // The ids are gathered first because move erases entries from active_ while it runs.
    for (auto& [id, a] : active_) ids.emplace_back(id, a.touch->locationInView(nullptr));
    for (auto& [id, p] : ids) move(id, p, t, UITouchPhaseCancelled);
}
