#pragma once
// Menu items: the nodes a menu hit-tests, selects, unselects and activates.
// The base holds the callback (a target and selector, or a block) and the
// enabled and selected flags; the subclasses show a label, a character-map
// label, a system-font label, up to three image nodes (or pictures loaded from
// files), or one of several sub-items that the item cycles through.
//
// A callback selector may take the sender or nothing:
//   item = CCMenuItemImage::itemFromNormalImage("play.png", "play-on.png", this, menu_selector(Game::play));
//   item = CCMenuItemFont::itemFromString("Back", this, callfunc_selector(Game::back));
// The target is not retained. Main thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "CCNode.h"
#include "actions/CCActionTargets.h"
#include "ccTypes.h"

class CCBlockCallback;
class CCLabelAtlas;
class CCLabelTTF;

using SEL_MenuHandler = SEL_CallFuncO;
#define menu_selector(M) static_cast<SEL_MenuHandler>(&M)

// Tag of the label item's selection animation.
inline constexpr int kCCZoomActionTag = int(0xC0C05002);
// Tag of the sub-item a toggle shows.
inline constexpr int kCCCurrentItem = int(0xC0C05001);

// A selector of either shape; converts implicitly from both.
struct CCMenuSelector {
    CCMenuSelector() = default;
    CCMenuSelector(std::nullptr_t) {}
    CCMenuSelector(SEL_CallFunc s) : plain(s) {}
    CCMenuSelector(SEL_MenuHandler s) : withSender(s) {}
    explicit operator bool() const { return plain || withSender; }

    SEL_CallFunc plain = nullptr;
    SEL_MenuHandler withSender = nullptr;
};

// What activation calls: the target's selector, with the item as its argument
// when it takes one.
struct CCMenuInvocation {
    NSObject* target = nullptr;  // not owned
    CCMenuSelector selector;
    NSObject* argument = nullptr;  // the item itself, not owned
    void invoke() const;
};

using CCMenuBlock = std::function<void(NSObject* sender)>;

class CCMenuItem : public CCNode {
public:
    static CCMenuItem* itemWithTarget(NSObject* target, CCMenuSelector selector);
    static CCMenuItem* itemWithBlock(CCMenuBlock block);

    CCMenuItem() = default;
    // Refused: "MenuItemInit: Init not supported.", false.
    bool init() override;
    // Anchor (0.5, 0.5), enabled, not selected; an invocation only with both target and selector.
    virtual bool initWithTarget(NSObject* target, CCMenuSelector selector);
    // The block gets the item.
    bool initWithBlock(CCMenuBlock block);

    virtual void selected();
    virtual void unselected();
    // When enabled, calls the callback (nothing without one).
    virtual void activate();
    virtual void setIsEnabled(bool enabled);
    virtual bool isEnabled() const { return isEnabled_; }
    bool isSelected() const { return isSelected_; }
    // In the parent's space: (position - anchor in points, content size).
    virtual CGRect rect();

    bool hasCallback() const { return hasInvocation_; }

protected:
    ~CCMenuItem() override;

    // Keeps the block and answers it as a target for ccCallbackBlockWithSender.
    NSObject* adoptBlock(CCMenuBlock block, CCMenuSelector* selector);

    CCMenuInvocation invocation_;
    bool hasInvocation_ = false;
    CCBlockCallback* block_ = nullptr;  // owned
    bool isEnabled_ = true;
    bool isSelected_ = false;
};

// An item showing a label node (one that adopts CCLabelProtocol and CCRGBAProtocol).
class CCMenuItemLabel : public CCMenuItem, public CCRGBAProtocol {
public:
    static CCMenuItemLabel* itemWithLabel(CCNode* label, NSObject* target, CCMenuSelector selector);
    static CCMenuItemLabel* itemWithLabel(CCNode* label);
    static CCMenuItemLabel* itemWithLabel(CCNode* label, CCMenuBlock block);

    // False for a missing label.
    virtual bool initWithLabel(CCNode* label, NSObject* target, CCMenuSelector selector);
    bool initWithLabel(CCNode* label, CCMenuBlock block);

    CCNode* label() const { return label_; }
    // Replaces the child label; anchor (0, 0); the item takes its size.
    void setLabel(CCNode* label);
    // Sets the label's text and takes its new size.
    void setString(const std::string& string);

    ccColor3B disabledColor() const { return disabledColor_; }
    void setDisabledColor(ccColor3B color) { disabledColor_ = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    // --- CCRGBAProtocol, forwarded to the label
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override;
    void setColor(ccColor3B color) override;
    ccColor3B color() const override;

protected:
    ~CCMenuItemLabel() override = default;

    CCNode* label_ = nullptr;  // held as a child
    ccColor3B colorBackup_{255, 255, 255};
    ccColor3B disabledColor_{126, 126, 126};
    float originalScale_ = 1.0f;
};

// A label item on a character-map label.
class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    static CCMenuItemAtlasFont* itemFromString(const std::string& value, const std::string& charMapFile,
                                               int itemWidth, int itemHeight, uint8_t startCharMap);
    static CCMenuItemAtlasFont* itemFromString(const std::string& value, const std::string& charMapFile,
                                               int itemWidth, int itemHeight, uint8_t startCharMap,
                                               NSObject* target, CCMenuSelector selector);
    static CCMenuItemAtlasFont* itemFromString(const std::string& value, const std::string& charMapFile,
                                               int itemWidth, int itemHeight, uint8_t startCharMap,
                                               CCMenuBlock block);

    // An empty value is a precondition failure ("value length must be greater
    // than 0"); false when the character map cannot be loaded.
    bool initFromString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        uint8_t startCharMap, NSObject* target, CCMenuSelector selector);
    bool initFromString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        uint8_t startCharMap, CCMenuBlock block);

protected:
    ~CCMenuItemAtlasFont() override = default;
};

// A label item on a system-font label, in the class-wide font unless told otherwise.
class CCMenuItemFont : public CCMenuItemLabel {
public:
    // Class-wide defaults read by the initialisers: 32 points, "Marker Felt".
    static void setFontSize(uint32_t size);
    static uint32_t fontSize();
    static void setFontName(const std::string& name);
    static const std::string& fontName();

    static CCMenuItemFont* itemFromString(const std::string& value, NSObject* target, CCMenuSelector selector);
    static CCMenuItemFont* itemFromString(const std::string& value);
    static CCMenuItemFont* itemFromString(const std::string& value, CCMenuBlock block);

    // An empty value is a precondition failure ("Value length must be greater
    // than 0"); false when no label can be made.
    bool initFromString(const std::string& value, NSObject* target, CCMenuSelector selector);
    bool initFromString(const std::string& value, CCMenuBlock block);

    // This item's font; each change makes a new label from the current text
    // (colour and opacity of the old label are not carried over).
    void setFontSizeObj(uint32_t size);
    uint32_t fontSizeObj() const { return fontSize_; }
    void setFontNameObj(const std::string& name);
    const std::string& fontNameObj() const { return fontName_; }

protected:
    ~CCMenuItemFont() override = default;
    void recreateLabel();

    uint32_t fontSize_ = 0;
    std::string fontName_;
};

// An item showing one of three nodes (sprites in practice, adopting
// CCRGBAProtocol): normal, selected, disabled. The last two may be missing.
class CCMenuItemSprite : public CCMenuItem, public CCRGBAProtocol {
public:
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected);
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected, NSObject* target,
                                                  CCMenuSelector selector);
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCMenuBlock block);
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled,
                                                  NSObject* target, CCMenuSelector selector);
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled,
                                                  CCMenuBlock block);

    virtual bool initFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, NSObject* target,
                                      CCMenuSelector selector);
    bool initFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, CCMenuBlock block);

    CCNode* normalImage() const { return normalImage_; }
    CCNode* selectedImage() const { return selectedImage_; }
    CCNode* disabledImage() const { return disabledImage_; }
    // Each replaces the child node; anchor (0, 0); the normal one shown, the others hidden.
    void setNormalImage(CCNode* image);
    void setSelectedImage(CCNode* image);
    void setDisabledImage(CCNode* image);

    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    // --- CCRGBAProtocol: set on all three, read from the normal node
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override;
    void setColor(ccColor3B color) override;
    ccColor3B color() const override;

protected:
    ~CCMenuItemSprite() override = default;
    void replaceImage(CCNode*& field, CCNode* image, bool visible);

    CCNode* normalImage_ = nullptr;    // children
    CCNode* selectedImage_ = nullptr;
    CCNode* disabledImage_ = nullptr;
};

// A sprite item whose nodes are sprites loaded from picture files.
class CCMenuItemImage : public CCMenuItemSprite {
public:
    static CCMenuItemImage* itemFromNormalImage(const std::string& normal, const std::string& selected);
    static CCMenuItemImage* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                NSObject* target, CCMenuSelector selector);
    static CCMenuItemImage* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                const std::string& disabled);
    static CCMenuItemImage* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                const std::string& disabled, NSObject* target,
                                                CCMenuSelector selector);
    static CCMenuItemImage* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                CCMenuBlock block);
    static CCMenuItemImage* itemFromNormalImage(const std::string& normal, const std::string& selected,
                                                const std::string& disabled, CCMenuBlock block);

    // Empty names stand for no node; false when the normal picture cannot be loaded.
    bool initFromNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                             NSObject* target, CCMenuSelector selector);
    bool initFromNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                             CCMenuBlock block);

protected:
    ~CCMenuItemImage() override = default;
};

// An item that shows one of its sub-items and moves to the next on activation,
// before the callback runs.
class CCMenuItemToggle : public CCMenuItem, public CCRGBAProtocol {
public:
    // The lists end at the first nullptr; nullptr (after a precondition) when they hold no item.
    static CCMenuItemToggle* itemWithTarget(NSObject* target, CCMenuSelector selector,
                                            std::initializer_list<CCMenuItem*> items);
    static CCMenuItemToggle* itemWithBlock(CCMenuBlock block, std::initializer_list<CCMenuItem*> items);

    bool initWithTarget(NSObject* target, CCMenuSelector selector, const std::vector<CCMenuItem*>& items);
    bool initWithBlock(CCMenuBlock block, const std::vector<CCMenuItem*>& items);

    uint32_t selectedIndex() const { return selectedIndex_; }
    // Shows sub-item [index] (tag kCCCurrentItem) and takes its size; the same index changes nothing.
    void setSelectedIndex(uint32_t index);
    CCMenuItem* selectedItem() const;
    CCArray* subItems() const { return subItems_; }
    void setSubItems(CCArray* items);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    // --- CCRGBAProtocol: stored here and sent to every sub-item
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override { return opacity_; }
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return color_; }

protected:
    ~CCMenuItemToggle() override;

    using CCMenuItem::initWithTarget;

    uint32_t selectedIndex_ = 0xFFFFFFFFu;
    CCArray* subItems_ = nullptr;  // owned
    GLubyte opacity_ = 0;
    ccColor3B color_{};
};
