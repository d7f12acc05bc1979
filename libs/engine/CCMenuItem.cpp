/*
 * Implements the menu items that a CCMenu drives through selected, unselected and activate. The
 * base item keeps the enabled and selected flags and an invocation of a target and selector, which
 * is called with the item as its argument. Every block overload first goes through adoptBlock,
 * which wraps the block in a callback object that becomes the target, then defers to the
 * target-and-selector init. Label, atlas-font and font items show one label child and run a tagged
 * scale action on selection. Sprite and image items switch the visibility of up to three image
 * children. A toggle shows one of its sub-items and advances to the next on each activation.
 */
#include "CCMenuItem.h"

#include <utility>

#include "CCLabelAtlas.h"
#include "CCLabelTTF.h"
#include "CCSprite.h"
#include "Support/CCArray.h"
#include "actions/CCAction.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

namespace {
// Length in seconds of the scale actions run on selection and unselection.
constexpr float kZoomDuration = 0.1f;

// Returns nullptr for a null node or for a node that does not implement colour and opacity;
// callers use this to skip such nodes.
CCRGBAProtocol* rgba(CCNode* node) { return dynamic_cast<CCRGBAProtocol*>(node); }
const CCRGBAProtocol* rgba(const CCNode* node) { return dynamic_cast<const CCRGBAProtocol*>(node); }
}  // namespace

// ================================================================ CCMenuInvocation

void CCMenuInvocation::invoke() const {
    // The with-sender form wins when both are set. With no target, nothing runs.
    if (!target) return;
    if (selector.withSender)
        (target->*selector.withSender)(argument);
    else if (selector.plain)
        (target->*selector.plain)();
}

// ================================================================ CCMenuItem

CCMenuItem* CCMenuItem::itemWithTarget(NSObject* target, CCMenuSelector selector) {
    return cc_make<CCMenuItem>([&](CCMenuItem* i) { return i->initWithTarget(target, selector); });
}

CCMenuItem* CCMenuItem::itemWithBlock(CCMenuBlock block) {
    return cc_make<CCMenuItem>([&](CCMenuItem* i) { return i->initWithBlock(std::move(block)); });
}

// Plain init is refused, so every item gets its anchor and flags from initWithTarget.
bool CCMenuItem::init() {
    NSAssert(false, "MenuItemInit: Init not supported.");
    return false;
}

bool CCMenuItem::initWithTarget(NSObject* target, CCMenuSelector selector) {
    if (!CCNode::init()) return false;
    setAnchorPoint(CGPointMake(0.5f, 0.5f));
    // Both a target and a selector are needed; if either is missing the item has no invocation and
    // activate calls nothing. The item itself is the argument a with-sender selector receives.
    hasInvocation_ = target && selector;
    if (hasInvocation_) invocation_ = CCMenuInvocation{target, selector, this};
    isEnabled_ = true;
    isSelected_ = false;
    return true;
}

bool CCMenuItem::initWithBlock(CCMenuBlock block) {
    CCMenuSelector selector;
    // An empty block yields a null target, so the item ends up with no invocation.
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initWithTarget(target, selector);
}

NSObject* CCMenuItem::adoptBlock(CCMenuBlock block, CCMenuSelector* selector) {
    if (!block) return nullptr;
    // The callback object is held in block_ and released in the destructor. It is the target the
    // invocation calls.
    ns_assign(block_, CCBlockCallback::callbackWithBlock(std::move(block)));
    *selector = CCMenuSelector(callfuncO_selector(CCBlockCallback::ccCallbackBlockWithSender));
    return block_;
}

CCMenuItem::~CCMenuItem() { CC_SAFE_RELEASE(block_); }

// Here selected and unselected only flip the flag. Subclasses override them to change how the item
// looks, and they call back into these.
void CCMenuItem::selected() { isSelected_ = true; }

void CCMenuItem::unselected() { isSelected_ = false; }

// A disabled item ignores activation even when the menu hands it one.
void CCMenuItem::activate() {
    if (isEnabled_ && hasInvocation_) invocation_.invoke();
}

void CCMenuItem::setIsEnabled(bool enabled) { isEnabled_ = enabled; }

// Box in the parent's space: the position minus the anchor's share of the size. Position (100,
// 50), size 40x20 and anchor (0.5, 0.5) give origin (80, 40).
CGRect CCMenuItem::rect() {
    return CGRectMake(position_.x - contentSize_.width * anchorPoint_.x,
                      position_.y - contentSize_.height * anchorPoint_.y, contentSize_.width, contentSize_.height);
}

// ================================================================ CCMenuItemLabel

CCMenuItemLabel* CCMenuItemLabel::itemWithLabel(CCNode* label, NSObject* target, CCMenuSelector selector) {
    return cc_make<CCMenuItemLabel>([&](CCMenuItemLabel* i) { return i->initWithLabel(label, target, selector); });
}

// No target and no selector: the item shows and scales its label but calls nothing when activated.
CCMenuItemLabel* CCMenuItemLabel::itemWithLabel(CCNode* label) { return itemWithLabel(label, nullptr, nullptr); }

CCMenuItemLabel* CCMenuItemLabel::itemWithLabel(CCNode* label, CCMenuBlock block) {
    return cc_make<CCMenuItemLabel>([&](CCMenuItemLabel* i) { return i->initWithLabel(label, std::move(block)); });
}

bool CCMenuItemLabel::initWithLabel(CCNode* label, NSObject* target, CCMenuSelector selector) {
    // A null label fails before the base init runs.
    if (!label) return false;
    if (!CCMenuItem::initWithTarget(target, selector)) return false;
    originalScale_ = 1.0f;
    colorBackup_ = ccWHITE;
    // Grey is applied to the label while the item is disabled; meanwhile colorBackup_ holds the
    // label's own colour.
    disabledColor_ = ccc3(126, 126, 126);
    setLabel(label);
    return true;
}

bool CCMenuItemLabel::initWithLabel(CCNode* label, CCMenuBlock block) {
    CCMenuSelector selector;
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initWithLabel(label, target, selector);
}

void CCMenuItemLabel::setLabel(CCNode* label) {
    if (label == label_) return;
    // The old label is removed with cleanup. The new one is anchored at its corner so it fills the
    // item's box, whose size is copied from it.
    if (label_) removeChild(label_, true);
    label_ = label;
    if (!label_) return;
    addChild(label_);
    label_->setAnchorPoint(CGPointZero);
    setContentSize(label_->contentSize());
}

void CCMenuItemLabel::setString(const std::string& string) {
    // Only labels implementing CCLabelProtocol can change their text; other labels are left alone.
    // The content size is refreshed because new text changes the label's size.
    auto* text = dynamic_cast<CCLabelProtocol*>(label_);
    if (!text) return;
    text->setString(string);
    setContentSize(label_->contentSize());
}

void CCMenuItemLabel::activate() {
    if (!isEnabled_) return;
    // Any scale action is stopped and the scale restored before the callback, so the item is at
    // its resting scale when the callback acts on it.
    stopAllActions();
    setScale(originalScale_);
    CCMenuItem::activate();
}

void CCMenuItemLabel::selected() {
    // Disabled label items ignore selection and unselection, so they run no scale action.
    if (!isEnabled_) return;
    CCMenuItem::selected();
    // Slid back on within the animation: keep the scale of the first selection.
    if (CCAction* running = getActionByTag(kCCZoomActionTag))
        stopAction(running);
    else
        originalScale_ = scaleX();
    // The action is tagged so that unselected, or a repeated selection, can find and stop it.
    CCAction* zoom = CCScaleTo::actionWithDuration(kZoomDuration, originalScale_);
    zoom->setTag(kCCZoomActionTag);
    runAction(zoom);
}

void CCMenuItemLabel::unselected() {
    if (!isEnabled_) return;
    CCMenuItem::unselected();
    // Stops a selection action that is still running, then scales back to the scale saved at
    // selection.
    stopActionByTag(kCCZoomActionTag);
    CCAction* zoom = CCScaleTo::actionWithDuration(kZoomDuration, originalScale_);
    zoom->setTag(kCCZoomActionTag);
    runAction(zoom);
}

void CCMenuItemLabel::setIsEnabled(bool enabled) {
    // The colour swap runs only on an actual change. Otherwise, disabling twice would save the
    // grey as the backup and lose the label's colour.
    if (isEnabled_ != enabled) {
        if (CCRGBAProtocol* coloured = rgba(label_)) {
            if (enabled) {
                coloured->setColor(colorBackup_);
            } else {
                colorBackup_ = coloured->color();
                coloured->setColor(disabledColor_);
            }
        }
    }
    CCMenuItem::setIsEnabled(enabled);
}

void CCMenuItemLabel::setOpacity(GLubyte opacity) {
    // Colour and opacity live on the label. With a label lacking CCRGBAProtocol the setters do
    // nothing, and the getters report 0 and black.
    if (CCRGBAProtocol* coloured = rgba(label_)) coloured->setOpacity(opacity);
}

GLubyte CCMenuItemLabel::opacity() const {
    const CCRGBAProtocol* coloured = rgba(static_cast<const CCNode*>(label_));
    return coloured ? coloured->opacity() : 0;
}

void CCMenuItemLabel::setColor(ccColor3B color) {
    if (CCRGBAProtocol* coloured = rgba(label_)) coloured->setColor(color);
}

ccColor3B CCMenuItemLabel::color() const {
    const CCRGBAProtocol* coloured = rgba(static_cast<const CCNode*>(label_));
    return coloured ? coloured->color() : ccColor3B{};
}

// ================================================================ CCMenuItemAtlasFont

CCMenuItemAtlasFont* CCMenuItemAtlasFont::itemFromString(const std::string& value, const std::string& charMapFile,
                                                         int itemWidth, int itemHeight, uint8_t startCharMap) {
    return itemFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, nullptr, nullptr);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::itemFromString(const std::string& value, const std::string& charMapFile,
                                                         int itemWidth, int itemHeight, uint8_t startCharMap,
                                                         NSObject* target, CCMenuSelector selector) {
    return cc_make<CCMenuItemAtlasFont>([&](CCMenuItemAtlasFont* i) {
        return i->initFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector);
    });
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::itemFromString(const std::string& value, const std::string& charMapFile,
                                                         int itemWidth, int itemHeight, uint8_t startCharMap,
                                                         CCMenuBlock block) {
    return cc_make<CCMenuItemAtlasFont>([&](CCMenuItemAtlasFont* i) {
        return i->initFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, std::move(block));
    });
}

bool CCMenuItemAtlasFont::initFromString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                         int itemHeight, uint8_t startCharMap, NSObject* target,
                                         CCMenuSelector selector) {
    NSAssert(!value.empty(), "value length must be greater than 0");
    if (value.empty()) return false;
    // Non-positive sizes are refused before the cast to uint32_t, where a negative value would
    // wrap to a huge one.
    if (itemWidth <= 0 || itemHeight <= 0) return false;
    CCLabelAtlas* label = CCLabelAtlas::labelWithString(value, charMapFile, uint32_t(itemWidth),
                                                        uint32_t(itemHeight), startCharMap);
    // If labelWithString returns null, initWithLabel refuses it and the init fails.
    return initWithLabel(label, target, selector);
}

bool CCMenuItemAtlasFont::initFromString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                         int itemHeight, uint8_t startCharMap, CCMenuBlock block) {
    CCMenuSelector selector;
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector);
}

// ================================================================ CCMenuItemFont

namespace {
// Process-wide defaults held in function statics. Items copy them at init, so setFontSize and
// setFontName affect only items made afterwards.
uint32_t& defaultFontSize() {
    static uint32_t size = 32;
    return size;
}
std::string& defaultFontName() {
    static std::string name = "Marker Felt";
    return name;
}
}  // namespace

void CCMenuItemFont::setFontSize(uint32_t size) { defaultFontSize() = size; }
uint32_t CCMenuItemFont::fontSize() { return defaultFontSize(); }
void CCMenuItemFont::setFontName(const std::string& name) { defaultFontName() = name; }
const std::string& CCMenuItemFont::fontName() { return defaultFontName(); }

CCMenuItemFont* CCMenuItemFont::itemFromString(const std::string& value, NSObject* target,
                                               CCMenuSelector selector) {
    return cc_make<CCMenuItemFont>([&](CCMenuItemFont* i) { return i->initFromString(value, target, selector); });
}

CCMenuItemFont* CCMenuItemFont::itemFromString(const std::string& value) {
    return itemFromString(value, nullptr, nullptr);
}

CCMenuItemFont* CCMenuItemFont::itemFromString(const std::string& value, CCMenuBlock block) {
    return cc_make<CCMenuItemFont>([&](CCMenuItemFont* i) { return i->initFromString(value, std::move(block)); });
}

bool CCMenuItemFont::initFromString(const std::string& value, NSObject* target, CCMenuSelector selector) {
    NSAssert(!value.empty(), "Value length must be greater than 0");
    if (value.empty()) return false;
    fontName_ = defaultFontName();
    fontSize_ = defaultFontSize();
    CCLabelTTF* label = CCLabelTTF::labelWithString(value, fontName_, float(fontSize_));
    return initWithLabel(label, target, selector);
}

bool CCMenuItemFont::initFromString(const std::string& value, CCMenuBlock block) {
    CCMenuSelector selector;
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initFromString(value, target, selector);
}

// Changes only this item's font and rebuilds its label, unlike the static setFontSize.
void CCMenuItemFont::setFontSizeObj(uint32_t size) {
    fontSize_ = size;
    recreateLabel();
}

void CCMenuItemFont::setFontNameObj(const std::string& name) {
    fontName_ = name;
    recreateLabel();
}

void CCMenuItemFont::recreateLabel() {
    // The text is read from the current label, so the rebuilt label keeps it. setLabel swaps the
    // child and updates the content size.
    auto* text = dynamic_cast<CCLabelProtocol*>(label_);
    if (!text) return;
    // A font that yields no label leaves the old one in place.
    if (CCLabelTTF* label = CCLabelTTF::labelWithString(text->string(), fontName_, float(fontSize_)))
        setLabel(label);
}

// ================================================================ CCMenuItemSprite

CCMenuItemSprite* CCMenuItemSprite::itemFromNormalSprite(CCNode* normal, CCNode* selectedNode) {
    return itemFromNormalSprite(normal, selectedNode, nullptr, nullptr, nullptr);
}

CCMenuItemSprite* CCMenuItemSprite::itemFromNormalSprite(CCNode* normal, CCNode* selectedNode, NSObject* target,
                                                         CCMenuSelector selector) {
    return itemFromNormalSprite(normal, selectedNode, nullptr, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::itemFromNormalSprite(CCNode* normal, CCNode* selectedNode, CCMenuBlock block) {
    return itemFromNormalSprite(normal, selectedNode, nullptr, std::move(block));
}

CCMenuItemSprite* CCMenuItemSprite::itemFromNormalSprite(CCNode* normal, CCNode* selectedNode, CCNode* disabled,
                                                         NSObject* target, CCMenuSelector selector) {
    return cc_make<CCMenuItemSprite>([&](CCMenuItemSprite* i) {
        return i->initFromNormalSprite(normal, selectedNode, disabled, target, selector);
    });
}

CCMenuItemSprite* CCMenuItemSprite::itemFromNormalSprite(CCNode* normal, CCNode* selectedNode, CCNode* disabled,
                                                         CCMenuBlock block) {
    return cc_make<CCMenuItemSprite>([&](CCMenuItemSprite* i) {
        return i->initFromNormalSprite(normal, selectedNode, disabled, std::move(block));
    });
}

bool CCMenuItemSprite::initFromNormalSprite(CCNode* normal, CCNode* selectedNode, CCNode* disabled,
                                            NSObject* target, CCMenuSelector selector) {
    if (!CCMenuItem::initWithTarget(target, selector)) return false;
    setNormalImage(normal);
    setSelectedImage(selectedNode);
    setDisabledImage(disabled);
    // The item's box follows the normal image. With no normal image it is zero-sized, so no touch
    // can hit it.
    setContentSize(normalImage_ ? normalImage_->contentSize() : CGSizeZero);
    return true;
}

bool CCMenuItemSprite::initFromNormalSprite(CCNode* normal, CCNode* selectedNode, CCNode* disabled,
                                            CCMenuBlock block) {
    CCMenuSelector selector;
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initFromNormalSprite(normal, selectedNode, disabled, target, selector);
}

// Swaps one image slot: the new image is anchored at its corner and given its starting visibility
// before it is added, and the old one is removed with cleanup. Passing nullptr empties the slot;
// passing the current image does nothing.
void CCMenuItemSprite::replaceImage(CCNode*& field, CCNode* image, bool visible) {
    if (image == field) return;
    if (image) {
        image->setAnchorPoint(CGPointZero);
        image->setVisible(visible);
    }
    CCNode* old = field;
    field = image;
    if (old) removeChild(old, true);
    if (image) addChild(image);
}

void CCMenuItemSprite::setNormalImage(CCNode* image) { replaceImage(normalImage_, image, true); }
void CCMenuItemSprite::setSelectedImage(CCNode* image) { replaceImage(selectedImage_, image, false); }
void CCMenuItemSprite::setDisabledImage(CCNode* image) { replaceImage(disabledImage_, image, false); }

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    // Without a selected image, the normal one stays shown while pressed.
    if (normalImage_) normalImage_->setVisible(selectedImage_ == nullptr);
    if (selectedImage_) selectedImage_->setVisible(true);
    if (disabledImage_) disabledImage_->setVisible(false);
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (normalImage_) normalImage_->setVisible(true);
    if (selectedImage_) selectedImage_->setVisible(false);
    if (disabledImage_) disabledImage_->setVisible(false);
}

void CCMenuItemSprite::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    if (enabled) {
        if (normalImage_) normalImage_->setVisible(true);
        if (selectedImage_) selectedImage_->setVisible(false);
        if (disabledImage_) disabledImage_->setVisible(false);
    } else {
        // Without a disabled image, the normal one stays shown while disabled.
        if (normalImage_) normalImage_->setVisible(disabledImage_ == nullptr);
        if (selectedImage_) selectedImage_->setVisible(false);
        if (disabledImage_) disabledImage_->setVisible(true);
    }
}

void CCMenuItemSprite::setOpacity(GLubyte opacity) {
    // All three images take the opacity or colour, so the look holds across state switches. The
    // getters read the normal image only.
    for (CCNode* node : {normalImage_, selectedImage_, disabledImage_})
        if (CCRGBAProtocol* coloured = rgba(node)) coloured->setOpacity(opacity);
}

GLubyte CCMenuItemSprite::opacity() const {
    const CCRGBAProtocol* coloured = rgba(static_cast<const CCNode*>(normalImage_));
    return coloured ? coloured->opacity() : 0;
}

void CCMenuItemSprite::setColor(ccColor3B color) {
    for (CCNode* node : {normalImage_, selectedImage_, disabledImage_})
        if (CCRGBAProtocol* coloured = rgba(node)) coloured->setColor(color);
}

ccColor3B CCMenuItemSprite::color() const {
    const CCRGBAProtocol* coloured = rgba(static_cast<const CCNode*>(normalImage_));
    return coloured ? coloured->color() : ccColor3B{};
}

// ================================================================ CCMenuItemImage

CCMenuItemImage* CCMenuItemImage::itemFromNormalImage(const std::string& normal, const std::string& selectedName) {
    return itemFromNormalImage(normal, selectedName, std::string(), nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::itemFromNormalImage(const std::string& normal, const std::string& selectedName,
                                                      NSObject* target, CCMenuSelector selector) {
    return itemFromNormalImage(normal, selectedName, std::string(), target, selector);
}

CCMenuItemImage* CCMenuItemImage::itemFromNormalImage(const std::string& normal, const std::string& selectedName,
                                                      const std::string& disabled) {
    return itemFromNormalImage(normal, selectedName, disabled, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::itemFromNormalImage(const std::string& normal, const std::string& selectedName,
                                                      const std::string& disabled, NSObject* target,
                                                      CCMenuSelector selector) {
    return cc_make<CCMenuItemImage>([&](CCMenuItemImage* i) {
        return i->initFromNormalImage(normal, selectedName, disabled, target, selector);
    });
}

CCMenuItemImage* CCMenuItemImage::itemFromNormalImage(const std::string& normal, const std::string& selectedName,
                                                      CCMenuBlock block) {
    return itemFromNormalImage(normal, selectedName, std::string(), std::move(block));
}

CCMenuItemImage* CCMenuItemImage::itemFromNormalImage(const std::string& normal, const std::string& selectedName,
                                                      const std::string& disabled, CCMenuBlock block) {
    return cc_make<CCMenuItemImage>([&](CCMenuItemImage* i) {
        return i->initFromNormalImage(normal, selectedName, disabled, std::move(block));
    });
}

bool CCMenuItemImage::initFromNormalImage(const std::string& normal, const std::string& selectedName,
                                          const std::string& disabled, NSObject* target, CCMenuSelector selector) {
    // The normal picture is required: an empty name, or a file that gives no sprite, logs and
    // fails. Empty selected or disabled names leave those slots empty.
    CCNode* normalSprite = normal.empty() ? nullptr : CCSprite::spriteWithFile(normal);
    if (!normalSprite) {
        CCLOG("engine: CCMenuItemImage: no picture \"%s\"", normal.c_str());
        return false;
    }
    CCNode* selectedSprite = selectedName.empty() ? nullptr : CCSprite::spriteWithFile(selectedName);
    CCNode* disabledSprite = disabled.empty() ? nullptr : CCSprite::spriteWithFile(disabled);
    return initFromNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
}

bool CCMenuItemImage::initFromNormalImage(const std::string& normal, const std::string& selectedName,
                                          const std::string& disabled, CCMenuBlock block) {
    CCMenuSelector selector;
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initFromNormalImage(normal, selectedName, disabled, target, selector);
}

// ================================================================ CCMenuItemToggle

namespace {
// Stops at the first nullptr, so a trailing nullptr in the list is optional.
std::vector<CCMenuItem*> untilNull(std::initializer_list<CCMenuItem*> items) {
    std::vector<CCMenuItem*> out;
    for (CCMenuItem* item : items) {
        if (!item) break;
        out.push_back(item);
    }
    return out;
}
}  // namespace

CCMenuItemToggle* CCMenuItemToggle::itemWithTarget(NSObject* target, CCMenuSelector selector,
                                                   std::initializer_list<CCMenuItem*> items) {
    std::vector<CCMenuItem*> list = untilNull(items);
    return cc_make<CCMenuItemToggle>([&](CCMenuItemToggle* t) { return t->initWithTarget(target, selector, list); });
}

CCMenuItemToggle* CCMenuItemToggle::itemWithBlock(CCMenuBlock block, std::initializer_list<CCMenuItem*> items) {
    std::vector<CCMenuItem*> list = untilNull(items);
    return cc_make<CCMenuItemToggle>([&](CCMenuItemToggle* t) { return t->initWithBlock(std::move(block), list); });
}

bool CCMenuItemToggle::initWithTarget(NSObject* target, CCMenuSelector selector,
                                      const std::vector<CCMenuItem*>& items) {
    NSAssert(!items.empty(), "CCMenuItemToggle: needs at least one item");
    if (items.empty()) return false;
    if (!CCMenuItem::initWithTarget(target, selector)) return false;
    // Capacity 2 is only the starting size; the array grows to hold every item.
    CCArray* list = CCArray::arrayWithCapacity(2);
    for (CCMenuItem* item : items) list->addObject(item);
    setSubItems(list);
    // No real index matches this value, so setSelectedIndex(0) does not return early and actually
    // shows the first item.
    selectedIndex_ = 0xFFFFFFFFu;
    setSelectedIndex(0);
    return true;
}

bool CCMenuItemToggle::initWithBlock(CCMenuBlock block, const std::vector<CCMenuItem*>& items) {
    CCMenuSelector selector;
    NSObject* target = adoptBlock(std::move(block), &selector);
    return initWithTarget(target, selector, items);
}

CCMenuItemToggle::~CCMenuItemToggle() { CC_SAFE_RELEASE(subItems_); }

void CCMenuItemToggle::setSubItems(CCArray* items) { ns_assign(subItems_, items); }

void CCMenuItemToggle::setSelectedIndex(uint32_t index) {
    // An out-of-range index asserts, and otherwise leaves the shown item unchanged.
    if (index == selectedIndex_) return;
    uint32_t count = subItems_ ? subItems_->count() : 0;
    NSAssert(index < count, "CCMenuItemToggle: index %u out of range (%u items)", index, count);
    if (index >= count) return;
    selectedIndex_ = index;
    // The shown item is removed without cleanup because it stays in subItems_ and returns when
    // cycled back to. The toggle takes the new item's size, and the item, with the centre anchor
    // CCMenuItem::initWithTarget gives, is placed at the toggle's centre to fill it.
    if (CCNode* current = getChildByTag(kCCCurrentItem)) removeChild(current, false);
    auto* item = static_cast<CCMenuItem*>(subItems_->objectAtIndex(index));
    addChild(item, 0, kCCCurrentItem);
    CGSize size = item->contentSize();
    setContentSize(size);
    item->setPosition(CGPointMake(size.width / 2, size.height / 2));
}

CCMenuItem* CCMenuItemToggle::selectedItem() const {
    // Returns nullptr while no index has been shown, or when there are no sub-items.
    if (!subItems_ || selectedIndex_ >= subItems_->count()) return nullptr;
    return static_cast<CCMenuItem*>(subItems_->objectAtIndex(selectedIndex_));
}

void CCMenuItemToggle::activate() {
    // The index advances before the callback, so the callback sees the new selection; with 3
    // sub-items, index 2 wraps to 0. A disabled toggle neither advances nor calls.
    if (isEnabled_ && subItems_ && subItems_->count() > 0)
        setSelectedIndex((selectedIndex_ + 1) % subItems_->count());
    CCMenuItem::activate();
}

void CCMenuItemToggle::selected() {
    CCMenuItem::selected();
    // The highlight is forwarded to the shown sub-item only.
    if (CCMenuItem* item = selectedItem()) item->selected();
}

void CCMenuItemToggle::unselected() {
    CCMenuItem::unselected();
    if (CCMenuItem* item = selectedItem()) item->unselected();
}

void CCMenuItemToggle::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    if (!subItems_) return;
    // Enabled state goes to every sub-item, not only the shown one, so cycling never reveals one
    // in the wrong state.
    for (CCMenuItem* item : subItems_->as<CCMenuItem>()) item->setIsEnabled(enabled);
}

void CCMenuItemToggle::setOpacity(GLubyte opacity) {
    // Stored on the toggle and pushed to every sub-item that accepts it.
    opacity_ = opacity;
    if (!subItems_) return;
    for (CCMenuItem* item : subItems_->as<CCMenuItem>())
        if (CCRGBAProtocol* coloured = rgba(item)) coloured->setOpacity(opacity);
}

void CCMenuItemToggle::setColor(ccColor3B color) {
    color_ = color;
    if (!subItems_) return;
    for (CCMenuItem* item : subItems_->as<CCMenuItem>())
        if (CCRGBAProtocol* coloured = rgba(item)) coloured->setColor(color);
}
