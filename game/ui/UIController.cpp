/*
 * Implements the registry with three helpers shared by both maps: store retains and replaces, drop
 * erases and then releases, and find looks up without retaining. The destructor releases whatever
 * is still registered. Activation and the bulk enable and disable retain the items they call out
 * to, so a registry change made during those calls neither frees an item still in use nor breaks
 * the loop over the map.
 */
#include "ui/UIController.h"

#include <vector>

#include "CCMenu.h"
#include "CCMenuItem.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSNumber.h"

namespace {
// The new object is retained before the old one is released, so registering the same object again
// under its own type keeps its count unchanged: +1 here, -1 on the old entry, which is the same
// object.
template <class T> void store(std::map<int32_t, T*>& registry, T* object, int32_t type) {
    NSAssert(object != nullptr, "Argument must be non-nil");
    if (!object) return;
    object->retain();
    auto [it, added] = registry.try_emplace(type, object);
    if (!added) {
        it->second->release();
        it->second = object;
    }
}

// The entry is erased before the release, so even if the release frees the object, the map never
// holds a pointer to a freed object.
template <class T> void drop(std::map<int32_t, T*>& registry, int32_t type) {
    auto it = registry.find(type);
    if (it == registry.end()) return;
    T* object = it->second;
    registry.erase(it);
    object->release();
}

// No retain: the pointer stays valid only while the object remains registered or is held
// elsewhere.
template <class T> T* find(const std::map<int32_t, T*>& registry, int32_t type) {
    auto it = registry.find(type);
    return it == registry.end() ? nullptr : it->second;
}
}  // namespace

UIController* UIController::controller() {
    auto* c = new UIController();
    c->init();
    return ns_autorelease(c);
}

bool UIController::init() { return true; }

UIController::~UIController() {
    for (auto& [type, item] : uiElements_) item->release();
    for (auto& [type, menu] : menus_) menu->release();
}

void UIController::registerUIElement(CCMenuItem* item, int32_t type) { store(uiElements_, item, type); }
void UIController::resignUIElement(int32_t type) { drop(uiElements_, type); }
CCMenuItem* UIController::getButton(int32_t type) const { return find(uiElements_, type); }

void UIController::registerMenu(CCMenu* menu, int32_t type) { store(menus_, menu, type); }
void UIController::resignMenu(int32_t type) { drop(menus_, type); }
CCMenu* UIController::getMenu(int32_t type) const { return find(menus_, type); }

void UIController::activateButton(int32_t type) {
    if (CCMenuItem* item = getButton(type)) {
        // Its callback may resign it.
        item->retain();
        item->activate();
        item->release();
    }
}

void UIController::enableUIElement(int32_t type) {
    if (CCMenuItem* item = getButton(type)) item->setIsEnabled(true);
}

void UIController::disableUIElement(int32_t type) {
    if (CCMenuItem* item = getButton(type)) item->setIsEnabled(false);
}

void UIController::enableAll() { setItemsEnabled(true); }

// The registry is logged at debug level before any item changes state.
void UIController::disableAll() {
    NSLogDebug("%s ", uiElementsDescription().c_str());
    setItemsEnabled(false);
}

// The items are copied and retained first, so a register or resign that happens during
// setIsEnabled cannot invalidate the map iteration. It also cannot free an item that is still
// waiting for its turn.
void UIController::setItemsEnabled(bool enabled) {
    std::vector<CCMenuItem*> items;
    items.reserve(uiElements_.size());
    for (auto& [type, item] : uiElements_) items.push_back(ns_retain(item));
    for (CCMenuItem* item : items) {
        item->setIsEnabled(enabled);
        item->release();
    }
}

void UIController::buttonPressed(int32_t type) {
    // The number is created owned and released right after posting, so it outlives the post only
    // if the notification machinery keeps it.
    auto* number = new NSNumber(type);
    NSNotificationCenter::defaultCenter()->postNotificationName(kEventButtonPressed, number);
    number->release();
}

// Entries come out in ascending type order. Quotes and backslashes are escaped, so type 3 with
// description a"b gives the line `    3 = "a\"b";`. An empty registry gives "{", a newline, and
// "}".
std::string UIController::uiElementsDescription() const {
    std::string text = "{\n";
    for (const auto& [type, item] : uiElements_) {
        std::string value = item->description();
        std::string quoted;
        for (char c : value) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        text += ns::format("    %d = \"%s\";\n", type, quoted.c_str());
    }
    return text + "}";
}
