#pragma once
// A bar with the top item's title in the middle and its bar buttons at the
// sides; a tap on an enabled button sends its action. Items and buttons are
// plain objects; the bar retains the items pushed onto it.
#include <functional>
#include <string>
#include <vector>

#include "foundation/Selector.h"
#include "ui/UIView.h"

class UIFont;

enum UIBarButtonItemStyle : int {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,
};

enum UIBarStyle : int {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
};

class UIBarButtonItem : public NSObject {
public:
    // The target is not retained; its action gets the item as sender.
    UIBarButtonItem(const std::string& title, UIBarButtonItemStyle style, NSObject* target, SEL_CallFuncO action);
    // Autoreleased.
    static UIBarButtonItem* itemWithTitle(const std::string& title, UIBarButtonItemStyle style, NSObject* target,
                                          SEL_CallFuncO action);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    NSObject* target() const { return target_; }
    void setTarget(NSObject* target) { target_ = target; }
    SEL_CallFuncO action() const { return action_; }
    void setAction(SEL_CallFuncO action) { action_ = action; }
    // A function called after the target's action.
    void setHandler(std::function<void(UIBarButtonItem*)> handler) { handler_ = std::move(handler); }

    // What a tap does: the action when the item is enabled. Answers whether it was sent.
    bool sendAction();

protected:
    ~UIBarButtonItem() override = default;

private:
    std::string title_;
    UIBarButtonItemStyle style_;
    bool enabled_ = true;
    int tag_ = 0;
    NSObject* target_;  // not retained
    SEL_CallFuncO action_;
    std::function<void(UIBarButtonItem*)> handler_;
};

class UINavigationItem : public NSObject {
public:
    explicit UINavigationItem(const std::string& title) : title_(title) {}
    // Autoreleased.
    static UINavigationItem* itemWithTitle(const std::string& title);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    // Retained.
    UIBarButtonItem* rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(UIBarButtonItem* item, bool animated = false);
    UIBarButtonItem* leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(UIBarButtonItem* item, bool animated = false);

protected:
    ~UINavigationItem() override;

private:
    std::string title_;
    UIBarButtonItem* right_ = nullptr;
    UIBarButtonItem* left_ = nullptr;
};

class UINavigationBar;

class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    virtual bool navigationBarShouldPushItem(UINavigationBar* bar, UINavigationItem* item) { return true; }
    virtual void navigationBarDidPushItem(UINavigationBar* bar, UINavigationItem* item) {}
    virtual bool navigationBarShouldPopItem(UINavigationBar* bar, UINavigationItem* item) { return true; }
    virtual void navigationBarDidPopItem(UINavigationBar* bar, UINavigationItem* item) {}
};

class UINavigationBar : public UIView {
public:
    static constexpr float kDefaultHeight = 44.0f;

    UINavigationBar() : UINavigationBar(CGRectZero) {}
    explicit UINavigationBar(const CGRect& frame);

    // Not owned.
    UINavigationBarDelegate* delegate() const { return delegate_; }
    void setDelegate(UINavigationBarDelegate* d) { delegate_ = d; }
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    // nullptr: the default blue-grey. Retained.
    UIColor* tintColor() const { return tint_; }
    void setTintColor(UIColor* color);

    const std::vector<UINavigationItem*>& items() const { return items_; }
    UINavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
    UINavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
    void pushNavigationItem(UINavigationItem* item, bool animated);
    // The popped item (autoreleased), or nullptr.
    UINavigationItem* popNavigationItemAnimated(bool animated);

    // Where the top item's buttons are drawn, in bounds points (zero rect when none).
    CGRect rightButtonFrame() const;
    CGRect leftButtonFrame() const;

    void drawRect(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    ~UINavigationBar() override;

private:
    CGRect buttonFrame(const UIBarButtonItem* item, bool right) const;
    UIBarButtonItem* buttonAt(CGPoint p) const;
    void drawButton(cairo_t* cr, const UIBarButtonItem* item, const CGRect& r) const;

    UINavigationBarDelegate* delegate_ = nullptr;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    UIColor* tint_ = nullptr;
    std::vector<UINavigationItem*> items_;  // retained
    UIFont* titleFont_ = nullptr;   // retained
    UIFont* buttonFont_ = nullptr;  // retained
    UIBarButtonItem* pressed_ = nullptr;  // retained while pressed
    bool pressedInside_ = false;
    UITouch* trackedTouch_ = nullptr;  // identity only
};
