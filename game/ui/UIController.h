#pragma once
// A scene's registry of its buttons: menu items and menus kept under integer
// types that the scene chooses, so that the scene can enable or disable its
// buttons as a group, trigger one by its type, or announce that one was
// pressed. Items and menus are separate registries (a type may name one of
// each) and are held strongly until resigned or replaced. Menus are only
// kept; enabling and disabling touch items alone. Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "foundation/NSObject.h"

class CCMenu;
class CCMenuItem;

// Posted on the default centre by buttonPressed, with the type as an NSNumber object.
inline constexpr const char* kEventButtonPressed = "EventButtonPressed";

class UIController : public NSObject {
public:
    // Autoreleased.
    static UIController* controller();

    UIController() = default;
    bool init();

    // Replaces whatever item the type named. A null item is a precondition failure.
    void registerUIElement(CCMenuItem* item, int32_t type);
    void resignUIElement(int32_t type);
    // nullptr when the type names no item.
    CCMenuItem* getButton(int32_t type) const;

    void registerMenu(CCMenu* menu, int32_t type);
    void resignMenu(int32_t type);
    CCMenu* getMenu(int32_t type) const;

    // Activates the item as a tap would (its callback runs); nothing for an unknown type.
    void activateButton(int32_t type);
    void enableUIElement(int32_t type);
    void disableUIElement(int32_t type);
    void enableAll();
    // Logs the items ("%@ " of the registry), then disables every one.
    void disableAll();

    // Posts kEventButtonPressed with the type.
    void buttonPressed(int32_t type);

    // The item registry as the platform's dictionaries print themselves.
    std::string uiElementsDescription() const;
    const std::map<int32_t, CCMenuItem*>& uiElements() const { return uiElements_; }
    const std::map<int32_t, CCMenu*>& menus() const { return menus_; }

protected:
    ~UIController() override;

private:
    void setItemsEnabled(bool enabled);

    std::map<int32_t, CCMenuItem*> uiElements_;  // values retained
    std::map<int32_t, CCMenu*> menus_;           // values retained
};
